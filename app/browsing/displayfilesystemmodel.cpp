#include "displayfilesystemmodel.h"

#include <QDateTime>
#include <QLocale>
#include <QSignalBlocker>
#include <QUrl>

#include "cblankiconprovider.h"

namespace {
constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kBytesUpTo = 10240;
constexpr qint64 kKiBUpTo = 10 * kMiB;
} // namespace

DisplayFileSystemModel::DisplayFileSystemModel(QObject *parent)
    : QFileSystemModel(parent)
{
    // Shared and never destroyed: a model's gatherer thread may still ask it while the model goes.
    static CBlankIconProvider blank;
    setIconProvider(&blank);
}

QString DisplayFileSystemModel::sizeText(qint64 bytes)
{
    if (bytes <= kBytesUpTo)
        return QString::number(bytes);
    if (bytes > kKiBUpTo)
        return QString::number(bytes / kMiB) + 'M';
    return QString::number(bytes / kKiB) + 'K';
}

QString DisplayFileSystemModel::permissionText(const QFileInfo &info)
{
    QString text = QStringLiteral("----------");
    if (info.isSymLink())
        text[0] = 'l';
    else if (info.isDir())
        text[0] = 'd';
    const QFile::Permissions permissions = info.permissions();
    const QFile::Permission bits[] = {QFile::ReadOwner, QFile::WriteOwner, QFile::ExeOwner,
                                      QFile::ReadGroup, QFile::WriteGroup, QFile::ExeGroup,
                                      QFile::ReadOther, QFile::WriteOther, QFile::ExeOther};
    const char letters[] = "rwx";
    for (int i = 0; i < 9; ++i) {
        if (permissions & bits[i])
            text[i + 1] = letters[i % 3];
    }
    return text;
}

QVariant DisplayFileSystemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role < SizeRole || role > UrlStringRole)
        return QFileSystemModel::data(index, role);
    const QFileInfo info = fileInfo(index);
    switch (role) {
    case SizeRole:
        return info.isDir() ? QString() : sizeText(info.size());
    case DisplayableFilePermissionsRole:
        return permissionText(info);
    case LastModifiedRole:
        return QLocale::system().toString(info.lastModified(), QLocale::ShortFormat);
    default:
        return QUrl::fromLocalFile(filePath(index)).toString();
    }
}

QHash<int, QByteArray> DisplayFileSystemModel::roleNames() const
{
    QHash<int, QByteArray> names = QFileSystemModel::roleNames();
    names.insert(SizeRole, "size");
    names.insert(DisplayableFilePermissionsRole, "displayableFilePermissions");
    names.insert(LastModifiedRole, "lastModified");
    return names;
}

// The toolkit re-sorts a folder whenever its reader thread adds entries, and
// announces that as an unknown layout change; a QML DelegateModel answers one
// by dropping its root index, so the folder list jumped back to the top level.
// The sort only re-orders rows within their folders.
void DisplayFileSystemModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, VerticalSortHint);
    {
        const QSignalBlocker quiet(this);
        QFileSystemModel::sort(column, order);
    }
    emit layoutChanged({}, VerticalSortHint);
}
