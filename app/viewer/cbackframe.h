#pragma once

#include <QFrame>
#include <QRect>

// The outline the main window draws over the desktop while the user resizes it.
class CBackFrame : public QFrame
{
    Q_OBJECT

public:
    explicit CBackFrame(QWidget *parent = nullptr);

    QRect getRect() const { return m_rect; }
    void setRect(const QRect &rect);
    // Covers the whole desktop and shows the outline of the whole desktop.
    void showForResize();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect m_rect;
};
