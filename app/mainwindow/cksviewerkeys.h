#pragma once

#include <QMap>
#include <QString>
#include <QVariantList>
#include <QVector>

// The keys of the viewer: key sequence (portable text) to command name, with
// the defaults people expect from a photo viewer. The shortcut file may bind
// more keys: <shortcut keys="F12" command="fullScreen"/> gives a command
// another key, <shortcut keys="Ctrl+B" action="Config::changeBgColorMode"/>
// binds one of the viewer's configuration actions.
class CKSViewerKeys
{
public:
    struct Binding
    {
        QString keys;
        QString command;
        const char *text; // untranslated help text
    };

    CKSViewerKeys();

    static const QVector<Binding> &defaults();
    // Adds the file's bindings; a key bound there replaces its default. Action
    // bindings go to the viewer's key table. False when the file is not readable XML.
    bool loadShortcutFile(const QString &path);

    // The command of a key press, or empty.
    QString commandFor(int key, int modifiers) const;
    // {keys, text} per binding, in the order of the help page.
    QVariantList helpRows() const;
    static QString keyText(int key, int modifiers);

private:
    QVector<Binding> m_bindings;
    QMap<QString, QString> m_actions; // keys -> configuration action, for the help page
};
