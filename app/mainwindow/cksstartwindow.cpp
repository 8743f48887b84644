/*
 * Shows one picture, scaled down to fit a label that fills the window. processArgument loads each
 * supported argument in turn and replaces the previous one, so the last stays shown; a second
 * start hands its files to onFilesHandedOver, which also brings the window forward. The full-size
 * image is kept in m_image, and resizeEvent rescales from it, so repeated resizes do not degrade
 * the picture.
 */
#include "cksstartwindow.h"

#include "loading/cfilekinds.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

CKSStartWindow::CKSStartWindow(QWidget *parent)
    : QWidget(parent)
    , m_picture(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture);
    m_picture->setAlignment(Qt::AlignCenter);
    // A 1x1 minimum lets the window shrink below the pixmap's own size.
    m_picture->setMinimumSize(1, 1);
    setStyleSheet("background-color: #1B1B1B; color: #A0A0A0;");
    setWindowTitle(QApplication::applicationName());
}

void CKSStartWindow::processArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        qDebug().noquote() << "processArgument strArgument:" << argument;
        // File names are case-sensitive here: the path is used as given.
        if (!CFileKinds::supportFileFormat(argument))
            continue;
        m_currentFile = argument;
        QImageReader reader(argument);
        // Auto-transform applies the orientation stored in the file, so turned photos show
        // upright.
        reader.setAutoTransform(true);
        // A failed read leaves a null image, and showPicture then shows the file name as text
        // instead.
        m_image = reader.read();
        setWindowTitle(QFileInfo(argument).fileName() + " - " + QApplication::applicationName());
        showPicture();
    }
}

void CKSStartWindow::onFilesHandedOver(const QStringList &names)
{
    // An empty hand-over neither loads anything nor raises the window.
    if (names.isEmpty())
        return;
    processArgument(names);
    // The minimized flag is cleared and the active flag added, so a minimized window comes back
    // before it is raised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void CKSStartWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showPicture();
}

void CKSStartWindow::showPicture()
{
    if (m_image.isNull()) {
        m_picture->setText(m_currentFile.isEmpty() ? QString() : QFileInfo(m_currentFile).fileName());
        return;
    }
    const QSize room = m_picture->size();
    // Pictures are only scaled down, never up. A 4000x3000 picture in an 800x800 label becomes
    // 800x600; smaller pictures keep their own size.
    const QImage fitted = m_image.width() > room.width() || m_image.height() > room.height()
        ? m_image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : m_image;
    m_picture->setPixmap(QPixmap::fromImage(fitted));
}
