/*
 * Builds the multipart/form-data bodies for the image functions from plain arguments. Each public
 * method makes a new form and appends its parts in a fixed order through the add helpers, then
 * returns it without sending anything. Text parts go through CFormPart::text. File parts are built
 * here, and each file is opened as a child of the form, so deleting the form closes and frees it.
 * The caller takes ownership of the returned form.
 */
#include "cfixedforms.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QLocale>
#include <QNetworkRequest>

#include "cformpart.h"

namespace {

void addText(QHttpMultiPart *form, const QString &name, const QString &value)
{
    // The value is encoded as Latin-1, not UTF-8, so text outside Latin-1 cannot travel unchanged
    // in these forms.
    form->append(CFormPart::text(name, value.toLatin1()));
}

void addNumber(QHttpMultiPart *form, const QString &name, int value)
{
    addText(form, name, QString::number(value));
}

// An empty path gives the part with an empty file name and no body.
void addFile(QHttpMultiPart *form, const QString &name, const QString &path)
{
    QHttpPart part;
    // Only the file's own name goes in filename: "/tmp/a/face.png" gives "face.png", and the
    // folder is never sent.
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                       .arg(name, path.isEmpty() ? QString() : QFileInfo(path).fileName()));
    if (!path.isEmpty()) {
        // Because the file is the form's child, it lives exactly as long as the form, and the form
        // in turn is handed to a reply by the caller.
        auto *file = new QFile(path, form);
        file->open(QIODevice::ReadOnly);
        part.setBodyDevice(file);
    }
    form->append(part);
}

QHttpMultiPart *newForm()
{
    return new QHttpMultiPart(QHttpMultiPart::FormDataType);
}

} // namespace

QHttpMultiPart *CFixedForms::imageSize(int width, int height, int size, const QString &imagePath)
{
    QHttpMultiPart *form = newForm();
    addNumber(form, QStringLiteral("width"), width);
    addNumber(form, QStringLiteral("height"), height);
    addNumber(form, QStringLiteral("size"), size);
    addFile(form, QStringLiteral("image"), imagePath);
    return form;
}

QHttpMultiPart *CFixedForms::typedFile(const QString &filePath)
{
    QHttpMultiPart *form = newForm();
    addText(form, QStringLiteral("type"), QStringLiteral("1"));
    addFile(form, QStringLiteral("file"), filePath);
    return form;
}

QHttpMultiPart *CFixedForms::upscale(const QString &mode, int upscaleFactor, const QString &filePath)
{
    QHttpMultiPart *form = newForm();
    addText(form, QStringLiteral("mode"), mode);
    addNumber(form, QStringLiteral("upscaleFactor"), upscaleFactor);
    addText(form, QStringLiteral("type"), QStringLiteral("1"));
    addFile(form, QStringLiteral("file"), filePath);
    return form;
}

QHttpMultiPart *CFixedForms::stylize(const Stylize &in)
{
    QHttpMultiPart *form = newForm();
    addFile(form, QStringLiteral("image"), in.image);
    addNumber(form, QStringLiteral("width"), in.width);
    addNumber(form, QStringLiteral("height"), in.height);
    addNumber(form, QStringLiteral("style_channels"), in.styleChannels);
    addFile(form, QStringLiteral("style_image"), in.styleImage);
    addNumber(form, QStringLiteral("style_image_width"), in.styleImageWidth);
    addNumber(form, QStringLiteral("style_image_height"), in.styleImageHeight);
    // Ratios go out as shortest round-trip text, so 0.5 gives "0.5" and 1 gives "1", never a
    // padded form such as "1.000000".
    addText(form, QStringLiteral("style_ratio"), shortestDecimal(in.styleRatio));
    addText(form, QStringLiteral("color_ratio"), shortestDecimal(in.colorRatio));
    addText(form, QStringLiteral("image_styled_type"), in.styledType);
    return form;
}

QString CFixedForms::shortestDecimal(double value)
{
    // 'g' with FloatingPointShortest picks the fewest digits that parse back to exactly the same
    // double.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
