#pragma once

#include <QMap>
#include <QString>
#include <QVector>

// The fields of one request, whatever carried them (a JSON body, the text
// parts of a multipart form or the query), read with bounds: texts are cut
// to a length, numbers must parse and lie in range or the default is used.
// Also the checks of account names and version texts. Pure functions of
// bytes, so they are fuzzed on their own.
class CServiceForm
{
public:
    enum class AccountKind { Invalid, Mobile, BadMobile, Email, BadEmail, Name };

    // Largest JSON body the service reads.
    static constexpr int kMaxJsonBytes = 64 * 1024;

    CServiceForm() = default;
    // A JSON object's members (strings as they are, numbers and booleans as
    // text, nested values as compact JSON); false when body is not an object
    // or is too large.
    static bool fromJson(const QByteArray &body, CServiceForm *form);

    void insert(const QString &name, const QString &value) { m_fields.insert(name, value); }
    bool contains(const QString &name) const { return m_fields.contains(name); }
    QString text(const QString &name, int maxLength = 1024) const;
    qint64 integer(const QString &name, qint64 min, qint64 max, qint64 fallback) const;
    double number(const QString &name, double min, double max, double fallback) const;
    const QMap<QString, QString> &fields() const { return m_fields; }

    // "1" then 3-9 then nine digits; an address with one "@" and a dotted
    // domain; any other name of letters, digits, "._-" (for accounts made by
    // the administrator). Digit-only and "@" texts that miss their form are
    // reported as bad mobile or bad e-mail.
    static AccountKind classifyAccount(const QString &account);
    // Exactly four dot-separated parts of one to nine digits.
    static bool parseVersion(const QString &text, QVector<int> *parts);
    // -1, 0 or 1 as a is older than, equal to or newer than b; both valid.
    static int compareVersions(const QVector<int> &a, const QVector<int> &b);

private:
    QMap<QString, QString> m_fields;
};
