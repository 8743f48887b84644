/*
 * Turns a raw reply body into a CReplyEnvelope. Size, JSON and object-shape checks come first,
 * then an integer "code", after which the data and a sanitised message are filled in. Any early
 * return leaves valid false and code -1.
 */
#include "creplyenvelope.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace {

// Only JSON numbers count: the string "0" is refused, 1.5 is refused, 2.0 gives 2, and values
// outside int range are refused.
bool integerCode(const QJsonValue &value, int *code)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (std::floor(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return false;
    *code = int(number);
    return true;
}

} // namespace

CReplyEnvelope CReplyEnvelope::parse(const QByteArray &body)
{
    CReplyEnvelope envelope;
    if (body.isEmpty() || body.size() > kBodyLimit)
        return envelope;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return envelope;
    // top is kept even when the code check fails, so callers can still inspect the object.
    envelope.top = document.object();
    if (!integerCode(envelope.top.value(QStringLiteral("code")), &envelope.code)) {
        envelope.code = -1;
        return envelope;
    }
    envelope.valid = true;
    envelope.data = envelope.top.value(QStringLiteral("data"));
    // "result" wins whenever the key exists, even if its value is not a string, in which case the
    // message is empty.
    const QJsonValue message = envelope.top.contains(QStringLiteral("result"))
        ? envelope.top.value(QStringLiteral("result"))
        : envelope.top.value(QStringLiteral("message"));
    envelope.message = plainText(message.toString());
    return envelope;
}

QString CReplyEnvelope::plainText(const QString &text)
{
    // Cutting happens before replacing, so the limit counts original characters. "a\nb" becomes "a
    // b", and replaced characters at either end vanish through trimmed().
    QString plain = text.left(kMessageLimit);
    for (QChar &c : plain) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return plain.trimmed();
}
