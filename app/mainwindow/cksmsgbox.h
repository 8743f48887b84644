#pragma once

#include <QDialog>

#include "ckswindowdrag.h"

class QLabel;
class QPushButton;
class QWidget;

// lumivue's own frameless message box, skinned and sized by the screen ratios.
class CKSMsgBox : public QDialog
{
    Q_OBJECT

public:
    enum ButtonKind { ButtonOk = 1, ButtonOkCancel = 2, ButtonYesNo = 4, ButtonYesNoCancel = 8 };
    enum IconKind { IconError = 1, IconQuestion = 2, IconWarning = 4, IconInfo = 8 };
    enum Result { ResultOk = 0, ResultYes = 0, ResultNo = 1, ResultCancel = 2, ResultClose = 3 };

    CKSMsgBox(QWidget *parent, ButtonKind buttons, IconKind icon);

    void setTitle(const QString &title);
    void setMessage(const QString &message);
    // Centres the box on the screen at its scaled size.
    void placeOnScreen(const QSize &screen);

    // "OK", "OKCANCEL", "YESNO", "YESNOCANCEL"; unknown texts mean OK.
    static ButtonKind buttonKind(const QString &type);
    // "INFO", "WARNING", "ERROR", "QUESTION"; unknown texts mean INFO.
    static IconKind iconKind(const QString &icon);

    QList<QPushButton *> buttons() const { return m_buttons; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *iconLabel() const { return m_icon; }
    // Whether a press at this position (box coordinates) starts dragging.
    bool isDragHandle(const QPoint &pos) const;

public slots:
    void OnButtonOK() { done(ResultOk); }
    void OnButtonYes() { done(ResultYes); }
    void OnButtonNo() { done(ResultNo); }
    void OnButtonCancel() { done(ResultCancel); }
    void OnButtonClose() { done(ResultClose); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildPanel(IconKind icon);
    void buildButtons(ButtonKind kind);
    QPushButton *addButton(const QString &id, const QString &text, int x, void (CKSMsgBox::*slot)());

    double m_w = 1;
    double m_h = 1;
    int m_fontSize = 16;
    QString m_family;
    QWidget *m_body = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_close = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    QList<QPushButton *> m_buttons;
    CKSWindowDrag m_drag{this};
};
