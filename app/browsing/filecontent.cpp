/*
 * Lazily reads a whole text file into a string for QML and keeps it until another name is set or
 * the content is cleared.
 */
#include "filecontent.h"

#include <QDebug>
#include <QTextStream>

FileContent::FileContent(QObject *parent)
    : QObject(parent)
{
}

void FileContent::setFileName(const QString &filename)
{
    if (m_file.isOpen())
        m_file.close();
    m_fileName = filename;
    m_file.setFileName(filename);
    m_content.clear();
    m_read = false;
    emit fileNameChanged();
}

QString FileContent::getContent()
{
    if (!m_read) {
        // If the open fails, the content stays empty but m_read is still set. No retry happens
        // until setFileName or clearContent resets it.
        if (m_file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            m_content = QTextStream(&m_file).readAll();
            m_file.close();
        }
        m_read = true;
        if (m_content.isEmpty())
            qDebug().noquote() << "[Warning] FileContent: file " + m_fileName + "is empty";
    }
    return m_content;
}

void FileContent::clearContent()
{
    m_content.clear();
    m_read = false;
    emit contentChanged();
}
