// Times launch -> picture on screen: starts a program and polls a small patch
// of the X screen until it shows the expected colour and stays so.
//   launchprobe X Y R G B -- PROGRAM [ARGS...]
// Prints the milliseconds from the start to the first of three equal polls.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const int kPatch = 8;
const int kTolerance = 12;
const int kStillPolls = 3;

bool patchShows(Display *display, int x, int y, const int expected[3])
{
    XImage *image = XGetImage(display, DefaultRootWindow(display), x, y, kPatch, kPatch, AllPlanes, ZPixmap);
    if (!image)
        return false;
    long sum[3] = {0, 0, 0};
    for (int j = 0; j < kPatch; ++j) {
        for (int i = 0; i < kPatch; ++i) {
            const unsigned long pixel = XGetPixel(image, i, j);
            sum[0] += (pixel >> 16) & 0xff;
            sum[1] += (pixel >> 8) & 0xff;
            sum[2] += pixel & 0xff;
        }
    }
    XDestroyImage(image);
    for (int c = 0; c < 3; ++c) {
        if (std::labs(sum[c] / (kPatch * kPatch) - expected[c]) > kTolerance)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 8 || std::strcmp(argv[6], "--") != 0) {
        std::fprintf(stderr, "usage: launchprobe X Y R G B -- PROGRAM [ARGS...]\n");
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const int expected[3] = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "launchprobe: no X display\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[7], argv + 7);
        _exit(127);
    }
    int still = 0;
    long firstSeen = -1;
    long elapsed = 0;
    while (elapsed < 20000) {
        elapsed = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                           .count());
        if (patchShows(display, x, y, expected)) {
            if (still++ == 0)
                firstSeen = elapsed;
            if (still == kStillPolls)
                break;
        } else {
            still = 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (still < kStillPolls) {
        std::fprintf(stderr, "launchprobe: the picture did not show\n");
        return 1;
    }
    std::printf("%ld\n", firstSeen);
    return 0;
}
