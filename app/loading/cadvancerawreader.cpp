/*
 * Develops a camera RAW file on a worker thread using the panel's settings, and keeps the latest
 * picture. readWithThread records the newest request under m_requestMutex and either starts the
 * thread or cancels the running decode. run keeps decoding while takeNextRequest finds a file or
 * settings that differ from the last decode, so several quick requests end in one decode of the
 * newest. Results go to m_resultImage under a second mutex, and readedPercent(100) is sent only
 * when nothing newer is waiting.
 */
#include "cadvancerawreader.h"

#include <QFileInfo>
#include <QMutexLocker>

#include "shell/ckstranslator.h"

using KDcrawIface::DcrawInfoContainer;
using KDcrawIface::KDcraw;
using KDcrawIface::RawDecodingSettings;

namespace {

// Out-of-range numbers from the panel must not become invalid enum values.
template <typename Enum>
Enum enumValue(const QVariant &value, Enum last)
{
    // A value that is not a number reads as 0. Out-of-range numbers are clamped: -1 gives the
    // first value, and 99 with last AAHD gives AAHD.
    return static_cast<Enum>(qBound(0, value.toInt(), static_cast<int>(last)));
}

// The panel's exposure slider runs from -5 to 5; libkdcraw takes a linear shift.
double exposureShift(double slider)
{
    // The range -5..0 maps linearly to 0..3, and 0..5 maps to 3..100. So -5 gives 0, 0 gives 3,
    // and 5 gives 100.
    return slider < 0 ? 3 - (-slider / 5) * 3 : slider * 97 / 5 + 3;
}

} // namespace

CAdvanceRawReader::CAdvanceRawReader(QObject *parent)
    : QThread(parent)
    , m_decoder(std::make_unique<CRawDecoder>())
{
}

// Setting m_stopping and cancelling under the lock makes takeNextRequest decline further work once
// the current decode returns. wait() then joins the thread before the decoder is destroyed.
CAdvanceRawReader::~CAdvanceRawReader()
{
    {
        QMutexLocker lock(&m_requestMutex);
        m_stopping = true;
        m_decoder->requestCancel();
    }
    wait();
}

RawDecodingSettings CAdvanceRawReader::toDecodingSettings(const QVariantMap &rawSetting)
{
    auto value = [&rawSetting](const char *key) { return rawSetting.value(QLatin1String(key)); };
    // flag reads its value as a number, so any non-zero number counts as true. The plain keys use
    // toBool instead.
    auto flag = [&value](const char *key) { return value(key).toInt() != 0; };

    RawDecodingSettings s;
    s.autoBrightness = value("autoBrightness").toBool();
    s.sixteenBitsImage = flag("sixteenBitsImage");
    s.brightness = value("brightness").toDouble();
    s.RAWQuality = enumValue(value("RAWQuality"), RawDecodingSettings::AAHD);
    s.inputColorSpace = enumValue(value("inputColorSpace"), RawDecodingSettings::CUSTOMINPUTCS);
    s.outputColorSpace = enumValue(value("outputColorSpace"), RawDecodingSettings::CUSTOMOUTPUTCS);
    s.RGBInterpolate4Colors = value("RGBInterpolate4Colors").toBool();
    s.DontStretchPixels = value("DontStretchPixels").toBool();
    s.unclipColors = value("unclipColors").toInt();
    s.whiteBalance = enumValue(value("whiteBalance"), RawDecodingSettings::AERA);
    s.customWhiteBalance = value("customWhiteBalance").toInt();
    s.customWhiteBalanceGreen = value("customWhiteBalanceGreen").toDouble();
    s.halfSizeColorImage = flag("halfSizeColorImage");
    s.enableBlackPoint = flag("enableBlackPoint");
    s.blackPoint = value("blackPoint").toInt();
    s.enableWhitePoint = value("enableWhitePoint").toBool();
    s.whitePoint = value("whitePoint").toInt();
    s.NRType = enumValue(value("NoiseReductionType"), RawDecodingSettings::IMPULSENR);
    s.NRThreshold = value("NoiseReductionThreshold").toInt();
    s.enableCACorrection = flag("enableCACorrection");
    s.caMultiplier[0] = value("caMultiplier_0").toDouble();
    s.caMultiplier[1] = value("caMultiplier_1").toDouble();
    s.inputProfile = value("inputProfile").toString();
    s.outputProfile = value("outputProfile").toString();
    s.deadPixelMap = value("deadPixelMap").toString();
    s.dcbIterations = value("dcbIterations").toInt();
    s.dcbEnhanceFl = flag("dcbEnhanceFl");
    s.eeciRefine = flag("eeciRefine");
    s.esMedPasses = value("esMedPasses").toInt();
    s.NRChroThreshold = value("NRChrominanceThreshold").toInt();
    s.expoCorrection = value("expoCorrection").toBool();
    s.expoCorrectionShift = exposureShift(value("expoCorrectionShift").toDouble());
    s.expoCorrectionHighlight = value("expoCorrectionHighlight").toDouble();
    s.medianFilterPasses = value("medianFilterPasses").toInt();
    s.fixColorsHighlights = value("fixColorsHighlights").toBool();
    return s;
}

void CAdvanceRawReader::readWithThread(QString filePath, QVariantMap rawSetting, bool bGetHistoGram)
{
    if (filePath.isEmpty())
        return;
    // The settings and the translated text are built before locking, which keeps the critical
    // section short.
    const RawDecodingSettings settings = toDecodingSettings(rawSetting);
    const QString failedText = CKSTranslator::instance()->getString(
        QStringLiteral("IDS_OPEN_FILE_FAILED"), QStringLiteral("Can't open this file:"));

    QMutexLocker lock(&m_requestMutex);
    m_rawFile = filePath;
    m_getHistogram = bGetHistoGram;
    m_pendingSettings = settings;
    m_failedText = failedText;
    // While a decode runs, the new request is only stored, and run picks it up when that decode
    // returns. A cancel is sent only when the file or the settings differ from the decode in
    // progress.
    if (m_working) {
        // Repeating the request in progress must not throw its result away.
        if (m_newFile || !(m_pendingSettings == m_currentSettings)) {
            m_decoder->requestCancel();
            m_cancelled = true;
        }
        return;
    }
    m_cancelled = false;
    m_working = true;
    // The lock is released before wait(), because the run that is ending takes it in
    // takeNextRequest.
    lock.unlock();
    // A run that has just declined more work may still be returning.
    wait();
    start();
}

void CAdvanceRawReader::initForNewRawFile()
{
    {
        QMutexLocker lock(&m_requestMutex);
        m_newFile = true;
    }
    // Dropping the old picture keeps the previous file's image from being shown for the new one.
    QMutexLocker lock(&m_resultMutex);
    m_resultImage = QImage();
}

bool CAdvanceRawReader::getCameraInfoForQml(QString rawFile)
{
    DcrawInfoContainer info;
    // On a failed identification, both the stored info and the camera map keep their previous
    // values.
    if (rawFile.isEmpty() || !KDcraw::rawFileIdentify(info, rawFile))
        return false;
    m_infoContainer = info;
    m_cameraInfo = {
        { "sensitivity", info.sensitivity },
        { "exposureTime", info.exposureTime },
        { "aperture", info.aperture },
        { "focalLength", info.focalLength },
        { "pixelAspectRatio", info.pixelAspectRatio },
        { "rawColors", info.rawColors },
        { "hasIccProfile", info.hasIccProfile },
        { "isDecodable", info.isDecodable },
        { "topMargin", info.topMargin },
        { "leftMargin", info.leftMargin },
        { "orientation", static_cast<int>(info.orientation) },
        { "make", info.make },
        { "model", info.model },
        { "imageSizeW", info.imageSize.width() },
        { "imageSizeH", info.imageSize.height() },
        { "fileName", QFileInfo(rawFile).fileName() },
    };
    return true;
}

QImage CAdvanceRawReader::getResultImage() const
{
    QMutexLocker lock(&m_resultMutex);
    return m_resultImage;
}

void CAdvanceRawReader::run()
{
    QString file;
    RawDecodingSettings settings;
    QString failedText;
    // One thread run serves every request that arrives before it finds nothing new.
    while (takeNextRequest(&file, &settings, &failedText)) {
        emit readedPercent(0);
        QByteArray data;
        int width = 0;
        int height = 0;
        int rgbMax = 0;
        const bool decoded = m_decoder->decodeRAWImage(file, settings, data, width, height, rgbMax);
        // A failed decode or too little data gives a null image, which is handled as a failure.
        const QImage picture = decoded ? toImage(data, width, height, settings.sixteenBitsImage) : QImage();
        if (picture.isNull())
            onFailed(file, failedText);
        else
            onDecoded(picture);
    }
}

bool CAdvanceRawReader::takeNextRequest(QString *file, RawDecodingSettings *settings, QString *failedText)
{
    QMutexLocker lock(&m_requestMutex);
    // m_working is cleared under the same lock that readWithThread checks. A request that comes
    // right after this therefore starts a new run instead of being lost.
    if (m_stopping || (!m_newFile && m_pendingSettings == m_currentSettings)) {
        m_working = false;
        return false;
    }
    m_newFile = false;
    m_currentSettings = m_pendingSettings;
    m_cancelled = false;
    // Clearing the cancel flag keeps a cancel meant for the previous request from stopping this
    // one.
    m_decoder->clearCancelRequest();
    *file = m_rawFile;
    *settings = m_currentSettings;
    *failedText = m_failedText;
    return true;
}

bool CAdvanceRawReader::requestUnchanged() const
{
    QMutexLocker lock(&m_requestMutex);
    return !m_newFile && m_pendingSettings == m_currentSettings;
}

void CAdvanceRawReader::onDecoded(const QImage &picture)
{
    {
        QMutexLocker lock(&m_resultMutex);
        m_resultImage = picture;
    }
    {
        QMutexLocker lock(&m_requestMutex);
        m_cancelled = false;
    }
    // Progress is finished only if no newer request is waiting. Otherwise the panel would show
    // done while another decode follows.
    if (requestUnchanged())
        emit readedPercent(100);
}

void CAdvanceRawReader::onFailed(const QString &file, const QString &failedText)
{
    bool cancelled;
    {
        QMutexLocker lock(&m_requestMutex);
        // A failure caused by a cancel stays quiet and only empties the result. Any other failure
        // reports the file.
        cancelled = m_cancelled;
        m_cancelled = false;
    }
    if (cancelled) {
        QMutexLocker lock(&m_resultMutex);
        m_resultImage = QImage();
    } else {
        if (!file.isEmpty())
            emit notifyFailedMessage(failedText + file);
        emit openRawFileFailed();
    }
    if (requestUnchanged())
        emit readedPercent(100);
}

QImage CAdvanceRawReader::toImage(const QByteArray &data, int width, int height, bool sixteenBits)
{
    const int bytesPerPixel = sixteenBits ? 6 : 3;
    // The size check is done in 64 bits. A 16-bit 4000×3000 picture needs 4000·3000·6 = 72,000,000
    // bytes.
    if (width <= 0 || height <= 0 || data.size() < qint64(width) * height * bytesPerPixel)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return QImage();
    for (int y = 0; y < height; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        // The offset counts samples, three per pixel, not bytes. Because the 16-bit branch indexes
        // a quint16 pointer, the same count fits both depths.
        const qint64 first = qint64(y) * width * 3;
        if (sixteenBits) {
            // Samples in native byte order; the high byte is the 8-bit value.
            const quint16 *src = reinterpret_cast<const quint16 *>(data.constData()) + first;
            // Each sample's high byte becomes the 8-bit channel, and qRgb makes every pixel
            // opaque.
            for (int x = 0; x < width; ++x, src += 3)
                row[x] = qRgb(src[0] >> 8, src[1] >> 8, src[2] >> 8);
        } else {
            const uchar *src = reinterpret_cast<const uchar *>(data.constData()) + first;
            for (int x = 0; x < width; ++x, src += 3)
                row[x] = qRgb(src[0], src[1], src[2]);
        }
    }
    return image;
}
