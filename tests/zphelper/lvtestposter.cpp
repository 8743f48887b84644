// Stands in for lumivue beside the watchdog: reports its own pid the way the
// program does (unless the message is "-"), then stays running.
//   lvtestposter MESSAGE WPARAM SECONDS
#include <QCoreApplication>
#include <QThread>

#include "cwindowmessage.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    if (args.at(1) != "-")
        CWindowMessage::post(args.at(1), args.at(2).toULongLong(), QCoreApplication::applicationPid());
    QThread::sleep(args.at(3).toULong());
    return 0;
}
