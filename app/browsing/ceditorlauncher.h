#pragma once

#include <QString>
#include <QtGlobal>

// Hands a picture to the sibling editor zephrola: starts it with the picture,
// or passes the picture to the running editor's window.
class CEditorLauncher
{
public:
    enum Result { NotInstalled, Started, HandedOver, Failed };

    static const char *const kEditorWindowTitle;
    // Where the editor's installer records its folder ("InstallDir").
    static const char *const kInstallKey;

    // The editor program, or "" when the editor is not installed.
    static QString editorPath();
    // A running editor that does not take the picture is given it on a new
    // start; Failed when the editor cannot be started at all.
    Result open(const QString &picturePath);

private:
    bool start(const QString &editor, const QString &picturePath);

    qint64 m_startedPid = 0;
    qint64 m_deadPid = 0;
    bool m_started = false;
};
