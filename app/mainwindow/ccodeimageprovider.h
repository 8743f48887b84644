#pragma once

#include <QQuickImageProvider>

class ICodeImageSource;

// The "CodeImg" image provider: "image://CodeImg/base64?data=<Base64 PNG>",
// "…/rawreadpreview", "…/rawreadhistogram?…"; anything else is the current picture.
class CCodeImageProvider : public QQuickImageProvider
{
public:
    static const char *const kName;
    static const char *const kUrlPrefix;

    CCodeImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The process-wide source (the main window); null until it exists.
    static void setSource(ICodeImageSource *source);
    static QImage imageForId(const QString &id);
    // A "CodeImg" address or a file path ("file:///" removed), the file read
    // with its EXIF orientation applied.
    static QImage imageForSource(const QString &source);

private:
    static ICodeImageSource *s_source;
};
