/*
 * Builds a form-data part whose Content-Disposition carries the field name and whose body goes as
 * given.
 */
#include "cformpart.h"

#include <QNetworkRequest>

QHttpPart CFormPart::text(const QString &name, const QByteArray &body)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(body);
    return part;
}
