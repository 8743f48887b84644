/*
 * waitRegister polls the spy's recorded calls and treats the first two arguments as success and
 * status. unusedPort returns the port the probe held until it was destroyed.
 */
#include "lvtransferwaits.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace LvTransferTest {

bool waitRegister(QSignalSpy &spy, bool success, int status, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &call : qAsConst(spy))
                if (call.at(0).toBool() == success && call.at(1).toInt() == status)
                    return true;
            return false;
        },
        timeoutMs);
}

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace LvTransferTest
