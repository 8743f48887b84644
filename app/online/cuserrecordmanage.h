#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <QVariantMap>
#include <QWaitCondition>

// Keeps the user's operation record (which panel and tool was used last) in a
// zlib-compressed JSON file of the application data. The owner changes the
// record and its change counter under recordMutex and calls wake(); this
// thread then copies the record under that mutex and writes the file
// (through QSaveFile, so a cut write leaves the old one). m_waitMutex guards
// the running flag and the wake-up.
class CUserRecordManage : public QThread
{
    Q_OBJECT
public:
    CUserRecordManage(const QString &appDataPath, QMutex *recordMutex, const QVariantMap *record, int *changes,
                      QObject *parent = nullptr);
    // Clears the running flag, wakes the thread and waits for it (a pending
    // change is written first).
    ~CUserRecordManage() override;

    // appDataPath + "user_record/" + the MD5 of that folder's path + ".ur".
    static QString recordFile(const QString &appDataPath);
    // The record in file; empty when the file is missing, damaged or too big.
    static QVariantMap load(const QString &file);
    static bool save(const QString &file, const QVariantMap &record);

    void wake();

protected:
    void run() override;

private:
    void saveChanges();

    const QString m_file;
    QMutex *m_recordMutex;
    const QVariantMap *m_record;
    int *m_changes;
    QMutex m_waitMutex;
    QWaitCondition m_wake;
    bool m_running = true;
    bool m_woken = false;
};
