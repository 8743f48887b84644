/*
 * Builds a frameless tool window holding a rounded panel with three stacked labels for an image
 * line, a main line and a second line. showAt fills the labels and shows the window at a screen
 * position. The window hides as soon as it loses activation. Mouse events go to m_drag, and a drag
 * starts only from a left press that isDragHandle accepts.
 */
#include "ckstooltip.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "shell/cksappsetting.h"

CKSTooltip::CKSTooltip(QWidget *parent)
    : QDialog(parent)
{
    CKSAppSetting *setting = CKSAppSetting::instance();
    m_w = setting->getObjectWidthRatio();
    m_h = setting->getObjectHeightRatio();
    const double w = m_w;
    const double h = m_h;
    const QString family = setting->getFontFamily();
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    auto *panel = new QWidget(this);
    // The panel is inset by 9w and 9h and is 240w+2 by 180h+2 in size.
    panel->setGeometry(int(9 * w), int(9 * h), int(240 * w) + 2, int(180 * h) + 2);
    panel->setStyleSheet("QWidget{background-color:#cccccc;border-radius:3px;border-width:1px;border-color:#797979;}");
    // The window extends 9w and 9h past the panel's far edges, so the margin is the same on all
    // sides. At ratio 1, right() is 9+242-1 = 250 and bottom() is 190, which gives a 259x199
    // window.
    resize(panel->geometry().right() + int(9 * w), panel->geometry().bottom() + int(9 * h));

    // The main and image lines use the scaled size for 16, and the second line uses the scaled
    // size for 12.
    const int mainSize = setting->getFontSize(16);
    m_image = new QLabel(panel);
    m_image->setStyleSheet(QString("QLabel{background-color:#ffffff;color:black;border-top-left-radius:3px;"
                                   "border-top-right-radius:3px;height:120px;font-size:%1px;font: bold;"
                                   "font-family:%2;}")
                               .arg(mainSize)
                               .arg(family));
    m_image->setAlignment(Qt::AlignCenter);
    m_main = new QLabel(panel);
    m_main->setStyleSheet(QString("QLabel{background-color:#cccccc;color:black;font-size:%1px;font: bold;"
                                  "font-family:%2;}")
                              .arg(mainSize)
                              .arg(family));
    m_addition = new QLabel(panel);
    m_addition->setStyleSheet(QString("QLabel{background-color:#cccccc;color:#797979;font-size:%1px;font: bold;"
                                      "font-family:%2;}")
                                  .arg(setting->getFontSize(12))
                                  .arg(family));

    auto *layout = new QVBoxLayout(panel);
    // Stretch 3 for the image line and 0 for the others gives it the spare height.
    layout->addWidget(m_image, 3);
    layout->addWidget(m_main);
    layout->addWidget(m_addition);
}

void CKSTooltip::showAt(const QPoint &pos, const QString &mainText, const QString &additionText, const QString &imgPath)
{
    m_main->setText(mainText);
    m_addition->setText(additionText);
    // The image path is set as label text. With AutoText, Qt shows it as rich text when it looks
    // like markup and as plain text otherwise.
    m_image->setTextFormat(Qt::AutoText);
    m_image->setText(imgPath);
    show();
    // For a top-level window, pos is in screen coordinates.
    move(pos);
}

QString CKSTooltip::getMainText() const
{
    return m_main->text();
}

QString CKSTooltip::getAdditionText() const
{
    return m_addition->text();
}

QString CKSTooltip::getImageText() const
{
    return m_image->text();
}

bool CKSTooltip::event(QEvent *event)
{
    // Losing activation hides the tooltip; the event still goes on to QDialog.
    if (event->type() == QEvent::WindowDeactivate)
        hide();
    return QDialog::event(event);
}

bool CKSTooltip::isDragHandle(const QPoint &pos) const
{
    // The handle is the top 58h rows; its 560w width limit is wider than the tooltip itself.
    return pos.x() > 0 && pos.y() > 0 && pos.x() <= int(560 * m_w) && pos.y() <= int(58 * m_h);
}

// The labels take no mouse presses of their own, so the window gets them.
void CKSTooltip::mousePressEvent(QMouseEvent *event)
{
    // Only a left press on the handle starts a drag.
    m_drag.press(event, isDragHandle(event->pos()));
    QDialog::mousePressEvent(event);
}

void CKSTooltip::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(event);
    QDialog::mouseMoveEvent(event);
}

void CKSTooltip::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    // Any button's release ends the drag.
    QDialog::mouseReleaseEvent(event);
}
