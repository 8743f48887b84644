#pragma once

#include <QString>

// What the PC's pairing code says: "<app address>?url=<ip>:<port>&account=<name>".
struct CPhoneQr
{
    QString host;
    quint16 port = 0;
    QString account;

    static bool parse(const QString &text, CPhoneQr *qr);
    // The text of the QR code in a PNG, read by zbarimg; empty when none.
    static QString decodePng(const QString &path);
};
