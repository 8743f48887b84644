#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <memory>

class QIODevice;
struct z_stream_s;

// A folder's thumbnail cache file compressed item by item while its listing
// runs, so that writing it at the end costs only the items still unsettled.
// Items are added in list order once they will not change; a written file is
// byte for byte what compressing the whole document at once gives (zlib's
// output does not depend on how its input is divided). Each write finishes a
// copy of the compressor, so the stream goes on after a checkpoint.
// Threading: one thread at a time (the listing's cache writer).
class CThumbCacheStream
{
public:
    // The file's folder and the number of items its list will have.
    CThumbCacheStream(const QString &folder, int itemCount);
    ~CThumbCacheStream();
    CThumbCacheStream(const CThumbCacheStream &) = delete;
    CThumbCacheStream &operator=(const CThumbCacheStream &) = delete;

    QString folder() const { return m_folder; }
    // How many items, from the first, have been added.
    int added() const { return m_added; }
    // Compresses the next item of the list.
    void add(const QJsonObject &item);
    // Writes the whole file: the items added, then those of items from
    // added() on as they stand now; false when compressing or writing failed.
    bool writeTo(QIODevice *out, const QJsonArray &items) const;

private:
    QByteArray itemText(const QJsonObject &item, int position) const;

    QString m_folder;
    int m_count;
    int m_added = 0;
    // The document's text before the first item and after the last.
    QByteArray m_tail;
    qint64 m_textBytes = 0;
    QByteArray m_compressed;
    std::unique_ptr<z_stream_s> m_stream;
    bool m_ok = false;
};
