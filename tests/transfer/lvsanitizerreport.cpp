#include "lvsanitizerreport.h"

#include <QTest>

bool LvTransferTest::failOnSanitizerReport(const QByteArray &output, const char *child)
{
    const bool report = output.contains("ERROR: AddressSanitizer") || output.contains("ERROR: LeakSanitizer")
        || output.contains(": runtime error: ");
    if (!report)
        return false;
    qWarning("%s reported:\n%s", child, output.constData());
    // The child may end after the test function has already failed or ended.
    if (QTest::currentTestFunction() && !QTest::currentTestFailed())
        QTest::qFail(qPrintable(QStringLiteral("the %1 broke a sanitizer check").arg(child)), __FILE__, __LINE__);
    return true;
}
