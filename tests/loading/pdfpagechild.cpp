// Renders pages through the program's page plug-in loader in a process of
// its own and reports their sizes, its own peak resident memory and the
// largest of its page workers':
//   lvtest_pdfpage PROGRAM APPDATA CPU-SECONDS DOCUMENT INDEX...
// prints "WxH" or "null" per page, then "peak-kib N" and "workers-peak-kib N".

#include <QCoreApplication>
#include <cstdio>
#include <sys/resource.h>

#include "loading/cpdfplugin.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    CPageWorkerProcess::Limits limits = CPdfPlugin::kWorkerLimits;
    limits.cpuSeconds = args[3].toInt();
    CPdfPlugin::setWorkers(args[1], limits);
    {
        // One worker for the pages, as a document job has; ended (and so
        // measured) when the job is done.
        const CPdfPlugin::KeepWorker keep(args[2]);
        for (int i = 5; i < args.size(); ++i) {
            const QImage page = CPdfPlugin::getIndexImg(args[4], args[i].toInt(), args[2], CPdfPlugin::kResolution);
            printf("%s\n", page.isNull() ? "null" : qPrintable(QString("%1x%2").arg(page.width()).arg(page.height())));
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    printf("peak-kib %ld\n", usage.ru_maxrss);
    getrusage(RUSAGE_CHILDREN, &usage);
    printf("workers-peak-kib %ld\n", usage.ru_maxrss);
    return 0;
}
