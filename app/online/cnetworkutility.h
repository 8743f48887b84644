#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "controllerconfig.h"

class CReplyEnvelope;

// The service's REST client: one method and one signal per call; every
// signal carries the reply's code first (-1: no readable reply: network
// error, time-out, oversized or not the service's JSON). The endpoints are
// fixed at construction. Each call is one self-deleting CHttpItem.
// Main thread only.
class CNetworkUtility : public QObject
{
    Q_OBJECT
public:
    static const int kDefaultTimeout = 45;

    explicit CNetworkUtility(const ControllerConfig &config, QObject *parent = nullptr);

    Q_INVOKABLE void login(const QString &account, const QString &hashedPassword);
    Q_INVOKABLE void getUserInfo(const QString &token);
    Q_INVOKABLE void getUserMessageList(const QString &token, int id);
    Q_INVOKABLE void viewUserMessage(const QString &token, int id);
    Q_INVOKABLE void queryParamByName(const QString &name, const QString &systype);

    // endpoint + "?token=" + the token (escaped as a query value needs).
    static QString withToken(const QString &endpoint, const QString &token);
    // endpoint + "?" + name=value pairs in key order.
    static QString withQuery(const QString &endpoint, const QMap<QString, QString> &parameters);

signals:
    void logined(bool bSuccess, int nCode, QString strNickName, QString strUid, QString strMsg);
    void getUserInfo(int retCode, QJsonObject infoObj);
    void getUserMessageList(int retCode, QJsonArray userMessageObj);
    void replyViewUserMessage(int retCode);
    void queryParamByName(int retCode, QJsonArray arrParam);

private:
    using ReplyHandler = void (CNetworkUtility::*)(const CReplyEnvelope &);

    void postJson(const QString &url, const QVariantMap &parameters, int timeoutSeconds, ReplyHandler handler);
    void get(const QString &url, ReplyHandler handler);
    std::function<void(QNetworkReply::NetworkError, const QByteArray &)> replyTo(ReplyHandler handler);

    void onLogin(const CReplyEnvelope &reply);
    void onGetUserInfo(const CReplyEnvelope &reply);
    void onGetUserMessageList(const CReplyEnvelope &reply);
    void onViewUserMessage(const CReplyEnvelope &reply);
    void onQueryParamByName(const CReplyEnvelope &reply);

    const ControllerConfig m_config;
};
