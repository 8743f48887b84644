#pragma once

#include <QByteArray>
#include <QHttpPart>
#include <QString>

// A text field of a multipart form posted to the service; the caller picks
// the body's encoding, as each form of the service has its own.
class CFormPart
{
public:
    static QHttpPart text(const QString &name, const QByteArray &body);
};
