#include "csystemmessagebox.h"

#include <QMessageBox>

void CSystemMessageBox::information(const QString &title, const QString &text)
{
    // Blocks until the user closes the box.
    QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
}
