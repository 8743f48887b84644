#include <QApplication>

#include "csharedblock.h"
#include "cshellexecute.h"
#include "czphelperwindow.h"

int main(int argc, char *argv[])
{
    // One helper per session: a later copy ends at once.
    CSharedBlock instance("zphelper_One");
    if (!instance.createExclusive(4096))
        return 0;

    QApplication app(argc, argv);
    CZpHelperWindow window;
    if (CShellExecute::requestedShowState() != CShellExecute::Hidden)
        window.show();
    return app.exec();
}
