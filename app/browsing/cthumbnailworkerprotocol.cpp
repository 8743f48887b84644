/*
 * Encodes and decodes the traffic between the program and a thumbnail worker. Each message is a
 * four-byte little-endian body length followed by the body. A request body is compact JSON holding
 * the file and the app data path. A reply body is binary: outcome, size flag, width and height,
 * then the picture and the document page. An image goes as a presence byte, format, sides,
 * densities, offset, colour table, texts, colour space and packed rows, and the take readers must
 * follow the put writers field for field.
 */
#include "cthumbnailworkerprotocol.h"

#include <QBuffer>
#include <QColorSpace>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Wire codes for the outcome, fixed apart from the enum's own values; parseReply refuses any byte
// above kFailed.
enum : quint8 { kMade = 0, kUnreadable = 1, kFailed = 2 };
// How a colour space travels: by its parameters when it has no description
// (as the readers make it from a gamma), else as its profile.
enum : quint8 { kNoSpace = 0, kParametric = 1, kProfile = 2 };

void putU8(QByteArray &out, quint8 value)
{
    out.append(char(value));
}

// Least significant byte first: 0x01020304 goes out as 04 03 02 01, and takeU32 rebuilds it the
// same way.
void putU32(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(value >> (8 * i)));
}

void putBytes(QByteArray &out, const QByteArray &bytes)
{
    putU32(out, quint32(bytes.size()));
    out.append(bytes);
}

// As UTF-16, so that any text (a lone surrogate too) comes back unchanged.
void putText(QByteArray &out, const QString &text)
{
    // Two bytes per UTF-16 unit in this machine's byte order: "ab" gives four bytes after its
    // four-byte count.
    putBytes(out, QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
}

// The name the PNG encoder gives a colour space's profile: its description,
// "Custom" when it has none (the toolkit offers no other way to read it).
QByteArray encodedProfileName(const QColorSpace &space)
{
    // A one-pixel picture carrying the space is saved as PNG; the data of its iCCP chunk starts
    // with the profile name, which ends at a NUL within its first 80 bytes.
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.fill(0);
    probe.setColorSpace(space);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    probe.save(&buffer, "PNG");
    const int at = png.indexOf("iCCP");
    // No iCCP chunk gives an empty name, which is not "Custom", so putColorSpace then sends the
    // whole profile.
    if (at < 0)
        return QByteArray();
    const QByteArray name = png.mid(at + 4, 80);
    return name.left(name.indexOf('\0'));
}

// Readers of a reply: each moves `at` past what it took, or fails without
// reading beyond the body.
bool takeU8(const QByteArray &in, int &at, quint8 *value)
{
    if (in.size() - at < 1)
        return false;
    *value = quint8(in.at(at++));
    return true;
}

bool takeU32(const QByteArray &in, int &at, quint32 *value)
{
    if (in.size() - at < 4)
        return false;
    *value = 0;
    for (int i = 0; i < 4; ++i)
        *value |= quint32(quint8(in.at(at + i))) << (8 * i);
    at += 4;
    return true;
}

bool takeI32(const QByteArray &in, int &at, int *value)
{
    quint32 raw = 0;
    if (!takeU32(in, at, &raw))
        return false;
    *value = int(qint32(raw));
    return true;
}

bool takeBytes(const QByteArray &in, int &at, quint32 max, QByteArray *bytes)
{
    quint32 size = 0;
    // The size is checked against max before against the bytes left, so an oversized count fails
    // without any copy.
    if (!takeU32(in, at, &size) || size > max || quint32(in.size() - at) < size)
        return false;
    *bytes = in.mid(at, int(size));
    at += int(size);
    return true;
}

bool takeText(const QByteArray &in, int &at, quint32 max, QString *text)
{
    QByteArray bytes;
    if (!takeBytes(in, at, max, &bytes) || bytes.size() % 2 != 0)
        return false;
    *text = QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    return true;
}

bool isIndexed(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8;
}

int rowBytes(const QImage &image)
{
    // The bytes a row really uses, without the scan line's padding: 10 pixels at depth 1 give (10
    // + 7) / 8 = 2 bytes.
    return int((qint64(image.width()) * image.depth() + 7) / 8);
}

bool takeColours(const QByteArray &in, int &at, QImage *image)
{
    quint32 count = 0;
    if (!takeU32(in, at, &count) || count > quint32(CThumbnailWorkerProtocol::kMaxColours))
        return false;
    // Only indexed formats may carry colours, as putImage sends an empty table for every other
    // format.
    if (!isIndexed(image->format()) && count > 0)
        return false;
    QVector<QRgb> colours(static_cast<int>(count));
    for (QRgb &colour : colours) {
        if (!takeU32(in, at, &colour))
            return false;
    }
    if (count > 0)
        image->setColorTable(colours);
    return true;
}

bool takeTexts(const QByteArray &in, int &at, QImage *image)
{
    quint32 count = 0;
    if (!takeU32(in, at, &count) || count > quint32(CThumbnailWorkerProtocol::kMaxTexts))
        return false;
    // One budget for all keys and values together: each text may use only what the earlier ones
    // left, so a 10-character key takes 20 bytes from it.
    quint32 left = CThumbnailWorkerProtocol::kMaxTextBytes;
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        QString value;
        if (!takeText(in, at, left, &key))
            return false;
        left -= quint32(key.size() * 2);
        if (!takeText(in, at, left, &value))
            return false;
        left -= quint32(value.size() * 2);
        image->setText(key, value);
    }
    return true;
}

bool takeParametric(const QByteArray &in, int &at, QImage *image)
{
    quint32 primaries = 0, transfer = 0, gammaBits = 0;
    if (!takeU32(in, at, &primaries) || !takeU32(in, at, &transfer) || !takeU32(in, at, &gammaBits))
        return false;
    float gamma = 0;
    memcpy(&gamma, &gammaBits, sizeof gamma);
    const auto lastPrimaries = quint32(QColorSpace::Primaries::ProPhotoRgb);
    const auto lastTransfer = quint32(QColorSpace::TransferFunction::ProPhotoRgb);
    // The gamma test is negated so that a NaN, which fails every comparison, is refused too;
    // primaries or a transfer of 0 or above ProPhotoRgb are refused.
    if (primaries == 0 || primaries > lastPrimaries || transfer == 0 || transfer > lastTransfer
        || !(gamma >= 0.0f && gamma <= 16.0f))
        return false;
    const QColorSpace space(QColorSpace::Primaries(primaries), QColorSpace::TransferFunction(transfer), gamma);
    if (!space.isValid())
        return false;
    image->setColorSpace(space);
    return true;
}

bool takeColorSpace(const QByteArray &in, int &at, QImage *image)
{
    quint8 kind = kNoSpace;
    if (!takeU8(in, at, &kind))
        return false;
    if (kind == kNoSpace)
        return true;
    if (kind == kParametric)
        return takeParametric(in, at, image);
    QByteArray profile;
    // Any kind byte other than the three fails the reply.
    if (kind != kProfile || !takeBytes(in, at, CThumbnailWorkerProtocol::kMaxProfileBytes, &profile))
        return false;
    // A profile the toolkit cannot parse fails the whole reply instead of leaving the picture
    // without a space.
    const QColorSpace space = QColorSpace::fromIccProfile(profile);
    if (!space.isValid())
        return false;
    image->setColorSpace(space);
    return true;
}

// The pixels row by row. An index past the colours is left as it is: a
// damaged file gives such pictures, and the toolkit reads them as black.
bool takePixels(const QByteArray &in, int &at, QImage *image)
{
    const int bytes = rowBytes(*image);
    // The whole pixel block must be present before any row is written: 10 by 4 pixels at depth 1
    // need 2 × 4 = 8 bytes.
    if (qint64(in.size() - at) < qint64(bytes) * image->height())
        return false;
    for (int y = 0; y < image->height(); ++y) {
        // Only the used bytes of each row are copied; the padding of the new image's scan lines is
        // left as allocated.
        memcpy(image->scanLine(y), in.constData() + at, size_t(bytes));
        at += bytes;
    }
    return true;
}

bool takeImage(const QByteArray &in, int &at, QImage *image)
{
    quint8 present = 0;
    if (!takeU8(in, at, &present) || present > 1)
        return false;
    if (!present) {
        *image = QImage();
        return true;
    }
    quint32 format = 0, width = 0, height = 0;
    int dpmX = 0, dpmY = 0, offsetX = 0, offsetY = 0;
    if (!takeU32(in, at, &format) || !takeU32(in, at, &width) || !takeU32(in, at, &height) || !takeI32(in, at, &dpmX)
        || !takeI32(in, at, &dpmY) || !takeI32(in, at, &offsetX) || !takeI32(in, at, &offsetY))
        return false;
    const auto maxPixels = quint32(CThumbnailWorkerProtocol::kMaxPixels);
    // A format outside the toolkit's range, a zero side or too many pixels fails before anything
    // is allocated.
    if (format == QImage::Format_Invalid || format >= QImage::NImageFormats || width == 0 || height == 0
        || width > maxPixels || height > maxPixels || width * height > maxPixels)
        return false;
    *image = QImage(int(width), int(height), QImage::Format(format));
    if (image->isNull())
        return false;
    // A 0 on the wire means the worker's picture had the default density, so this side keeps its
    // own default.
    if (dpmX != 0)
        image->setDotsPerMeterX(dpmX);
    if (dpmY != 0)
        image->setDotsPerMeterY(dpmY);
    image->setOffset(QPoint(offsetX, offsetY));
    // Same order as putImage: colours, texts, colour space, then pixels; the first failure stops
    // the rest.
    return takeColours(in, at, image) && takeTexts(in, at, image) && takeColorSpace(in, at, image)
        && takePixels(in, at, image);
}
} // namespace

// Body length first: a 300-byte body goes out as 2C 01 00 00 followed by the body.
QByteArray CThumbnailWorkerProtocol::frame(const QByteArray &body)
{
    QByteArray out;
    out.reserve(kHeaderBytes + body.size());
    putU32(out, quint32(body.size()));
    return out + body;
}

qint64 CThumbnailWorkerProtocol::bodyLength(const char header[kHeaderBytes], quint32 max)
{
    quint32 length = 0;
    int at = 0;
    // A length equal to max is accepted; one above it gives -1, and
    // CThumbnailWorkerProcess::receive then ends the worker.
    takeU32(QByteArray::fromRawData(header, kHeaderBytes), at, &length);
    return length > max ? -1 : qint64(length);
}

QByteArray CThumbnailWorkerProtocol::request(const QString &file, const QString &appDataPath)
{
    return QJsonDocument(QJsonObject{{"file", file}, {"appData", appDataPath}}).toJson(QJsonDocument::Compact);
}

bool CThumbnailWorkerProtocol::parseRequest(const QByteArray &body, QString *file, QString *appDataPath)
{
    // Bytes that are not a JSON object give an empty object, whose missing strings fail the checks
    // below.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject request = document.object();
    if (!request.value("file").isString() || !request.value("appData").isString())
        return false;
    *file = request.value("file").toString();
    *appDataPath = request.value("appData").toString();
    return true;
}

void CThumbnailWorkerProtocol::putImage(QByteArray &out, const QImage &image)
{
    putU8(out, image.isNull() ? 0 : 1);
    if (image.isNull())
        return;
    putU32(out, quint32(image.format()));
    putU32(out, quint32(image.width()));
    putU32(out, quint32(image.height()));
    // The density a picture gets when its file states none follows the
    // screen: 0 leaves the program's own.
    const QImage fresh(1, 1, QImage::Format_Mono);
    // A density equal to that of a newly made picture counts as unstated and is sent as 0.
    putU32(out, quint32(image.dotsPerMeterX() == fresh.dotsPerMeterX() ? 0 : image.dotsPerMeterX()));
    putU32(out, quint32(image.dotsPerMeterY() == fresh.dotsPerMeterY() ? 0 : image.dotsPerMeterY()));
    putU32(out, quint32(image.offset().x()));
    putU32(out, quint32(image.offset().y()));
    const QVector<QRgb> colours = isIndexed(image.format()) ? image.colorTable() : QVector<QRgb>();
    putU32(out, quint32(colours.size()));
    for (QRgb colour : colours)
        putU32(out, colour);
    const QStringList keys = image.textKeys();
    putU32(out, quint32(keys.size()));
    for (const QString &key : keys) {
        putText(out, key);
        putText(out, image.text(key));
    }
    putColorSpace(out, image.colorSpace());
    const int bytes = rowBytes(image);
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char *>(image.constScanLine(y)), bytes);
}

void CThumbnailWorkerProtocol::putColorSpace(QByteArray &out, const QColorSpace &space)
{
    if (!space.isValid()) {
        putU8(out, kNoSpace);
        return;
    }
    // The parametric form is used only when primaries and transfer are both named and the PNG
    // encoder calls the profile Custom, that is, when the space has no description; any other
    // space goes as its ICC profile.
    if (space.primaries() != QColorSpace::Primaries::Custom
        && space.transferFunction() != QColorSpace::TransferFunction::Custom && encodedProfileName(space) == "Custom") {
        putU8(out, kParametric);
        putU32(out, quint32(space.primaries()));
        putU32(out, quint32(space.transferFunction()));
        const float gamma = space.gamma();
        quint32 gammaBits = 0;
        memcpy(&gammaBits, &gamma, sizeof gamma);
        putU32(out, gammaBits);
        return;
    }
    putU8(out, kProfile);
    putBytes(out, space.iccProfile());
}

QByteArray CThumbnailWorkerProtocol::reply(const Reply &reply)
{
    QByteArray out;
    // Any outcome besides Made and Unreadable is sent as kFailed.
    const quint8 outcome = reply.outcome == CThumbnailMaker::Outcome::Made ? kMade
        : reply.outcome == CThumbnailMaker::Outcome::Unreadable            ? kUnreadable
                                                                           : kFailed;
    putU8(out, outcome);
    putU8(out, reply.hasSize ? 1 : 0);
    // Width and height are sent even when the size flag is 0; the pool uses them only when the
    // flag is set.
    putU32(out, quint32(reply.width));
    putU32(out, quint32(reply.height));
    putImage(out, reply.picture);
    putImage(out, reply.documentPage);
    return out;
}

bool CThumbnailWorkerProtocol::parseReply(const QByteArray &body, Reply *reply)
{
    int at = 0;
    quint8 outcome = 0;
    quint8 hasSize = 0;
    if (!takeU8(body, at, &outcome) || outcome > kFailed || !takeU8(body, at, &hasSize) || hasSize > 1
        || !takeI32(body, at, &reply->width) || !takeI32(body, at, &reply->height)
        || !takeImage(body, at, &reply->picture) || !takeImage(body, at, &reply->documentPage))
        return false;
    reply->outcome = outcome == kMade ? CThumbnailMaker::Outcome::Made
        : outcome == kUnreadable      ? CThumbnailMaker::Outcome::Unreadable
                                      : CThumbnailMaker::Outcome::Failed;
    reply->hasSize = hasSize == 1;
    // Nothing may follow: a reply is one whole message.
    return at == body.size();
}
