/*
 * Turns a request's fields into a name-to-text map and reads them back with bounds, so handlers
 * get either a usable value or the caller's default. fromJson flattens a JSON object into the map,
 * and insert fills it from other sources. text, integer and number then read single fields: text
 * cuts to a length, while the numeric readers parse and range-check. The static helpers classify
 * account texts and parse and order four-part version strings.
 */
#include "cserviceform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

bool CServiceForm::fromJson(const QByteArray &body, CServiceForm *form)
{
    // The size test comes before parsing, so an oversized body is never parsed; a body of exactly
    // 65536 bytes is still accepted.
    if (body.size() > kMaxJsonBytes)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        QString text;
        // With 17 significant digits a double prints back to the same value, for example 5 gives
        // "5" and 0.1 gives "0.10000000000000001"; a JSON null matches no branch and is stored as
        // an empty text.
        if (value.isString())
            text = value.toString();
        else if (value.isDouble())
            text = QString::number(value.toDouble(), 'g', 17);
        else if (value.isBool())
            text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else if (value.isObject())
            text = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        else if (value.isArray())
            text = QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        // The field is inserted even when its text is empty, so contains() reports a null member
        // as present.
        form->insert(it.key(), text);
    }
    return true;
}

QString CServiceForm::text(const QString &name, int maxLength) const
{
    // A missing field reads as an empty string.
    return m_fields.value(name).left(maxLength);
}

qint64 CServiceForm::integer(const QString &name, qint64 min, qint64 max, qint64 fallback) const
{
    bool ok = false;
    const QString raw = m_fields.value(name).trimmed();
    // toLongLong fails on texts such as "5.0" or "1e3", which then go through the double path
    // below.
    qint64 value = raw.toLongLong(&ok);
    if (!ok) {
        // JSON numbers arrive as text of a double ("5" or "5.0").
        const double real = raw.toDouble(&ok);
        // Below 9.0e15 every whole double is exact, so the cast cannot round; "5.0" gives 5, while
        // "5.5", "nan" and "1e20" give the fallback.
        if (!ok || !std::isfinite(real) || real != std::floor(real) || std::fabs(real) > 9.0e15)
            return fallback;
        value = qint64(real);
    }
    // Out-of-range values are replaced, not clamped: with min 1 and max 100, "0" returns the
    // fallback.
    return value < min || value > max ? fallback : value;
}

double CServiceForm::number(const QString &name, double min, double max, double fallback) const
{
    bool ok = false;
    const double value = m_fields.value(name).trimmed().toDouble(&ok);
    // isfinite rejects infinities and NaN even when the given range would otherwise admit them.
    return !ok || !std::isfinite(value) || value < min || value > max ? fallback : value;
}

CServiceForm::AccountKind CServiceForm::classifyAccount(const QString &account)
{
    static const QRegularExpression mobile(QStringLiteral("^1[3-9][0-9]{9}$"));
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]+$"));
    static const QRegularExpression email(
        QStringLiteral("^[A-Za-z0-9._%+-]{1,64}@[A-Za-z0-9-]{1,63}(\\.[A-Za-z0-9-]{1,63})+$"));
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    // The 254-character cap is checked before any pattern runs.
    if (account.isEmpty() || account.size() > 254)
        return AccountKind::Invalid;
    // Any '@' sends the text to the e-mail pattern only: "a@b" has no dotted domain and is
    // BadEmail, never a Name.
    if (account.contains(QLatin1Char('@')))
        return email.match(account).hasMatch() ? AccountKind::Email : AccountKind::BadEmail;
    // A leading '+' still counts as digits but fails the mobile pattern: "13800000000" is Mobile,
    // "+8613800000000" is BadMobile.
    if (digits.match(account).hasMatch())
        return mobile.match(account).hasMatch() ? AccountKind::Mobile : AccountKind::BadMobile;
    return name.match(account).hasMatch() ? AccountKind::Name : AccountKind::Invalid;
}

bool CServiceForm::parseVersion(const QString &text, QVector<int> *parts)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,9}\\.[0-9]{1,9}\\.[0-9]{1,9}\\.[0-9]{1,9}$"));
    if (!form.match(text).hasMatch())
        return false;
    // *parts is cleared only after a match, so a rejected text leaves the caller's vector as it
    // was.
    parts->clear();
    for (const QString &part : text.split(QLatin1Char('.')))
        parts->append(part.toInt());
    return true;
}

int CServiceForm::compareVersions(const QVector<int> &a, const QVector<int> &b)
{
    for (int i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    // With a shared prefix the shorter list counts as older; two lists from parseVersion always
    // have four parts and so end equal here.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
