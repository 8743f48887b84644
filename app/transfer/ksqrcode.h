#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

// Draws the pairing text as a QR code the phone application scans: level
// HIGH, versions 5 to 20, mask 2, 8 × 8 grey pixels per module and no quiet
// zone (the panel's white square is the margin). A text that does not fit a
// version-20 symbol shows nothing. Being a Qt Quick item it is a QML parser
// status already. Main thread only.
class KsQrcode : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString qrcode READ qrcode WRITE setQrcode NOTIFY qrcodeChanged)

public:
    static const int kPixelsPerModule = 8;

    explicit KsQrcode(QQuickItem *parent = nullptr);

    QString qrcode() const { return m_qrcode; }
    void setQrcode(const QString &text);
    const QImage &image() const { return m_image; }

    // The symbol for text as the item draws it; a null image when text is empty or too long.
    static QImage render(const QString &text);

    void paint(QPainter *painter) override;
    void componentComplete() override;

public slots:
    void invalidate();

signals:
    void qrcodeChanged();

private:
    QString m_qrcode;
    QImage m_image;
};
