#pragma once

#include <QString>
#include <QVariantMap>

// The titles, filters and start folders of the file dialogs, and the rule that
// gives a chosen name an extension of the selected filter.
class CFileDialogs
{
public:
    enum Mode { OpenFile, SaveFile, ChooseFolder };
    struct Request
    {
        Mode mode = SaveFile;
        QString title;
        QString filter;
    };

    // The dialog of getFileNameOrDirForQml for a type ("puzzle", "water", …).
    static Request forType(const QString &type);
    // The open list for adding a picture (the grid's first tile).
    static QString addPictureFilter();
    static QString rawList();
    // saveDir when given, else "savedir" of runCache's "dirparam", else
    // ~/Pictures; always with a trailing "/".
    static QString startFolder(const QString &saveDir, const QVariantMap &runCache);
    // "photo" + "PNG File(*.png)" -> "photo.png"; a wrong extension is replaced.
    static QString applyExtensionRule(const QString &fileName, const QString &selectedFilter);
    // What a dialog of this mode returns: folder choices stay as chosen.
    static QString finalName(Mode mode, const QString &chosen, const QString &selectedFilter);

private:
    static QString group(const char *key, const char *defaultName, const QString &pattern);
    static QString imageFiles(const QString &extensions);
};
