#pragma once

#include <QList>
#include <QObject>

#include "chistoryrow.h"
#include "immessage.h"

class CHistoryDBData;

// Builds the framed messages of the transfer, keeps the "send" requests that
// still await an answer, and records each transfer in the account's history
// while it is open. Main thread only.
class CIMClient : public QObject
{
    Q_OBJECT
public:
    // States of an open request.
    enum State { StateNew = -1, StateReceived = 0, StateSent = 1, StateAnswered = 3 };
    static constexpr int kMaxOpenRequests = 256;

    explicit CIMClient(QObject *parent = nullptr);
    ~CIMClient() override;

    bool openHistory(const QString &folder, QList<CHistoryRow> *rows);
    void closeHistory();
    bool isHistoryOpen() const { return m_historyOpen; }
    CHistoryDBData *history() const { return m_history; }
    int openRequestCount() const { return m_requests.size(); }

    // token is written only when not empty (a signed-in PC proves its account).
    static QByteArray buildRegister(const QString &account, bool doRegister, const QString &token = QString());
    static QByteArray buildExchangeRequest(const QString &userfrom, const QString &userto, const QString &ipaddr,
                                           quint16 ipport, QString *guid);
    static QByteArray buildExchangeResponse(const IMMessage &request, const QString &ipaddr, quint16 ipport);
    static IMMessage buildResponse(IMMessage &request, int status, bool markPC);

    QByteArray buildSendRequest(const QString &userfrom, const QString &userto, const QString &file, int filesize,
                                const QString &filedesc, const QString &url, bool isP2P, QString *guid);
    // The framed answer to the open request guid, or empty when none is open.
    QByteArray answerRequest(const QString &guid, int status);
    void onSendAnswered(const IMMessage &response);
    void onSendRequested(const IMMessage &request, bool isP2P);
    void setResult(const QString &guid, int result);

private:
    struct OpenRequest
    {
        IMMessage request;
        qint64 created = 0;
        qint64 updated = 0;
        int state = StateNew;
        bool isP2P = false;
    };

    int indexOf(const QString &guid) const;
    void record(const IMMessage &request, int status, bool isP2P);
    void clearRequests();

    CHistoryDBData *m_history;
    bool m_historyOpen = false;
    QList<OpenRequest> m_requests;
};
