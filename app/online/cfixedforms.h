#pragma once

#include <QString>

class QHttpMultiPart;

// The service's fixed multipart forms of the image functions: parts in the
// order the service expects, texts in Latin-1, integers in decimal. Each form
// owns its files; the caller hands it to CHttpItem::postMultiPart. A file that
// cannot be read goes as an empty part: the service answers for it.
class CFixedForms
{
public:
    struct Stylize
    {
        QString image;
        int width = 0;
        int height = 0;
        int styleChannels = 0;
        QString styleImage; // empty: the service's own look named by styledType
        int styleImageWidth = 0;
        int styleImageHeight = 0;
        double styleRatio = 1;
        double colorRatio = 1;
        QString styledType;
    };

    // "width", "height", "size"; file part "image".
    static QHttpMultiPart *imageSize(int width, int height, int size, const QString &imagePath);
    // "type" = "1"; file part "file".
    static QHttpMultiPart *typedFile(const QString &filePath);
    // "mode", "upscaleFactor", "type" = "1"; file part "file".
    static QHttpMultiPart *upscale(const QString &mode, int upscaleFactor, const QString &filePath);
    static QHttpMultiPart *stylize(const Stylize &form);

    // The shortest decimal text that reads back as the same number.
    static QString shortestDecimal(double value);
};
