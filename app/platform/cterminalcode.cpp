/*
 * Builds the terminal code by hashing a prefixed machine identity with SHA-256. The identity is
 * the machine-id file, else Qt's machine unique id, else the host name.
 */
#include "cterminalcode.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>

namespace {
QByteArray machineIdentity()
{
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray id = file.readAll().trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    const QByteArray id = QSysInfo::machineUniqueId();
    return id.isEmpty() ? QSysInfo::machineHostName().toUtf8() : id;
}
} // namespace

QString CTerminalCode::fromIdentity(const QByteArray &identity)
{
    // Salted so the code cannot be matched against machine ids used elsewhere.
    const QByteArray digest =
        QCryptographicHash::hash("lumivue-terminal:" + identity, QCryptographicHash::Sha256);
    // Only the first 16 of the 32 digest bytes are kept, giving 32 upper-case hex digits.
    return QString::fromLatin1(digest.left(16).toHex().toUpper());
}

QString CTerminalCode::get()
{
    // Initialised once per run; later calls return the same text.
    static const QString code = fromIdentity(machineIdentity());
    return code;
}
