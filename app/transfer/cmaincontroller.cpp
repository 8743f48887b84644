/*
 * Ties the account, the service calls and every file transfer together. Login and user info open
 * the account's folders and history. The relay, the direct server and this program's outgoing
 * direct links all feed one task list, m_tasks, whose changes go out through updateSendFile. Files
 * come in through the relay as an HTTP download of an offered url, or over a phone's direct
 * connection. Files go out over a direct connection when an exchange answers 200 with an address,
 * otherwise by upload to the service and an offer through the relay. m_links maps each guid
 * carried by a link of ours to that link, and several guids can share one link.
 */
#include "cmaincontroller.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <limits>

#include "cdirectfilesender.h"
#include "cimclient.h"
#include "crelayclient.h"
#include "csafefilename.h"
#include "csendfiletask.h"
#include "ctransferdownload.h"
#include "ctransferupload.h"
#include "online/cnetworkutility.h"
#include "online/conlineimagefunctions.h"

// Copies only the transfer settings; fields not set here, such as listenAddress and the intervals,
// keep CTransferConfig's defaults.
CTransferConfig CMainController::transferConfig(const ControllerConfig &config)
{
    CTransferConfig transfer;
    transfer.relayHost = config.relayHost;
    transfer.relayPort = config.relayPort;
    transfer.localAddress = config.localAddress;
    transfer.p2pPort = config.p2pPort;
    transfer.retryLimit = config.retryLimit;
    transfer.downloadPath = config.downloadPath;
    transfer.uploadUrl = config.uploadUrl;
    transfer.terminalCode = config.terminalCode;
    return transfer;
}

CMainController::CMainController(const ControllerConfig &config, QObject *parent)
    : CMainController(config, transferConfig(config), parent)
{ }

CMainController::CMainController(const ControllerConfig &config, const CTransferConfig &transfer, QObject *parent)
    : QObject(parent)
    , m_config(transfer)
    , m_network(new CNetworkUtility(config, this))
    , m_onlineFunctions(new COnlineImageFunctions(config, this))
    , m_imClient(new CIMClient(this))
    , m_relay(new CRelayClient(m_imClient, this))
    , m_server(new CDirectTransferServer(CDirectLimits(), this))
    , m_tasks(new CSendFileTask(this))
{
    // Registered so that CSendFileItem and lists of it can travel through queued signals.
    qRegisterMetaType<CSendFileItem>();
    qRegisterMetaType<QList<CSendFileItem>>();
    connectNetwork();
    // An empty terminalCode leaves IMMessage's local uid as it is.
    if (!m_config.terminalCode.isEmpty())
        IMMessage::setLocalUid(m_config.terminalCode);
    QDir().mkpath(m_config.downloadPath);
    // A port that cannot be opened is only logged, and construction goes on.
    if (!m_server->listen(QHostAddress(m_config.listenAddress), quint16(m_config.p2pPort)))
        qDebug() << m_server->errorString();
    // Sets the folders before the server can accept anyone, since it turns away every connection
    // while it has no download folder.
    setFolders(m_account);
    connect(m_server, &CDirectTransferServer::fileOffered, this, &CMainController::onDirectOffer);
    connect(m_server, &CDirectTransferServer::fileReceived, this, &CMainController::onDirectReceived);
    connect(m_server, &CDirectTransferServer::fileFailed, this, &CMainController::onDirectFailed);
    connect(m_server, &CDirectTransferServer::progress, this, [this](const QString &guid, qint64 done, qint64 total) {
        emitUpdate(m_tasks->setProgress(guid, done));
        emit downloadProgress(guid, done, total);
    });
    connect(m_server, &CDirectTransferServer::sendProgress, this,
            [this](const QString &guid, qint64 sent, qint64 total) {
                emitUpdate(m_tasks->setProgress(guid, sent));
                emit uploadProgress(guid, sent, total);
            });
    connect(m_server, &CDirectTransferServer::fileSent, this, &CMainController::onDirectSent);
    connect(m_server, &CDirectTransferServer::connectionClosed, this, &CMainController::onServerDisconnected);
    m_relay->setIntervals(m_config.registerIntervalMs, m_config.retryIntervalMs);
    // Phones are told the port the server actually listens on, not the configured p2pPort.
    m_relay->setLocalAddress(m_config.localAddress, m_server->port());
    connect(m_relay, &CRelayClient::userRegister, this, &CMainController::onRegistered);
    connect(m_relay, &CRelayClient::userUnregister, this, &CMainController::userUnregister);
    connect(m_relay, &CRelayClient::fileSendRequest, this,
            [this](const QString &guid, const QString &from, const QString &file, int size, const QString &desc,
                   const QString &url) { onRelayOffer(guid, from, file, size, desc, url); });
    connect(m_relay, &CRelayClient::fileSendReponse, this, &CMainController::onSendAnswered);
    connect(m_relay, &CRelayClient::exchangeAnswered, this, &CMainController::onExchangeAnswered);
    if (!m_config.relayHost.isEmpty())
        m_relay->connectToRelay(m_config.relayHost, quint16(m_config.relayPort));
}

CMainController::~CMainController()
{
    // Transfers in flight go before the network manager their replies belong to.
    qDeleteAll(findChildren<CTransferDownload *>(QString(), Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<CTransferUpload *>(QString(), Qt::FindDirectChildrenOnly));
}

void CMainController::connectNetwork()
{
    connect(m_network, &CNetworkUtility::logined, this, &CMainController::onLogined);
    connect(m_network, qOverload<int, QJsonObject>(&CNetworkUtility::getUserInfo), this,
            &CMainController::onGetUserInfo);
    connect(m_network, qOverload<int, QJsonArray>(&CNetworkUtility::getUserMessageList), this,
            &CMainController::replyUserMessageList);
    connect(m_network, &CNetworkUtility::replyViewUserMessage, this, &CMainController::replyViewUserMessage);
    connect(m_network, qOverload<int, QJsonArray>(&CNetworkUtility::queryParamByName), this,
            &CMainController::replyQueryParamByName);
    using F = COnlineImageFunctions;
    connect(m_onlineFunctions, &F::onlineImageProcess, this, &CMainController::onlineImageProcess);
    connect(m_onlineFunctions, &F::onlineUserImageProcess, this, &CMainController::onlineUserImageProcess);
    connect(m_onlineFunctions, &F::replyRetouchSkin, this, &CMainController::replyRetouchSkin);
    connect(m_onlineFunctions, &F::replyAIGCStyleList, this, &CMainController::replyAIGCStyleList);
    connect(m_onlineFunctions, &F::replyAIGCRandom, this, &CMainController::replyAIGCRandom);
    connect(m_onlineFunctions, &F::replyAIGCTxtGenerateImg, this, &CMainController::replyAIGCTxtGenerateImg);
    connect(m_onlineFunctions, &F::replyAIGCImgGenerateImg, this, &CMainController::replyAIGCImgGenerateImg);
    connect(m_onlineFunctions, &F::onlineProcessProgress, this, &CMainController::onlineProcessProgress);
}

// The account.

void CMainController::login(const QString &account, const QString &hashedPassword)
{
    m_loginAccount = account;
    m_network->login(account, hashedPassword);
}

void CMainController::onLogined(bool bSuccess, int nCode, const QString &strNickName, const QString &token,
                                const QString &strMsg)
{
    // A failed login only stops the renewal of the registration; the account and its folders stay.
    if (bSuccess)
        openAccount(m_loginAccount, token);
    else
        setLoggedOut();
    // The nickname falls back to the account name when the service sends none.
    emit userLogin(bSuccess, nCode, strMsg, strNickName.isEmpty() ? m_loginAccount : strNickName, token);
}

// Signed out without a logout: the account stays (the logout still
// unregisters it), but its registration is not renewed.
void CMainController::setLoggedOut()
{
    m_loggedIn = false;
    m_relay->stopRegistering();
}

void CMainController::getUserInfo(const QString &token)
{
    // Kept so that onGetUserInfo opens the account with the token this request used.
    m_infoToken = token;
    m_network->getUserInfo(token);
}

void CMainController::onGetUserInfo(int code, const QJsonObject &data)
{
    const QString account = data.value(QStringLiteral("account")).toString();
    // Success needs code 0 and a non-empty account in the reply.
    const bool ok = code == 0 && !account.isEmpty();
    if (ok)
        openAccount(account, m_infoToken);
    else
        setLoggedOut();
    if (ok)
        emit userInfoData(data);
    emit userInfo(ok, code, QString(), account);
    if (ok)
        emit updateUserInfo(account, true, m_userFileFolder);
}

void CMainController::getUserMessageList(const QString &token, int id)
{
    m_network->getUserMessageList(token, id);
}

void CMainController::viewUserMessage(const QString &token, int id)
{
    m_network->viewUserMessage(token, id);
}

void CMainController::queryParamByName(const QString &name, const QString &systype)
{
    m_network->queryParamByName(name, systype);
}

// The online image functions.

void CMainController::doOnlineImageProcess(int nType, const QString &strJson)
{
    m_onlineFunctions->doOnlineImageProcess(nType, strJson);
}

void CMainController::doRetouchSkin(const QString &imgFile, int retouchDegree, int whiteningDegree)
{
    m_onlineFunctions->doRetouchSkin(imgFile, retouchDegree, whiteningDegree);
}

void CMainController::doLiquifyFace(const QString &imgFile, int slimDegree)
{
    m_onlineFunctions->doLiquifyFace(imgFile, slimDegree);
}

void CMainController::doFaceBeauty(const QString &imgFile, int sharp, int smooth, int white)
{
    m_onlineFunctions->doFaceBeauty(imgFile, sharp, smooth, white);
}

void CMainController::doFaceTidyup(const QString &imgFile, const QString &param)
{
    m_onlineFunctions->doFaceTidyup(imgFile, param);
}

void CMainController::doFaceMakeup(const QString &imgFile, const QString &resourceType, int strength,
                                   const QString &makeupType)
{
    m_onlineFunctions->doFaceMakeup(imgFile, resourceType, strength, makeupType);
}

void CMainController::doGetAIGCStyleList()
{
    m_onlineFunctions->doGetAIGCStyleList();
}

void CMainController::doGetAIGCRandom()
{
    m_onlineFunctions->doGetAIGCRandom();
}

void CMainController::doAIGCTxtGenerateImg(const QVariantMap &params)
{
    m_onlineFunctions->doAIGCTxtGenerateImg(params);
}

void CMainController::doAIGCImgGenerateImg(const QVariantMap &params)
{
    m_onlineFunctions->doAIGCImgGenerateImg(params);
}

// The transfer's account and folders.

void CMainController::setFolders(const QString &account)
{
    // The account names a folder: it must stay one folder below the downloads.
    m_userFolder = QDir::cleanPath(m_config.downloadPath + '/' + CSafeFileName::baseName(account)) + '/';
    m_userFileFolder = m_userFolder + "file/";
    QDir().mkpath(m_userFolder);
    // The direct server puts what it receives straight into the user folder, not into its file/
    // subfolder.
    m_server->setDownloadFolder(receiveFolder());
}

QString CMainController::receiveFolder() const
{
    // cleanPath drops the trailing slash of m_userFolder.
    return QDir::cleanPath(m_userFolder);
}

void CMainController::setLogin(const QString &account, const QString &token)
{
    openAccount(account, token);
    // Registers at once only when the relay is already connected.
    if (m_relay->isConnected())
        m_relay->setRegistered(true);
}

void CMainController::openAccount(const QString &account, const QString &token)
{
    m_loggedIn = true;
    m_account = account;
    m_token = token;
    setFolders(account);
    QDir().mkpath(m_userFileFolder);
    QDir().mkpath(m_userFolder + "db");
    // The history is opened and loaded only while none is open; setRegistered(false) closes it
    // again.
    if (!m_historyOpen) {
        QList<CHistoryRow> rows;
        m_historyOpen = m_imClient->openHistory(m_userFolder + "db", &rows);
        // The loaded rows become the task list's items and go up together in one addSendFiles.
        emit addSendFiles(m_tasks->loadHistory(account, rows));
    }
    m_relay->setLogin(account, token);
}

void CMainController::setRegistered(bool on)
{
    // Logging out clears the tasks and their list, ends the direct connections and closes the
    // history before the relay is told.
    if (!on) {
        m_loggedIn = false;
        m_tasks->clear();
        emit clearSendFiles();
        endDirectConnections();
        if (m_historyOpen) {
            m_imClient->closeHistory();
            m_historyOpen = false;
        }
    }
    m_relay->setRegistered(on);
    // The folders then fall back to the anonymous account, so later direct receives land there.
    if (!on) {
        m_account = QStringLiteral("anonymous");
        m_token.clear();
        setFolders(m_account);
    }
}

// The account's direct connections end with it: a phone of the account could
// otherwise go on offering files after the logout. A file under way finishes.
void CMainController::endDirectConnections()
{
    // A link carrying several transfers appears once per guid in m_links; sorting and unique leave
    // each link once.
    QList<CDirectFileSender *> links = m_links.values();
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    for (CDirectFileSender *link : qAsConst(links))
        link->closeWhenIdle();
    m_server->closeConnectionsWhenIdle();
}

void CMainController::reconnectRelay(const QString &host, int port)
{
    m_relay->reconnectRelay(host, quint16(port));
}

void CMainController::setLocalAddress(const QString &address, int port)
{
    m_config.localAddress = address;
    // The listening port stays what it is; phones are told the one really open.
    Q_UNUSED(port)
    m_relay->setLocalAddress(address, m_server->port());
}

void CMainController::emitUpdate(const CSendFileItem &item)
{
    // Items with an empty guid are not emitted, so callers can pass a setter's result without
    // checking it.
    if (!item.guid.isEmpty())
        emit updateSendFile(item);
}

void CMainController::onRegistered(bool ok, int status)
{
    emit userRegister(ok, status);
    // Only a 200 registration resends the offers of uploaded files that were waiting for it.
    if (status != 200)
        return;
    for (const QString &guid : m_tasks->pendingOffers())
        offerUploaded(m_tasks->findByGuid(guid));
}

// Receiving.

void CMainController::onRelayOffer(const QString &guid, const QString &from, const QString &fileName, int fileSize,
                                   const QString &fileDesc, const QString &url)
{
    auto *item = new CTaskItem;
    item->guid = guid;
    item->isReceive = true;
    item->describe(from, fileName, fileDesc, fileSize, url);
    item->status = CTaskItem::OfferedHere;
    item->sendType = CTaskItem::ThroughService;
    // What goes up is a copy of the listed item.
    emit addSendFile(m_tasks->add(item, false)->copy(), false);
    emit fileSendRequest(guid, from, fileName, fileSize, fileDesc, url, false);
}

void CMainController::onDirectOffer(const QString &guid, const QString &from, const QString &fileName, int fileSize)
{
    auto *item = new CTaskItem;
    item->guid = guid;
    item->isReceive = true;
    item->peer = from;
    item->fileName = fileName;
    item->fileSize = fileSize;
    item->status = CTaskItem::OfferedHere;
    item->sendType = CTaskItem::Direct;
    item->described = item->peerConnected = true;
    // A direct offer never passed through CIMClient, so it is recorded here as received, to be
    // answered and kept in the history.
    IMMessage offer;
    offer.method = QStringLiteral("send");
    offer.seqid = guid;
    offer.userfrom = from;
    offer.userto = m_account;
    offer.platformfrom = 0;
    offer.file = fileName;
    offer.filesize = fileSize;
    m_imClient->onSendRequested(offer, true);
    emit addSendFile(m_tasks->add(item, false)->copy(), false);
    emit fileSendRequest(guid, from, fileName, fileSize, QString(), QString(), true);
}

bool CMainController::answerFileRequest(const QString &guid, const QString &from, bool accept, bool isP2P,
                                        const QString &fileName)
{
    CTaskItem *item = m_tasks->findByGuid(guid);
    // Only an offer still waiting here can be answered; a second answer finds another status and
    // fails.
    if (!item || !item->isReceive || item->status != CTaskItem::OfferedHere)
        return false;
    const int status = accept ? 200 : 500;
    if (isP2P) {
        // The server sends the answer on the phone's connection; it fails when the offer was
        // answered already or its connection has closed.
        if (!m_server->answer(guid, accept))
            return false;
        // The connection wrote its own answer; this records it.
        m_imClient->answerRequest(guid, status);
        // An accepted direct file stays OfferedHere with receiving set until the connection
        // reports it received or failed; a refusal ends the task with 500.
        item->receiving = accept;
        emitUpdate(accept ? m_tasks->setStatus(guid, CTaskItem::OfferedHere, 0)
                          : m_tasks->setStatus(guid, CTaskItem::Done, status));
        return true;
    }
    // Through the relay, the relay client writes the answer, the task is marked done at once, and
    // an accepted file is then fetched from its url.
    if (!m_relay->isConnected() || !m_loggedIn || !m_relay->answerFileRequest(guid, accept))
        return false;
    emitUpdate(m_tasks->setStatus(guid, CTaskItem::Done, status));
    if (accept)
        downloadFile(guid, from, item->url, fileName);
    return true;
}

bool CMainController::downloadFile(const QString &guid, const QString &from, const QString &url,
                                   const QString &fileName)
{
    Q_UNUSED(from) // Files land in the signed-in account's folder, whatever a peer claims.
    CTaskItem *item = m_tasks->findByGuid(guid);
    if (!item || !item->isReceive)
        return false;
    // Accepting an offer through the relay has started it already.
    if (item->receiving)
        return true;
    item->url = url;
    item->fileName = fileName;
    startDownload(guid);
    return true;
}

void CMainController::startDownload(const QString &guid)
{
    CTaskItem *item = m_tasks->findByGuid(guid);
    if (!item)
        return;
    QDir().mkpath(receiveFolder());
    // The guid is the phone's seqid, any text: it names no file.
    const QString part = receiveFolder() + "/." + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".part";
    // The download may not exceed the offered size; an offer without a positive size is capped at
    // the default maxFileBytes of CDirectLimits.
    const qint64 limit = item->fileSize > 0 ? item->fileSize : CDirectLimits().maxFileBytes;
    // The parent is this, so the destructor finds the download among the direct children.
    auto *download = new CTransferDownload(&m_transferNetwork, this);
    connect(download, &CTransferDownload::progress, this, [this, guid](qint64 done, qint64 total) {
        emitUpdate(m_tasks->setProgress(guid, done));
        emit downloadProgress(guid, done, total);
    });
    connect(download, &CTransferDownload::finished, this,
            [this, guid, part](bool ok) { onDownloadFinish(guid, ok, part); });
    download->start(QUrl(item->url), part, limit);
    emitUpdate(m_tasks->setTransferring(guid, true));
}

void CMainController::onDownloadFinish(const QString &guid, bool ok, const QString &partPath)
{
    qDebug() << "onDownloadFinish strTag=" << guid << " ,bSuccess=" << ok;
    CTaskItem *item = m_tasks->findByGuid(guid);
    // The task is gone, so the part file has no owner left.
    if (!item) {
        QFile::remove(partPath);
        return;
    }
    // A failure retries after transferRetryDelayMs through startDownload, which picks a fresh part
    // file, until retries reaches retryLimit; with retryLimit 2 and retries starting at 0 that is
    // three tries.
    if (!ok && item->retries < m_config.retryLimit) {
        m_tasks->countRetry(guid);
        qDebug() << "onDownloadFinish retry to downloadFile";
        QTimer::singleShot(m_config.transferRetryDelayMs, this, [this, guid] { startDownload(guid); });
        return;
    }
    QString path;
    if (ok)
        path = CSafeFileName::renameToFree(partPath, receiveFolder(), CSafeFileName::baseName(item->fileName));
    // An empty path, whether from a failed download or from renameToFree, counts as failure and
    // the part file is removed.
    if (path.isEmpty())
        QFile::remove(partPath);
    finishReceive(guid, !path.isEmpty(), path);
}

void CMainController::onDirectReceived(const QString &guid, const QString &path)
{
    finishReceive(guid, true, path);
}

void CMainController::onDirectFailed(const QString &guid)
{
    CTaskItem *item = m_tasks->findByGuid(guid);
    // Only a transfer that was accepted and is under way fails here; others are ignored.
    if (item && item->receiving)
        finishReceive(guid, false, QString());
}

void CMainController::finishReceive(const QString &guid, bool ok, const QString &path)
{
    CTaskItem *item = m_tasks->findByGuid(guid);
    if (!item)
        return;
    item->receiving = false;
    item->filePath = path;
    // The history result is 200 for a file received and 502 for any failure.
    const int result = ok ? 200 : 502;
    m_imClient->setResult(guid, result);
    emitUpdate(m_tasks->setStatus(guid, CTaskItem::Done, result));
    emit downloadFinish(guid, ok, path);
}

// Sending.

bool CMainController::sendFile(const QString &peer, const QString &fileName, const QString &filePath,
                               const QString &fileDesc, const QString &url, bool overDirect, QString &guid)
{
    if (overDirect)
        return sendOverDirect(peer, fileName, filePath, fileDesc, url, guid);
    // Through the service needs the relay and a login; the exchange first asks the peer for a
    // direct address.
    if (!m_relay->isConnected() || !m_loggedIn)
        return false;
    auto *item = new CTaskItem;
    item->guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    item->describe(peer, fileName, fileDesc,
                   int(qMin<qint64>(QFileInfo(filePath).size(), std::numeric_limits<qint32>::max())), url);
    item->filePath = filePath;
    item->sendType = CTaskItem::ThroughService;
    if (!m_relay->sendExchange(peer, m_config.localAddress, m_server->port(), &item->exchangeId)) {
        // The task list never saw this item, so it is freed here.
        delete item;
        return false;
    }
    qDebug() << "sendFile not p2p exchange" << item->exchangeId;
    guid = item->guid;
    // The task is listed only after the exchange went out; its answer arrives in
    // onExchangeAnswered.
    emit addSendFile(m_tasks->add(item, false)->copy(), false);
    return true;
}

// The phone of transfer guid is connected directly (to our port, or we to
// its): the file is offered on that connection and follows on its 200.
bool CMainController::sendOverDirect(const QString &peer, const QString &fileName, const QString &filePath,
                                     const QString &fileDesc, const QString &url, QString &guid)
{
    CTaskItem *named = m_tasks->findByGuid(guid);
    CDirectFileSender *link = m_links.value(guid);
    // A link of ours must be idle; a phone's connection to our server must be able to take an
    // offer now.
    const bool free = link ? link->isIdle() : m_server->canOffer(guid);
    const QFileInfo info(filePath);
    // The file must be a readable file whose size fits the int size field.
    if (!named || !free || !info.isFile() || !info.isReadable() || info.size() > std::numeric_limits<qint32>::max())
        return false;
    // A transfer that carries a file already keeps its record: the new file
    // is a transfer of its own on the same connection.
    const QString linkGuid = guid;
    // seqid is guid only for a connection's task that carries no file yet, which then becomes this
    // transfer.
    QString seqid = named->described ? QUuid::createUuid().toString(QUuid::WithoutBraces) : guid;
    qDebug().noquote() << "strFilePath = " + filePath << ",size=" + QString::number(info.size());
    // buildSendRequest records the request as sent, and in the history, before the offer is
    // attempted.
    const QByteArray frame =
        m_imClient->buildSendRequest(m_account, peer, fileName, int(info.size()), fileDesc, url, true, &seqid);
    qDebug().noquote() << "send file msg= " + QString::fromUtf8(frame);
    CTaskItem *item = named->described ? m_tasks->add(new CTaskItem, false) : named;
    item->guid = seqid;
    item->describe(peer, fileName, fileDesc, int(info.size()), url);
    item->isReceive = false;
    item->filePath = filePath;
    item->peerConnected = true;
    item->sendType = CTaskItem::Direct;
    // Not listed before: a new transfer, or a connection's that carried no file yet.
    emit addSendFile(m_tasks->setStatus(seqid, CTaskItem::OfferSent, 0), false);
    guid = seqid;
    // linkGuid, not seqid, finds the connection, because the new transfer is mapped to it only
    // inside the offer.
    if (offerOverDirect(linkGuid, seqid, frame, filePath, info.size()))
        return true;
    // A failed offer is reported as an answer with status 0, which onDirectSent turns into 500, so
    // the task and its history row end.
    onDirectSent(seqid, false, 0);
    return false;
}

bool CMainController::offerOverDirect(const QString &guid, const QString &seqid, const QByteArray &frame,
                                      const QString &filePath, qint64 size)
{
    CDirectFileSender *link = m_links.value(guid);
    // No link of ours under guid means the phone is connected to our server.
    if (!link)
        return m_server->offerFile(guid, seqid, frame, filePath, size);
    // seqid maps to the same link, so closing the link also forgets this transfer.
    m_links.insert(seqid, link);
    return link->offerFile(seqid, frame, filePath, size);
}

void CMainController::onExchangeAnswered(const QString &exchangeId, int status, const QString &ipaddr, quint16 ipport)
{
    CTaskItem *item = m_tasks->findByExchangeId(exchangeId);
    // An exchange tied to a received transfer is ignored.
    if (item && item->isReceive)
        return;
    // On 200 the peer's address is connected to even when the task is gone; 405 with a file
    // uploads through the service; any other status ends the task with that status.
    if (status == 200)
        connectPeer(exchangeId, ipaddr, ipport);
    else if (!item)
        return;
    else if (status == 405 && !item->fileName.isEmpty())
        uploadFile(item->guid);
    else
        emitUpdate(m_tasks->setStatus(item->guid, CTaskItem::AnsweredByPeer, status));
}

void CMainController::connectPeer(const QString &exchangeId, const QString &ipaddr, quint16 ipport)
{
    CTaskItem *item = m_tasks->findByExchangeId(exchangeId);
    if (!item) {
        // The transfer is gone: the connection waits for a file of its own.
        if (m_links.size() >= CDirectLimits().maxConnections)
            return;
        item = m_tasks->add(new CTaskItem, false);
        item->guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    auto *link = new CDirectFileSender(this);
    // Keyed by the task's guid; onP2PConnected finds the task again through this entry.
    m_links.insert(item->guid, link);
    connect(link, &CDirectFileSender::connected, this, [this, link](bool ok) {
        if (ok)
            onP2PConnected(link);
        else
            onP2PError(link);
    });
    connect(link, &CDirectFileSender::progress, this, [this](const QString &guid, qint64 sent, qint64 total) {
        emitUpdate(m_tasks->setProgress(guid, sent));
        emit uploadProgress(guid, sent, total);
    });
    connect(link, &CDirectFileSender::fileSent, this, [this, link](const QString &guid, bool ok, int status) {
        onDirectSent(guid, ok, status);
        // A connection opened for one transfer ends with it.
        const CTaskItem *item = m_tasks->findByGuid(guid);
        if (item && !item->exchangeId.isEmpty())
            link->close();
    });
    connect(link, &CDirectFileSender::closed, this, [this, link] { onP2PDisconnected(link); });
    item->sendType = CTaskItem::Direct;
    link->connectTo(ipaddr, ipport);
}

void CMainController::onP2PConnected(CDirectFileSender *link)
{
    qDebug() << "onP2PConnected";
    const QString guid = m_links.key(link);
    CTaskItem *item = m_tasks->findByGuid(guid);
    if (!item)
        return;
    emitUpdate(m_tasks->setPeerConnected(guid, true));
    // A task made after its exchange was gone has no exchangeId: no file is offered, and
    // p2pConnected goes out for its guid.
    if (item->exchangeId.isEmpty()) {
        emit p2pConnected(guid, true);
        return;
    }
    // The exchange's own file is offered under the task's guid.
    QString seqid = guid;
    const QByteArray frame = m_imClient->buildSendRequest(m_account, item->peer, item->fileName, item->fileSize,
                                                          item->fileDesc, item->url, true, &seqid);
    emitUpdate(m_tasks->setStatus(guid, CTaskItem::OfferSent, 0));
    if (!link->offerFile(guid, frame, item->filePath, item->fileSize))
        onDirectSent(guid, false, 0);
}

void CMainController::onP2PError(CDirectFileSender *link)
{
    const QString guid = m_links.key(link);
    // The link is forgotten and deleted later, since this runs inside its own connected signal.
    m_links.remove(guid);
    link->deleteLater();
    CTaskItem *item = m_tasks->findByGuid(guid);
    if (!item)
        return;
    // A link opened for an exchange falls back to uploading through the service.
    if (!item->exchangeId.isEmpty()) {
        emitUpdate(m_tasks->setPeerConnected(guid, false));
        qDebug() << "onP2PError: no direct connection, uploading";
        uploadFile(guid);
        return;
    }
    // A link without a file of its own just ends.
    forgetConnection(guid, true);
}

void CMainController::onP2PDisconnected(CDirectFileSender *link)
{
    // Every transfer that used this link ends with it.
    const QStringList guids = m_links.keys(link);
    for (const QString &guid : guids) {
        m_links.remove(guid);
        forgetConnection(guid, true);
    }
    link->deleteLater();
}

void CMainController::onServerDisconnected(const QStringList &guids)
{
    // These are connections to our server, so no p2pConnected goes out for them.
    for (const QString &guid : guids)
        forgetConnection(guid, false);
}

// The transfer's connection has ended (outgoing: one this program opened).
void CMainController::forgetConnection(const QString &guid, bool outgoing)
{
    CTaskItem *item = m_tasks->findByGuid(guid);
    if (!item)
        return;
    // p2pConnected(false) goes out only for links of ours opened without an exchange.
    const bool own = outgoing && item->exchangeId.isEmpty();
    // A task that never carried a file only stood for a connection and leaves the list; any other
    // task is kept and marked disconnected.
    if (!item->described) {
        m_tasks->remove(guid);
        emit removeSendFile(guid);
    } else {
        emitUpdate(m_tasks->setPeerConnected(guid, false));
    }
    if (own)
        emit p2pConnected(guid, false);
}

void CMainController::onDirectSent(const QString &guid, bool ok, int status)
{
    CTaskItem *item = m_tasks->findByGuid(guid);
    // Only outgoing transfers are handled here; the receive side reports through onDirectReceived
    // and onDirectFailed.
    if (!item || item->isReceive)
        return;
    IMMessage answer;
    answer.isResponse = true;
    answer.origmethod = QStringLiteral("send");
    answer.seqid = guid;
    // A failure never reads as success: ok false with status 200 or 0 becomes 500, and any other
    // failure status is kept, so 404 stays 404.
    answer.status = ok ? status : (status == 200 || status == 0 ? 500 : status);
    // Closes the open request and writes the status to the history row.
    m_imClient->onSendAnswered(answer);
    emitUpdate(m_tasks->setStatus(guid, CTaskItem::AnsweredByPeer, answer.status));
    emit fileSendReponse(guid, answer.status);
}

void CMainController::uploadFile(const QString &guid)
{
    CTaskItem *item = m_tasks->findByGuid(guid);
    if (!item)
        return;
    // From here on the task counts as going through the service, even if the upload fails.
    item->sendType = CTaskItem::ThroughService;
    // Without an upload url the upload fails at once, and onUploadFinish does not retry it.
    if (m_config.uploadUrl.isEmpty())
        return onUploadFinish(guid, false, QString());
    QString url = m_config.uploadUrl;
    if (!m_token.isEmpty())
        url += "?token=" + QString::fromLatin1(QUrl::toPercentEncoding(m_token));
    auto *upload = new CTransferUpload(&m_transferNetwork, this);
    connect(upload, &CTransferUpload::progress, this, [this, guid](qint64 sent, qint64 total) {
        emitUpdate(m_tasks->setProgress(guid, sent));
        emit uploadProgress(guid, sent, total);
    });
    connect(upload, &CTransferUpload::finished, this,
            [this, guid](bool ok, const QString &url) { onUploadFinish(guid, ok, url); });
    upload->start(url, item->filePath);
    emitUpdate(m_tasks->setTransferring(guid, true));
}

void CMainController::onUploadFinish(const QString &guid, bool ok, const QString &url)
{
    CTaskItem *item = m_tasks->findByGuid(guid);
    // Only tasks that came through an exchange are finished here.
    if (!item || item->exchangeId.isEmpty())
        return;
    // Retries like downloads, up to retryLimit after transferRetryDelayMs, and only while an
    // upload url is set.
    if (!ok && item->retries < m_config.retryLimit && !m_config.uploadUrl.isEmpty()) {
        m_tasks->countRetry(guid);
        qDebug() << "onUploadFinish retry to uploadFile";
        QTimer::singleShot(m_config.transferRetryDelayMs, this, [this, guid] { uploadFile(guid); });
        return;
    }
    item->receiving = false;
    if (!ok) {
        emitUpdate(m_tasks->setStatus(guid, CTaskItem::AnsweredByPeer, 500));
        emit uploadFinish(guid, false, url);
        return;
    }
    // The url is stored and the task waits as NotOffered until the relay can carry the offer;
    // onRegistered sends waiting offers after a successful registration.
    emitUpdate(m_tasks->markOffered(guid, url, CTaskItem::NotOffered));
    if (m_relay->isConnected() && m_loggedIn)
        offerUploaded(item);
    else
        qDebug() << "onUploadFinish wait for registering to send";
    emit uploadFinish(guid, true, url);
}

void CMainController::offerUploaded(CTaskItem *item)
{
    QString guid = item->guid;
    // If the relay does not take the offer, the task keeps its status.
    if (!m_relay->sendFileOffer(item->peer, item->fileName, item->fileSize, item->fileDesc, item->url, &guid))
        return;
    emitUpdate(m_tasks->markOffered(guid, item->url, CTaskItem::OfferSent));
}

void CMainController::onSendAnswered(const QString &guid, int status)
{
    CTaskItem *item = m_tasks->findByGuid(guid);
    // Answers for received transfers, or for unknown guids, are ignored.
    if (!item || item->isReceive)
        return;
    emitUpdate(m_tasks->setStatus(guid, CTaskItem::AnsweredByPeer, status));
    emit fileSendReponse(guid, status);
}
