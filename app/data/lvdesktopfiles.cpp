// Writes the desktop entry, the AppStream metainfo and the theme icons from
// the program's own extension list and logo, so that what the desktop offers
// to open with the viewer never drifts from what it opens.
//   lvdesktopfiles SOURCE_DIR OUT_DIR VERSION DATE
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

#include "loading/cfilekinds.h"

namespace {

// Every type the shared MIME database names for an extension the viewer opens.
QStringList mimeTypes()
{
    // The extensions come as space-separated patterns. Stars and dots are stripped, and the
    // database is asked about a dummy name, so "*.jpg" becomes "jpg" and then "x.jpg".
    const QMimeDatabase db;
    QStringList types;
    for (QString entry : CFileKinds::openableExtensions().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        entry.remove(QLatin1Char('*')).remove(QLatin1Char('.'));
        for (const QMimeType &type : db.mimeTypesForFileName(QStringLiteral("x.") + entry))
            types.append(type.name());
    }
    // Several extensions can share a type. Deduplicating and sorting keeps the generated files the
    // same from run to run.
    types.removeDuplicates();
    types.sort();
    return types;
}

using Replacements = QList<QPair<QString, QString>>;

bool writeFrom(const QString &templatePath, const QString &outPath, const Replacements &replacements)
{
    QFile in(templatePath);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(in.readAll());
    for (const auto &replacement : replacements)
        text.replace(replacement.first, replacement.second);
    QFile out(outPath);
    // Comparing the written byte count with the full size catches a short write as a failure.
    return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) == text.toUtf8().size();
}

bool writeIcons(const QString &logo, const QString &outDir)
{
    QSvgRenderer renderer(logo);
    if (!renderer.isValid())
        return false;
    // render() scales the SVG to the whole image, so each square size gets the full logo.
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString dir = QStringLiteral("%1/icons/%2x%2").arg(outDir).arg(side);
        QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared to transparent before painting.
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        renderer.render(&painter);
        // The painter must end before save so the image is no longer being painted on.
        painter.end();
        if (!QDir().mkpath(dir) || !icon.save(dir + QStringLiteral("/lumivue.png")))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the tool run with no display. A value already set by the caller
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object is created before the argument check because painting needs one.
    QGuiApplication app(argc, argv);
    // Wrong usage exits with 2, and a failed read or write exits with 1.
    if (argc != 5) {
        fprintf(stderr, "usage: lvdesktopfiles SOURCE_DIR OUT_DIR VERSION DATE\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QStringList types = mimeTypes();
    QString mediaTypes;
    for (const QString &type : types)
        mediaTypes += QStringLiteral("    <mediatype>%1</mediatype>\n").arg(type);
    // The last line's newline is dropped, so the template's own line break follows the
    // placeholder.
    mediaTypes.chop(1);
    // The && chain stops at the first step that fails. The desktop entry's list is ';'-separated
    // and ends with ';'.
    const bool written = QDir().mkpath(out)
        && writeFrom(source + QStringLiteral("/lumivue.desktop.in"), out + QStringLiteral("/lumivue.desktop"),
                     {{QStringLiteral("@MIME_TYPES@"), types.join(QLatin1Char(';')) + QLatin1Char(';')}})
        && writeFrom(source + QStringLiteral("/org.lumivue.viewer.metainfo.xml.in"),
                     out + QStringLiteral("/org.lumivue.viewer.metainfo.xml"),
                     {{QStringLiteral("@MEDIA_TYPES@"), mediaTypes},
                      {QStringLiteral("@VERSION@"), QString::fromLocal8Bit(argv[3])},
                      {QStringLiteral("@DATE@"), QString::fromLocal8Bit(argv[4])}})
        && writeIcons(source + QStringLiteral("/images/logo.svg"), out);
    if (!written) {
        fprintf(stderr, "lvdesktopfiles: cannot read the templates in %s or write into %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
