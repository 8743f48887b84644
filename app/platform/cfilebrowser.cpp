/*
 * Shows a file in the desktop's file manager, preferring the freedesktop FileManager1 D-Bus call
 * that selects the item.
 */
#include "cfilebrowser.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool CFileBrowser::showInFolder(const QString &filePath)
{
    const QFileInfo info(filePath);
    // A missing file gives false without starting anything.
    if (!info.exists())
        return false;
    QDBusInterface manager("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", QDBusConnection::sessionBus());
    if (manager.isValid()) {
        const QDBusMessage reply = manager.call(
            "ShowItems", QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()}, QString());
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    // Fallback when no file manager answers: open the folder, with nothing selected.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}
