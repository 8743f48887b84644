#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

class QImage;
class QImageIOHandler;
class QIODevice;
class QSaveFile;

// The library's image writer. It takes its handlers only from image-format
// plug-ins and hands them the extended options: JPEG options, and the
// size-only mode (gamma 10), in which the plug-in measures the encoded size
// instead of writing and reports it back as its gamma. The file is replaced
// only when the whole picture was written.
class QImageWriterEx
{
    Q_DECLARE_TR_FUNCTIONS(QImageWriterEx)

public:
    enum ImageWriterError { UnknownError = 0, DeviceError = 1, UnsupportedFormatError = 2, InvalidImageError = 3 };

    QImageWriterEx(const QString &fileName, const QByteArray &format = QByteArray());
    ~QImageWriterEx();
    QImageWriterEx(const QImageWriterEx &) = delete;
    QImageWriterEx &operator=(const QImageWriterEx &) = delete;

    void setFormat(const QByteArray &format) { m_format = format; }
    QByteArray format() const { return m_format; }
    void setQuality(int quality) { m_quality = quality; }
    int quality() const { return m_quality; }
    void setCompression(int compression) { m_compression = compression; }
    void setGamma(float gamma) { m_gamma = gamma; }
    // The handler's gamma after a size-only write: the encoded size in bytes.
    float gamma() const;
    void setDescription(const QString &description) { m_description = description; }
    void setSubType(const QByteArray &subType) { m_subType = subType; }
    void setOptimizedWrite(bool on) { m_optimizedWrite = on; }
    void setProgressiveScanWrite(bool on) { m_progressiveScanWrite = on; }

    bool write(const QImage &image);
    int error() const { return m_error; }
    QString errorString() const { return m_errorString; }

private:
    bool sizeOnly() const { return m_gamma > 9.0f; }
    bool prepareDevice();
    bool createHandler();
    void handOptions();
    bool fail(ImageWriterError error, const QString &text);

    QByteArray m_format;
    QSaveFile *m_device = nullptr;
    QImageIOHandler *m_handler = nullptr;
    int m_quality = -1;
    int m_compression = -1;
    float m_gamma = 0.0f;
    QString m_description;
    QByteArray m_subType;
    bool m_optimizedWrite = false;
    bool m_progressiveScanWrite = false;
    int m_error = UnknownError;
    QString m_errorString;
};
