#include <QApplication>
#include <QFileInfo>

#include "csharedblock.h"
#include "cshellexecute.h"
#include "czphelperwindow.h"

int main(int argc, char *argv[])
{
    // One helper per session: a later copy ends at once.
    CSharedBlock instance("zphelper_One");
    if (!instance.createExclusive(4096))
        return 0;

    // The program's PNG plug-in first: the style's standard icons are PNG
    // files, and for a suffix no plug-in names the toolkit loads every image
    // plug-in with its libraries to ask it, beside the starting program.
    const QString programFolder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    QCoreApplication::addLibraryPath(programFolder + QStringLiteral("/plugins"));
    QApplication app(argc, argv);
    CZpHelperWindow window;
    if (CShellExecute::requestedShowState() != CShellExecute::Hidden)
        window.show();
    return app.exec();
}
