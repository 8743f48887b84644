/*
 * Stores the remembered login account and its save day in an enciphered file and leaves the
 * password to CSecretStore. Saving writes the file first and hands the password to the store only
 * if that write succeeded. Reading splits the decrypted text at the separators and moves any
 * password still in the file into the store. It then asks the store for that account's password
 * and decides from the save day whether the login is still offered.
 */
#include "crememberedlogin.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

#include "csecretstore.h"
#include "stringcipher.h"

namespace {

const QChar kSeparator(0x16);
const int kOfferedDays = 30;

} // namespace

CRememberedLogin::CRememberedLogin(const QString &appDataPath, CSecretStore *secrets, QObject *parent)
    : QObject(parent)
    , m_filePath(appDataPath + QStringLiteral("zeapinfo.bin"))
    , m_secrets(secrets)
{ }

QByteArray CRememberedLogin::plainText(const QString &name, const QString &pwd, const QString &day)
{
    return (name + kSeparator + pwd + kSeparator + day).toLatin1();
}

// Days are compared as yyyyMMdd numbers. A login saved 30 days before today is still offered, and
// one saved 31 days before is not. A missing or malformed day gives "n".
QString CRememberedLogin::offered(const QString &savedDay, const QDate &today)
{
    const QDate saved = QDate::fromString(savedDay, QStringLiteral("yyyyMMdd"));
    if (!saved.isValid())
        return QStringLiteral("n");
    const auto number = [](const QDate &day) { return day.toString(QStringLiteral("yyyyMMdd")).toInt(); };
    return number(saved.addDays(kOfferedDays)) >= number(today) ? QStringLiteral("y") : QStringLiteral("n");
}

bool CRememberedLogin::writeFile(const QString &name, const QString &day)
{
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "saveUserPassword err!";
        return false;
    }
    StringCipher cipher(kKey);
    // The password field is always written empty; only the store holds the password.
    file.write(cipher.encrypt(plainText(name, QString(), day)));
    return file.commit();
}

void CRememberedLogin::saveUserPassword(const QString &userName, const QString &userPwd)
{
    // Empty name and password still write a file with an empty name. The store then forgets the
    // password, so the next read returns {"bTime": "n"}.
    if (writeFile(userName, QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))))
        m_secrets->setRememberedPassword(userName, userPwd);
}

QString CRememberedLogin::readFile() const
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    StringCipher cipher(kKey);
    // At most kReadLimit bytes are read, so a larger file is cut before decryption.
    return QString::fromUtf8(cipher.decrypt(file.read(kReadLimit)));
}

QVariantMap CRememberedLogin::getUserNamePassword()
{
    const QString text = readFile();
    if (text.isEmpty())
        return {};
    // "name U+0016 U+0016 day" gives first+1 == last and an empty stored field. With one
    // separator, first equals last, so there is no password and the rest is the day. With none,
    // the whole text is the name and the day is empty, which makes offered() return "n".
    const int first = text.indexOf(kSeparator);
    const int last = text.lastIndexOf(kSeparator);
    const QString name = first < 0 ? text : text.left(first);
    const QString stored = first < 0 || last == first ? QString() : text.mid(first + 1, last - first - 1);
    const QString day = last < 0 ? QString() : text.mid(last + 1);
    if (!stored.isEmpty() && !name.isEmpty()) {
        // Written by an older version: the password moves to the secret store.
        m_secrets->setRememberedPassword(name, stored);
        writeFile(name, day);
    }
    // The store answers only for the account it remembers, and it keeps the password in memory
    // even when it cannot persist it.
    const QString pwd = m_secrets->rememberedPassword(name);
    if (name.isEmpty() || pwd.isEmpty())
        return {{QStringLiteral("bTime"), QStringLiteral("n")}};
    return {{QStringLiteral("name"), name},
            {QStringLiteral("pwd"), pwd},
            {QStringLiteral("bTime"), offered(day, QDate::currentDate())}};
}
