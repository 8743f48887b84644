/*
 * Turns an image function's reply into a fetchable address and keeps the fetched bytes under a
 * name made from their content. resultUrl picks the address text from the reply, strips one known
 * label and accepts it only as a valid http(s) address with a host. extension and fileName derive
 * the stored name from that address and the bytes. store then writes a temporary file and renames
 * it to that name.
 */
#include "cimageresult.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonObject>

#include "creplyenvelope.h"
#include "onlinelog.h"

namespace {

// Counts letters after the dot, so ".jpeg" (5 characters with the dot) passes and anything over 9
// characters with the dot is refused.
const int kMaxExtension = 8;
// Checked on the raw text before any label is stripped or the text is parsed.
const int kMaxUrlLength = 4096;

QString withoutLabel(QString text)
{
    for (const char *label : {"styled_image_url:", "segment_image_url:"}) {
        if (text.startsWith(QLatin1String(label))) {
            text.remove(0, int(qstrlen(label)));
            break;
        }
    }
    return text.trimmed();
}

} // namespace

QUrl CImageResult::resultUrl(const CReplyEnvelope &reply)
{
    const QString text =
        reply.data.isString() ? reply.data.toString() : reply.dataObject().value(QStringLiteral("url")).toString();
    if (text.size() > kMaxUrlLength)
        return {};
    // StrictMode makes malformed text an invalid address instead of a leniently repaired one.
    const QUrl url(withoutLabel(text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

QString CImageResult::extension(const QUrl &url)
{
    // QUrl::path excludes the query, so "?k=v" never reaches the extension.
    const QString name = url.path().section(QLatin1Char('/'), -1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString extension = name.mid(dot);
    // A name ending in a bare dot such as "x." gives ".", which is too short and refused.
    if (extension.size() < 2 || extension.size() > kMaxExtension + 1)
        return {};
    for (int i = 1; i < extension.size(); ++i) {
        const QChar c = extension.at(i);
        // Only ASCII letters and digits pass.
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return {};
    }
    return extension;
}

QString CImageResult::fileName(const QByteArray &bytes, const QUrl &url)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()) + extension(url);
}

QString CImageResult::store(const QByteArray &bytes, const QUrl &url, const QString &folder)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(fileName(bytes, url));
    QFile part(path + QStringLiteral(".tmp"));
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate) || part.write(bytes) != bytes.size() || !part.flush()) {
        qCWarning(lcOnline) << "cannot write the result" << part.fileName() << part.errorString();
        part.remove();
        return {};
    }
    part.close();
    // The same name means the same bytes: an earlier copy may simply go.
    QFile::remove(path);
    // QFile::rename refuses an existing target, which is why the old copy is removed first.
    if (!part.rename(path)) {
        qCWarning(lcOnline) << "cannot name the result" << path << part.errorString();
        part.remove();
        return {};
    }
    return path;
}
