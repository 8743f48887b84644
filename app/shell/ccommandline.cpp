/*
 * Reads the program's own options and produces the --info report without a display. parse sorts
 * the arguments into a mode and a file list. The caller then prints helpText or versionText,
 * passes the files to printInfo, or opens them in the viewer. printInfo reads only image headers
 * through QImageReader and formats them with the viewer's info text.
 */
#include "ccommandline.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTextStream>

#include "platform/cprograminfo.h"
#include "viewer/exifreader.h"
#include "viewer/imageinfo.h"

CCommandLine CCommandLine::parse(const QStringList &arguments)
{
    CCommandLine line;
    bool options = true;
    bool help = false;
    bool version = false;
    bool info = false;
    for (const QString &argument : arguments) {
        // After "--" every argument is a file, even "--help". Before it, any text that is not one
        // of the three flags is also a file, including an unknown "-x".
        if (options && argument == QLatin1String("--")) {
            options = false;
        } else if (options && argument == QLatin1String("--help")) {
            help = true;
        } else if (options && argument == QLatin1String("--version")) {
            version = true;
        } else if (options && argument == QLatin1String("--info")) {
            info = true;
        } else {
            line.m_files.append(argument);
        }
    }
    // When several flags are given, help wins over version, and version over info. Example:
    // "--info a.jpg -- --help" gives Info with the files "a.jpg" and "--help".
    if (help)
        line.m_mode = Help;
    else if (version)
        line.m_mode = Version;
    else if (info)
        line.m_mode = Info;
    return line;
}

QString CCommandLine::helpText()
{
    return QStringLiteral("Usage: lumivue [FILE]...\n"
                          "       lumivue --info FILE...\n"
                          "View pictures. With several files, each is opened in turn and the last stays shown.\n"
                          "\n"
                          "  --help        show this help and exit\n"
                          "  --version     show the version and exit\n"
                          "  --info FILE…  print each file's information (size, format, EXIF) and exit;\n"
                          "                needs no display; exits with 1 when a file cannot be read\n"
                          "  --            every argument after it is a file name\n");
}

QString CCommandLine::versionText()
{
    return QStringLiteral("lumivue %1\n").arg(CProgramInfo::version());
}

namespace {
// The text the viewer shows, one line per item: only the header is read, never the pixels.
QString describe(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        return QString();
    // With auto-transform on, the reader still reports the stored size, so a picture turned by a
    // quarter has its width and height swapped to give the size as shown.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    ExifReader exif;
    const QString text =
        ImageInfo::infoText(path, size, QString::fromLatin1(reader.format()), reader.imageCount(), exif);
    // The info text separates items with "<br>" for the viewer; here each item becomes a line.
    return text.split(QStringLiteral("<br>")).join(QLatin1Char('\n'));
}
} // namespace

int CCommandLine::printInfo(const QStringList &files, QTextStream &out, QTextStream &err)
{
    if (files.isEmpty()) {
        err << "lumivue: --info needs at least one file\n";
        return 2;
    }
    int result = 0;
    bool first = true;
    for (const QString &file : files) {
        // A folder or a missing path counts as unreadable without being opened. A file that cannot
        // be read sets the result to 1, but the remaining files are still described.
        const QString text = QFileInfo(file).isFile() ? describe(file) : QString();
        if (text.isEmpty()) {
            err << "lumivue: cannot read " << file << '\n';
            result = 1;
            continue;
        }
        // A blank line goes only between reports that were written, so failures leave no empty
        // blocks.
        if (!first)
            out << '\n';
        out << text << '\n';
        first = false;
    }
    // Both streams are flushed so all text is out before the exit code is returned.
    out.flush();
    err.flush();
    return result;
}
