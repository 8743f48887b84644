#pragma once

#include <KDCRAW/DcrawInfoContainer>
#include <KDCRAW/RawDecodingSettings>
#include <QImage>
#include <QMutex>
#include <QThread>
#include <QVariantMap>
#include <memory>

#include "crawdecoder.h"

// Develops a camera RAW file with the settings of a development panel on its
// own thread. A request while a decode runs cancels it and the thread starts
// over with the newest settings, so a slider can be dragged freely; the latest
// developed picture is kept for display.
class CAdvanceRawReader : public QThread
{
    Q_OBJECT
public:
    explicit CAdvanceRawReader(QObject *parent = nullptr);
    ~CAdvanceRawReader() override;

    Q_INVOKABLE void readWithThread(QString filePath, QVariantMap rawSetting, bool bGetHistoGram);
    // The next request decodes even with unchanged settings.
    Q_INVOKABLE void initForNewRawFile();
    // Identifies the file and fills the camera information; false leaves it unchanged.
    Q_INVOKABLE bool getCameraInfoForQml(QString rawFile);
    Q_INVOKABLE QVariantMap getCameraInfo() const { return m_cameraInfo; }

    // A copy of the latest developed picture, safe from any thread.
    QImage getResultImage() const;

    // The panel's keys turned into decoding settings; a missing key gives 0,
    // false or an empty text.
    static KDcrawIface::RawDecodingSettings toDecodingSettings(const QVariantMap &rawSetting);

signals:
    void readedPercent(int percent);
    void openRawFileFailed();
    void notifyFailedMessage(QString info);

protected:
    void run() override;

private:
    bool takeNextRequest(QString *file, KDcrawIface::RawDecodingSettings *settings, QString *failedText);
    bool requestUnchanged() const;
    void onDecoded(const QImage &picture);
    void onFailed(const QString &file, const QString &failedText);
    static QImage toImage(const QByteArray &data, int width, int height, bool sixteenBits);

    // Guards the request fields below, which the user-interface thread writes
    // and the worker reads between decodes.
    mutable QMutex m_requestMutex;
    KDcrawIface::RawDecodingSettings m_currentSettings;
    KDcrawIface::RawDecodingSettings m_pendingSettings;
    QString m_rawFile;
    QString m_failedText;
    bool m_getHistogram = false;
    bool m_newFile = true;
    bool m_cancelled = false;
    bool m_working = false;
    bool m_stopping = false;

    mutable QMutex m_resultMutex;
    QImage m_resultImage;

    QVariantMap m_cameraInfo;
    KDcrawIface::DcrawInfoContainer m_infoContainer;
    std::unique_ptr<CRawDecoder> m_decoder;
};
