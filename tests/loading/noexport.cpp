// A loadable library without the page plug-in's exports.
extern "C" __attribute__((visibility("default"))) int lvNoPages()
{
    return 0;
}
