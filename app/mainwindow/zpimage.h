#pragma once

#include <QImage>
#include <QQuickPaintedItem>

// A painted QML item showing one picture scaled into its bounds: kept in
// proportion and centred (fillMode 1) or stretched (any other fillMode).
class ZpImage : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString imgSrc READ getSource WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString source READ getSource WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int fillMode READ getFillMode WRITE setFillMode NOTIFY fillModeChanged)

public:
    explicit ZpImage(QQuickItem *parent = nullptr);

    QString getSource() const { return m_source; }
    void setSource(const QString &source);
    int getFillMode() const { return m_fillMode; }
    void setFillMode(int mode);

    void paint(QPainter *painter) override;
    // Where the picture lands inside the bounds.
    QRectF drawingRect(const QSizeF &bounds) const;

signals:
    void sourceChanged();
    void fillModeChanged();

private:
    QString m_source;
    QImage m_image;
    int m_fillMode = 0;
};
