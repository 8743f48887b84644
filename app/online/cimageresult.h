#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

struct CReplyEnvelope;

// Where an image function's result is and what it is called here. The
// service names the result by an address in "data" (the text itself, or its
// "url"), sometimes behind a label ("styled_image_url:", "segment_image_url:").
// Only http(s) addresses are fetched. The stored name is the lower-case hex
// MD5 of the bytes plus the address's extension, so the same result is one file.
class CImageResult
{
public:
    // The result's address, or an invalid one when the reply names none fit to fetch.
    static QUrl resultUrl(const CReplyEnvelope &reply);
    // ".png" for ".../x.png?k=v"; empty when the last path segment has no
    // short alphanumeric extension (a dot elsewhere never counts).
    static QString extension(const QUrl &url);
    static QString fileName(const QByteArray &bytes, const QUrl &url);
    // Writes folder + name + ".tmp" and gives it the final name; the path, or
    // empty when it could not be written.
    static QString store(const QByteArray &bytes, const QUrl &url, const QString &folder);
};
