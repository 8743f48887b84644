/*
 * Exposes a file name and its text to QML. Reading "content" loads the file once. Setting
 * "fileName" forgets the old text, and clearContent makes the next read load the file again.
 */
#pragma once

#include <QFile>
#include <QObject>

// Reads a small text file for QML ("FileContentItem").
class FileContent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString content READ getContent NOTIFY contentChanged)
    Q_PROPERTY(QString fileName READ getFileName WRITE setFileName NOTIFY fileNameChanged)

public:
    explicit FileContent(QObject *parent = nullptr);

    Q_INVOKABLE QString getContent();
    Q_INVOKABLE QString getFileName() const { return m_fileName; }
    Q_INVOKABLE void setFileName(const QString &filename);
    Q_INVOKABLE void clearContent();

signals:
    void contentChanged();
    void fileNameChanged();

private:
    QString m_fileName;
    QString m_content;
    // Whether the current file has been read, even if that read failed or found nothing.
    bool m_read = false;
    QFile m_file;
};
