/*
 * Builds a frameless, skinned message box whose sizes, fonts and skin come from the application
 * settings. The constructor reads the scale ratios and font, then buildPanel creates the body,
 * title strip, close button, optional icon and message label, and buildButtons adds the buttons
 * for the chosen kind. Each button, the close button and Escape end the dialog through done() with
 * a Result code. Mouse presses, moves and releases are passed to m_drag, which moves the window
 * only after a left press inside the strip that isDragHandle accepts. Callers set the title and
 * message and place the box once it is built.
 */
#include "cksmsgbox.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "shell/cksappsetting.h"
#include "shell/ckstranslator.h"

namespace {
// Shared button style: %1 is the scaled font size in pixels and %2 the font family, both filled in
// by addButton.
const char kButtonStyle[] =
    "QPushButton{background-color:#797979;border-radius: 6px;color:white;font-size:%1px;font: bold;"
    "font-family:%2;} QPushButton:hover{background-color:#515151;}";

// Maps an icon kind to its file in the skin's dialog folder; IconInfo, and any value the switch
// does not list, gets info.svg.
QString iconFile(CKSMsgBox::IconKind kind)
{
    switch (kind) {
    case CKSMsgBox::IconWarning:
        return "alert.svg";
    case CKSMsgBox::IconQuestion:
        return "question.svg";
    case CKSMsgBox::IconError:
        return "error.svg";
    case CKSMsgBox::IconInfo:
        break;
    }
    return "info.svg";
}
} // namespace

CKSMsgBox::CKSMsgBox(QWidget *parent, ButtonKind buttons, IconKind icon)
    : QDialog(parent)
{
    CKSAppSetting *setting = CKSAppSetting::instance();
    m_w = setting->getObjectWidthRatio();
    m_h = setting->getObjectHeightRatio();
    // The 16 px base font is scaled and truncated, so a font ratio of 1.25 gives 20 px.
    m_fontSize = int(16 * setting->getFontSizeRatio());
    m_family = setting->getFontFamily();
    // Without the system frame, the title strip and close button are drawn by the panel, and the
    // translucent background lets the rounded corners and shadow show.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Dialog);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_AlwaysStackOnTop);
    // The panel must exist before the buttons, because addButton places each button on m_body.
    buildPanel(icon);
    buildButtons(buttons);
}

void CKSMsgBox::buildPanel(IconKind icon)
{
    const QString skin = CKSAppSetting::instance()->getSkinPath(false);
    m_body = new QWidget(this);
    // The body is 560 by 280 at ratio 1; with width and height ratios of 1.5 and 1.25 it becomes
    // 840 by 350.
    m_body->setGeometry(0, 0, int(560 * m_w), int(280 * m_h));
    m_body->setStyleSheet("QWidget{background-color:#cccccc;border-radius:6px;border-width:1px;border-color:#797979;}");
    auto *shadow = new QGraphicsDropShadowEffect(m_body);
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(8);
    shadow->setColor(QColor(0, 0, 0, 120));
    m_body->setGraphicsEffect(shadow);

    m_title = new QLabel(m_body);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    m_title->setGeometry(1, 1, int(560 * m_w) - 2, int(48 * m_h));
    m_title->setStyleSheet(QString("QLabel{background-color:#1b1b1b;color:white;border-top-left-radius:6px;"
                                   "border-top-right-radius:6px;padding-left:10px;font-size:%1px;font: bold;"
                                   "font-family:%2;}")
                               .arg(m_fontSize)
                               .arg(m_family));

    m_close = new QPushButton(m_body);
    // The close button is 24 by 24, and its right edge sits 12w+1 from the body's right edge. Its
    // top at 12h-1 centres it, give or take a pixel, in the 48h title strip.
    m_close->setGeometry(int(560 * m_w - 36 * m_w - 1), int(12 * m_h - 1), int(24 * m_w), int(24 * m_h));
    m_close->setStyleSheet(QString("QPushButton{background-color:#1b1b1b;border-image: url(%1/icon/close.svg);"
                                   "border-radius: 6px;}QPushButton:hover{background-color:#797979;}")
                               .arg(QDir::cleanPath(skin)));
    connect(m_close, &QPushButton::clicked, this, &CKSMsgBox::OnButtonClose);

    // If the icon file is missing, no icon label is made, m_icon stays null and iconLabel()
    // returns null.
    const QString iconPath = QDir::cleanPath(skin + "/dialog/" + iconFile(icon));
    const int iconSize = int(64 * m_w);
    const int messageTop = int(68 * m_h);
    // The message band runs from 68h down to 76h above the body's bottom; at ratio 1 that is
    // 280-68-76 = 136 px tall. The icon is centred in it at 68+(136-64)/2 = 104.
    const int messageHeight = m_body->height() - messageTop - int(76 * m_h);
    if (QFileInfo::exists(iconPath)) {
        m_icon = new QLabel(m_body);
        m_icon->setGeometry(int(20 * m_w), messageTop + (messageHeight - int(64 * m_h)) / 2, iconSize, int(64 * m_h));
        m_icon->setStyleSheet("QLabel{background:transparent;border:none;}");
        m_icon->setPixmap(QIcon(iconPath).pixmap(iconSize, int(64 * m_h)));
    }

    m_message = new QLabel(m_body);
    // The message starts right of the icon column at 100w and is 440w wide, which leaves a 20w
    // margin on the right.
    m_message->setGeometry(int(100 * m_w), messageTop, int(560 * m_w - 120 * m_w), messageHeight);
    m_message->setStyleSheet(QString("QLabel{background-color:#cccccc;color:black;padding-left:10px;"
                                     "font-size:%1px;font: bold;font-family:%2;}")
                                 .arg(m_fontSize)
                                 .arg(m_family));
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_message->setWordWrap(true);
    // Messages may carry the service's text: shown as it stands, never as markup or links.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

// The caption is looked up by id, with the given text as fallback. The button is 100w by 36h at y
// 230h, so it ends at 266h, inside the 280h body, and buttons are kept in m_buttons in the order
// they are made.
QPushButton *CKSMsgBox::addButton(const QString &id, const QString &text, int x, void (CKSMsgBox::*slot)())
{
    auto *button = new QPushButton(CKSTranslator::instance()->getString(id, text), m_body);
    button->setGeometry(x, int(230 * m_h), int(100 * m_w), int(36 * m_h));
    button->setStyleSheet(QString(kButtonStyle).arg(m_fontSize).arg(m_family));
    connect(button, &QPushButton::clicked, this, slot);
    m_buttons.append(button);
    return button;
}

void CKSMsgBox::buildButtons(ButtonKind kind)
{
    const int right = int(560 * m_w);
    // One step is a 100w button plus a 10w gap.
    const int step = int(110 * m_w);
    switch (kind) {
    case ButtonOk:
        // At ratio 1 the single button starts at x = 440/2 = 220.
        addButton("IDS_BTN_CONFIRM", "Confirm", int((560 * m_w - 120 * m_w) / 2), &CKSMsgBox::OnButtonOK);
        break;
    case ButtonOkCancel:
        // A box of this kind needs a way to say no besides the close button.
        addButton("IDS_BTN_CONFIRM", "Confirm", right - int(230 * m_w), &CKSMsgBox::OnButtonOK)->setDefault(true);
        // At ratio 1 Confirm starts at 330 and Cancel at 440, so Cancel ends 20 px from the right
        // edge.
        addButton("IDS_BTN_CANCEL", "Cancel", right - int(230 * m_w) + step, &CKSMsgBox::OnButtonCancel);
        break;
    case ButtonYesNo:
        addButton("IDS_BTN_YES", "Yes", right - int(230 * m_w), &CKSMsgBox::OnButtonYes)->setDefault(true);
        addButton("IDS_BTN_NO", "No", right - int(230 * m_w) + step, &CKSMsgBox::OnButtonNo);
        break;
    case ButtonYesNoCancel:
        // Three buttons at ratio 1 start at 220, 330 and 440, and the Cancel button stays in the
        // same place as in the two-button kinds.
        addButton("IDS_BTN_YES", "Yes", right - int(340 * m_w), &CKSMsgBox::OnButtonYes)->setDefault(true);
        addButton("IDS_BTN_NO", "No", right - int(230 * m_w), &CKSMsgBox::OnButtonNo);
        addButton("IDS_BTN_CANCEL", "Cancel", right - int(230 * m_w) + step, &CKSMsgBox::OnButtonCancel);
        break;
    }
}

void CKSMsgBox::setTitle(const QString &title)
{
    m_title->setText(title);
}

void CKSMsgBox::setMessage(const QString &message)
{
    m_message->setText(message);
}

void CKSMsgBox::placeOnScreen(const QSize &screen)
{
    // The placed height is 290h, 10h more than the body. At ratio 1 on a 1920x1080 screen the box
    // goes to (680, 395).
    const QSize box(int(560 * m_w), int(290 * m_h));
    setGeometry((screen.width() - box.width()) / 2, (screen.height() - box.height()) / 2, box.width(), box.height());
}

CKSMsgBox::ButtonKind CKSMsgBox::buttonKind(const QString &type)
{
    // Matching is exact and case-sensitive, so "okcancel" gives ButtonOk.
    if (type == "OKCANCEL")
        return ButtonOkCancel;
    if (type == "YESNO")
        return ButtonYesNo;
    if (type == "YESNOCANCEL")
        return ButtonYesNoCancel;
    return ButtonOk;
}

CKSMsgBox::IconKind CKSMsgBox::iconKind(const QString &icon)
{
    // Matching is exact and case-sensitive; anything else, "INFO" included, gives IconInfo.
    if (icon == "WARNING")
        return IconWarning;
    if (icon == "ERROR")
        return IconError;
    if (icon == "QUESTION")
        return IconQuestion;
    return IconInfo;
}

bool CKSMsgBox::isDragHandle(const QPoint &pos) const
{
    // The handle is the top strip, up to 560w wide and 58h tall, which covers the 48h title and
    // 10h below it; the edges at x or y equal to 0 do not count.
    return pos.x() > 0 && pos.y() > 0 && pos.x() <= int(560 * m_w) && pos.y() <= int(58 * m_h);
}

void CKSMsgBox::keyPressEvent(QKeyEvent *event)
{
    // Escape gives ResultCancel for every button kind, the single-button box included. ResultOk
    // and ResultYes are both 0, so callers cannot tell them apart by the result.
    if (event->key() == Qt::Key_Escape) {
        OnButtonCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CKSMsgBox::mousePressEvent(QMouseEvent *event)
{
    // Only a left press on the handle starts a drag; the event still goes to QDialog afterwards.
    m_drag.press(event, isDragHandle(event->pos()));
    QDialog::mousePressEvent(event);
}

void CKSMsgBox::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(event);
    QDialog::mouseMoveEvent(event);
}

void CKSMsgBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Any button's release ends the drag.
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}
