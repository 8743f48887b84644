#pragma once

#include <QDialog>

#include "ckswindowdrag.h"

class QLabel;

// The custom tooltip window: an image line, a main line and a second line.
// It hides itself when it loses activation; its top strip drags it, like the
// message box's title.
class CKSTooltip : public QDialog
{
    Q_OBJECT

public:
    explicit CKSTooltip(QWidget *parent = nullptr);

    void showAt(const QPoint &pos, const QString &mainText, const QString &additionText, const QString &imgPath);

    QString getMainText() const;
    QString getAdditionText() const;
    QString getImageText() const;
    // The labels, for their look (fonts, styles).
    QList<class QLabel *> labels() const { return {m_image, m_main, m_addition}; }
    // Whether a press at this position (tooltip coordinates) starts dragging.
    bool isDragHandle(const QPoint &pos) const;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_image = nullptr;
    QLabel *m_main = nullptr;
    QLabel *m_addition = nullptr;
    double m_w = 1;
    double m_h = 1;
    CKSWindowDrag m_drag{this};
};
