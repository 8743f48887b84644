/*
 * Builds the titles and Qt filter strings of the file dialogs from translated group names, picks a
 * start folder, and fixes up the chosen file name. Each filter group is a pattern: %1 receives a
 * translated name, and a leading ';;' separates the group from the one before it. Groups are
 * joined in order, and the first becomes the default.
 */
#include "cfiledialogs.h"

#include <QDir>
#include <QFileInfo>

#include "shell/ckstranslator.h"

namespace {
const char kJpeg[] = "%1(*.jpg *.jpeg *.jfif)";
const char kZephrolaDoc[] = ".zmd";
const char kZephrolaTemplate[] = ".zmt";
} // namespace

QString CFileDialogs::group(const char *key, const char *defaultName, const QString &pattern)
{
    // pattern must contain %1. For example, ';;%1(*.png)' with the translation 'PNG File' gives
    // ';;PNG File(*.png)'.
    return pattern.arg(CKSTranslator::instance()->getString(key, defaultName));
}

QString CFileDialogs::imageFiles(const QString &extensions)
{
    // The extensions are space-separated globs, and the result has no leading ';;', so it fits as
    // the first group.
    return group("IDS_IMAGE_FILE", "Image Files", "%1 (" + extensions + ")");
}

QString CFileDialogs::rawList()
{
    return QStringLiteral("*.TIF *.CRW *.NEF *.RAF *.ORF *.MRW *.DCR *.MOS *.RAW *.PEF *.SRF *.DNG *.X3F *.CR2 "
                          "*.ERF *.SR2 *.KDC *.MFW *.MEF *.ARW *.NRW *.RW2 *.RWL *.IIQ *.3FR *.FFF *.SRW *.GPR "
                          "*.DXO *.ARQ *.CR3");
}

CFileDialogs::Request CFileDialogs::forType(const QString &type)
{
    CKSTranslator *translator = CKSTranslator::instance();
    const QString open = translator->getString("IDS_FILE_OPEN", "Open");
    const QString save = translator->getString("IDS_FILE_SAVE", "Save");
    const QString json = group("IDS_JSON_FILE", "Json File", "%1(*.json)");
    // Each type picks a mode, a title and a filter; an unknown type falls back to a save dialog
    // with no filter.
    if (type == "puzzle")
        return {SaveFile, save,
                group("IDS_JPEG_FILE", "JPEG File", kJpeg) + group("IDS_PNG_FILE", "PNG File", ";;%1(*.png)")
                    + group("IDS_BMP_FILE", "BMP File", ";;%1(*.bmp)")};
    if (type == "water") {
        // The combined group comes first so that every readable kind is offered by default. The
        // two .arg calls insert the document and template extensions, which already start with a
        // dot, hence '*%1'.
        const QString all = imageFiles(QStringLiteral("*.jpg *.jpeg *.jfif *.bmp *.dib *.dds *.svg *.tga *.pcx *.tif "
                                                      "*.tiff *.psd *.gif *.png *%1 *.zpd *%2 *.zpt *.webp")
                                           .arg(kZephrolaDoc, kZephrolaTemplate));
        return {OpenFile, open,
                all + group("IDS_ZEPHROLA_FILE", "Zephrola File", QString(";;%1(*%2 *.zpd)").arg("%1", kZephrolaDoc))
                    + group("IDS_ZEPHROLA_TEMPLATE", "Zephrola Templete",
                            QString(";;%1(*%2 *.zpt)").arg("%1", kZephrolaTemplate))
                    + group("IDS_JPEG_FILE", "JPEG File", QString(";;") + kJpeg)
                    + group("IDS_PCX_FILE", "PCX File", ";;%1(*.pcx)") + group("IDS_PNG_FILE", "PNG File", ";;%1(*.png)")
                    + group("IDS_PSD_FILE", "PSD File", ";;%1(*.psd)") + group("IDS_DDS_FILE", "DDS File", ";;%1(*.dds)")
                    + group("IDS_BMP_FILE", "BMP File", ";;%1(*.bmp *.dib)")
                    + group("IDS_SVG_FILE", "SVG File", ";;%1(*.svg)") + group("IDS_TGA_FILE", "TGA File", ";;%1(*.tga)")
                    + group("IDS_TIFF_FILE", "TIFF File", ";;%1(*.tif *.tiff)")
                    + group("IDS_WEBP_FILE", "WEBP File", ";;%1(*.webp)")
                    + group("IDS_GIF_FILE", "GIF File", ";;%1(*.gif)")};
    }
    if (type == "batch_load_present")
        return {OpenFile, open, json};
    if (type == "batch_save_present")
        return {SaveFile, save, json};
    if (type == "music")
        return {OpenFile, open, group("IDS_MP3_FILE", "MP3 File", "%1(*.mp3)")};
    if (type == "more")
        return {ChooseFolder, save, QString()};
    return {SaveFile, save, QString()};
}

QString CFileDialogs::addPictureFilter()
{
    // rawList appears twice: inside the all-images group and again as its own RAW group further
    // down.
    return imageFiles("*.jpg *.jpeg *.jfif *.bmp *.dib *.dds *.svg *.tga *.pcx *.tif *.tiff *.gif *.png *.webp *.pdf "
                      "*.ai *.eps *.epsi *.epsf "
                      + rawList())
           + group("IDS_JPEG_FILE", "JPEG File", QString(";;") + kJpeg) + group("IDS_PCX_FILE", "PCX File", ";;%1(*.pcx)")
           + group("IDS_PNG_FILE", "PNG File", ";;%1(*.png)") + group("IDS_PSD_FILE", "PSD File", ";;%1(*.psd)")
           + group("IDS_DDS_FILE", "DDS File", ";;%1(*.dds)") + group("IDS_BMP_FILE", "BMP File", ";;%1(*.bmp *.dib)")
           + group("IDS_SVG_FILE", "SVG File", ";;%1(*.svg)") + group("IDS_TGA_FILE", "TGA File", ";;%1(*.tga)")
           + group("IDS_TIFF_FILE", "TIFF File", ";;%1(*.tif *.tiff)")
           + group("IDS_WEBP_FILE", "WEBP File", ";;%1(*.webp)")
           + group("IDS_EPS_FILE", "EPS File", ";;%1(*.eps *.epsi *.epsf)")
           + group("IDS_PDF_FILE", "PDF File", ";;%1(*.pdf)")
           + group("IDS_RAW_FILE", "RAW File", ";;%1(" + rawList() + ")")
           + group("IDS_AI_FILE", "AI File", ";;%1(*.ai)");
}

// An empty saveDir and no savedir in runCache give the home folder's Pictures with a trailing '/'.
QString CFileDialogs::startFolder(const QString &saveDir, const QVariantMap &runCache)
{
    QString folder = saveDir;
    if (folder.isEmpty())
        folder = runCache.value("dirparam").toMap().value("savedir").toString();
    if (folder.isEmpty())
        folder = QDir::homePath() + "/Pictures";
    return folder + '/';
}

QString CFileDialogs::applyExtensionRule(const QString &fileName, const QString &selectedFilter)
{
    // The first parenthesised part of the filter holds the allowed globs; the closing parenthesis
    // is searched for after the opening one.
    const int open = selectedFilter.indexOf('(');
    const int close = selectedFilter.indexOf(')', open + 1);
    if (fileName.isEmpty() || open < 0 || close < 0)
        return fileName;
    // 'JPEG File(*.jpg *.jpeg *.jfif)' yields ['.jpg', '.jpeg', '.jfif'], and the first is used
    // whenever an extension must be added.
    const QStringList allowed = selectedFilter.mid(open + 1, close - open - 1)
                                    .remove('*')
                                    .trimmed()
                                    .split(' ', Qt::SkipEmptyParts);
    if (allowed.isEmpty())
        return fileName;
    // Only the name part may carry the extension: a dot in a folder name does not count.
    const int slash = fileName.lastIndexOf('/');
    const int dot = fileName.lastIndexOf('.');
    // This covers a name with no dot at all (-1 <= slash) and a dot only in a folder name, so
    // 'a.b/photo' becomes 'a.b/photo.png'.
    if (dot <= slash)
        return fileName + allowed.first();
    if (allowed.contains(fileName.mid(dot), Qt::CaseInsensitive))
        return fileName;
    // A different extension is cut off and replaced, so 'photo.bmp' under a PNG filter gives
    // 'photo.png'; a matching extension in any letter case is kept.
    return fileName.left(dot) + allowed.first();
}

QString CFileDialogs::finalName(Mode mode, const QString &chosen, const QString &selectedFilter)
{
    return mode == ChooseFolder ? chosen : applyExtensionRule(chosen, selectedFilter);
}
