/*
 * Reads the PC's pairing text into host, port and account, and gets that text from a PNG by
 * running zbarimg as a child process.
 */
#include "cphoneqr.h"

#include <QProcess>
#include <QUrlQuery>

bool CPhoneQr::parse(const QString &text, CPhoneQr *qr)
{
    const int mark = text.indexOf(QLatin1String("?url="));
    if (mark < 0)
        return false;
    const QUrlQuery query(text.mid(mark + 1));
    const QString address = query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
    const int colon = address.lastIndexOf(':');
    bool ok = false;
    const uint port = address.mid(colon + 1).toUInt(&ok);
    if (colon <= 0 || !ok || port == 0 || port > 65535)
        return false;
    qr->host = address.left(colon);
    qr->port = quint16(port);
    qr->account = query.queryItemValue(QStringLiteral("account"), QUrl::FullyDecoded);
    // qr is already filled in when false comes back for a missing account.
    return !qr->account.isEmpty();
}

QString CPhoneQr::decodePng(const QString &path)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    // zbarimg gets twenty seconds at most; a time-out or a non-zero exit gives empty text.
    if (!zbar.waitForFinished(20000) || zbar.exitCode() != 0)
        return QString();
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}
