#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

class QHttpMultiPart;
class QNetworkReply;

// The start-up report and the user's feedback form, posted to the service at
// backEndUrl. Every reply text goes back as notifyHttpPostEnd; a reply larger
// than a JSON reply may be is cut off and reported empty. User-interface
// thread only.
class CHttpApi : public QObject
{
    Q_OBJECT
public:
    struct ReportInfo
    {
        QString appVersion;
        QString channelCode;
        QString osInfo;
        QString terminalCode;
    };
    struct Feedback
    {
        QString questions;
        QString description;
        int score = 0;
        QString opinion;
        QString contact;
        QMap<QString, QString> files; // fileKey -> filePath
    };

    explicit CHttpApi(const QString &backEndUrl, QObject *parent = nullptr);

    // The report as compact JSON, the local time given.
    static QByteArray reportBody(const ReportInfo &info, const QString &localTime);
    // The form's fields from the page's JSON; anything but an object is empty.
    static Feedback parseFeedback(const QString &feedbackJsonStr);
    // The multipart form: text parts, then file[i] for i below the number of
    // files whose key exists and whose file opens.
    static QHttpMultiPart *feedbackForm(const Feedback &feedback, const QString &version, const QString &osType);

    void reportSysInfo(const ReportInfo &info);
    void userFeedback(const QString &feedbackJsonStr, const QString &version);

signals:
    void notifyHttpPostEnd(QString apiType, QString strReply);
    void notifyEndReportSysInfo();

private slots:
    void onEndReportSysInfo(QNetworkReply *reply);
    void onEndUserFeedback(QNetworkReply *reply);

private:
    QNetworkReply *post(const QString &path, const QByteArray &contentType, const QByteArray &body,
                        QHttpMultiPart *form);
    static QByteArray boundedBody(QNetworkReply *reply);

    const QString m_backEndUrl;
    QNetworkAccessManager m_manager;
};
