#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// The folder dialog of the local pictures page: the highlighted folder is
// listed while the dialog is open; cancelling lists the start folder again.
class CFolderTree : public QObject
{
    Q_OBJECT

public:
    explicit CFolderTree(QWidget *parent);

    // Runs the modal dialog starting in startFolder.
    void exec(const QString &startFolder);
    void close();
    bool isOpen() const { return m_dialog; }
    QFileDialog *dialog() const { return m_dialog; }

    // What to list when the dialog ends: the chosen folder, or the start folder
    // again when the dialog was cancelled after browsing; "" for nothing.
    static QString folderAfterDialog(const QString &chosen, const QString &startFolder, const QString &current);

signals:
    void folderHighlighted(QString folder);
    void folderChosen(QString folder);

private:
    QWidget *m_parent;
    QPointer<QFileDialog> m_dialog;
};
