/*
 * Runs a modal dialog that shows only folders. It reports each highlighted folder while the dialog
 * is open, then the chosen folder, or an empty string on cancel, when it ends.
 */
#include "cfoldertree.h"

#include <QFileDialog>

#include "shell/ckstranslator.h"

CFolderTree::CFolderTree(QWidget *parent)
    : QObject(parent)
    , m_parent(parent)
{
}

QString CFolderTree::folderAfterDialog(const QString &chosen, const QString &startFolder, const QString &current)
{
    if (!chosen.isEmpty())
        return chosen != current ? chosen : QString();
    return startFolder != current ? startFolder : QString();
}

void CFolderTree::exec(const QString &startFolder)
{
    // Only one dialog runs at a time. m_dialog points at the stack dialog only during exec, and
    // close rejects through it.
    if (m_dialog)
        return;
    QFileDialog dialog(m_parent, CKSTranslator::instance()->getString("IDS_EDIT_BROWSE", "Browse"), startFolder);
    m_dialog = &dialog;
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setSupportedSchemes({"file"});
    connect(&dialog, &QFileDialog::currentChanged, this, [this](const QString &path) {
        if (QFileInfo(path).isDir())
            emit folderHighlighted(path);
    });
    QString chosen;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedUrls().isEmpty()) {
        const QUrl url = dialog.selectedUrls().first();
        chosen = url.isLocalFile() ? url.toLocalFile() : url.toString();
    }
    m_dialog = nullptr;
    emit folderChosen(chosen);
}

void CFolderTree::close()
{
    if (m_dialog)
        m_dialog->reject();
}
