#pragma once

#include <QDialog>

class QLabel;

// The custom tooltip window: an image line, a main line and a second line.
// It hides itself when it loses activation.
class CKSTooltip : public QDialog
{
    Q_OBJECT

public:
    explicit CKSTooltip(QWidget *parent = nullptr);

    void showAt(const QPoint &pos, const QString &mainText, const QString &additionText, const QString &imgPath);

    QString getMainText() const;
    QString getAdditionText() const;
    QString getImageText() const;

protected:
    bool event(QEvent *event) override;

private:
    QLabel *m_image = nullptr;
    QLabel *m_main = nullptr;
    QLabel *m_addition = nullptr;
};
