/*
 * A worker thread writes a shared record map to a compressed JSON file. It sleeps until woken and
 * saves only when the shared change counter is positive; load() and save() also work on their own.
 * The owner's mutex guards the record and counter, and the thread's own mutex guards the running
 * and wake flags.
 */
#include "cuserrecordmanage.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtEndian>

namespace {
// A record is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxFileBytes = 1024 * 1024;
// Upper bound on the uncompressed size that the file's first four bytes may claim before
// qUncompress is called.
constexpr quint32 kMaxRecordBytes = 4 * 1024 * 1024;
} // namespace

CUserRecordManage::CUserRecordManage(const QString &appDataPath, QMutex *recordMutex, const QVariantMap *record,
                                     int *changes, QObject *parent)
    : QThread(parent)
    , m_file(recordFile(appDataPath))
    , m_recordMutex(recordMutex)
    , m_record(record)
    , m_changes(changes)
{ }

CUserRecordManage::~CUserRecordManage()
{
    {
        QMutexLocker locker(&m_waitMutex);
        // Set under m_waitMutex, so run() cannot miss it between checking the flags and starting
        // to wait.
        m_running = false;
        m_wake.wakeAll();
    }
    wait();
    qDebug() << "user record thread ended";
}

QString CUserRecordManage::recordFile(const QString &appDataPath)
{
    const QString folder = appDataPath + QStringLiteral("user_record");
    // The MD5 of the folder path, taken as Latin-1, names the file inside that folder.
    const QByteArray hash = QCryptographicHash::hash(folder.toLatin1(), QCryptographicHash::Md5).toHex();
    return folder + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".ur");
}

QVariantMap CUserRecordManage::load(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxFileBytes)
        return {};
    const QByteArray packed = in.readAll();
    // qUncompress trusts the size in the first four bytes; a damaged file
    // must not make it reserve gigabytes.
    if (packed.size() < 4 || qFromBigEndian<quint32>(packed.constData()) > kMaxRecordBytes)
        return {};
    // A body that fails to uncompress or parse, or that is not a JSON object, yields an empty map.
    return QJsonDocument::fromJson(qUncompress(packed)).object().toVariantMap();
}

bool CUserRecordManage::save(const QString &file, const QVariantMap &record)
{
    QDir().mkpath(QFileInfo(file).path());
    QSaveFile out(file);
    const QByteArray packed = qCompress(QJsonDocument(QJsonObject::fromVariantMap(record)).toJson());
    return out.open(QIODevice::WriteOnly) && out.write(packed) == packed.size() && out.commit();
}

void CUserRecordManage::wake()
{
    QMutexLocker locker(&m_waitMutex);
    m_woken = true;
    m_wake.wakeAll();
}

void CUserRecordManage::run()
{
    bool running = true;
    while (running) {
        {
            QMutexLocker locker(&m_waitMutex);
            // The loop absorbs spurious wake-ups; several wake() calls before the thread gets here
            // collapse into one save.
            while (m_running && !m_woken)
                m_wake.wait(&m_waitMutex);
            running = m_running;
            m_woken = false;
        }
        // A change made just before the end is written too.
        saveChanges();
    }
}

void CUserRecordManage::saveChanges()
{
    QVariantMap record;
    {
        QMutexLocker locker(m_recordMutex);
        // With no change since the last save, nothing is written. The counter is reset under the
        // same lock as the copy, so a change made during the write is counted for the next round.
        if (*m_changes <= 0)
            return;
        record = *m_record;
        *m_changes = 0;
    }
    if (!save(m_file, record))
        qWarning() << "user record not saved to" << m_file;
}
