/*
 * Makes one QCoreApplication whose argc and argv are static, so they outlive it, and drops every
 * Qt message.
 */
#include "fuzzsetup.h"

#include <QCoreApplication>

void setUpFuzzProcess()
{
    static int argc = 1;
    static char name[] = "lumivue-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}
