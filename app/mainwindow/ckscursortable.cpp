/*
 * Maps cursor names to SVG files in one folder, renders each at 32 pixels and caches the resulting
 * QCursor by name, so repeated cursor() calls reuse it. build picks the file and falls back to a
 * standard Qt cursor when the file is missing or renders to nothing. It rotates the picture when
 * asked and puts the hot spot either at the top-left or at the centre. Rotated cursors are kept
 * under a separate key, so the unrotated entry for a name is never replaced by a rotated one.
 */
#include "ckscursortable.h"

#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QTransform>

namespace {
constexpr int kCursorSize = 32;

const QHash<QString, QString> &cursorFiles()
{
    static const QHash<QString, QString> files{
        {"select", "image_choice.svg"},
        {"rotate", "image_cursor_rotate.svg"},
        {"SizeBDiagCursor", "cut_oblique.svg"},
        {"SizeFDiagCursor", "cut_oblique_back.svg"},
        {"SizeVerCursor", "cut_vertical.svg"},
        {"SizeHorCursor", "cut_horizontal.svg"},
        {"magic", "image_magicstick.svg"},
        {"moveshape", "image_shape_move.svg"},
        {"addanchor", "add_cursor.svg"},
        {"paintbucket", "precinct_bucket.svg"},
        {"other", "image_choice.svg"},
        {"zoomin", "image_zoomin.svg"},
        {"zoomout", "image_zoomout.svg"},
        {"clone_selection", "image_clone_selection.svg"},
        {"move_selection", "cursor_selection_move.svg"},
        {"move_selected_image", "cursor_selection_move.svg"},
        {"text-horizontal", "input_horizontal.svg"},
        {"text-vertical", "input_vertical.svg"},
        {"text-horizontal-in", "type_in_horizontal.svg"},
        {"text-vertical-in", "type_in_vertical.svg"},
        {"slider", "cursor_slidding.svg"},
    };
    return files;
}
} // namespace

CKSCursorTable::CKSCursorTable(const QString &cursorFolder)
    : m_folder(cursorFolder)
{
}

QString CKSCursorTable::fileFor(const QString &name)
{
    // Pen cursors name their own file without a table entry: "bezier_pen_add" reads
    // "bezier_pen_add.svg".
    if (name.startsWith("bezier_pen_"))
        return name + ".svg";
    return cursorFiles().value(name, "image_choice.svg");
}

bool CKSCursorTable::hasTopLeftHotSpot(const QString &name)
{
    return name == "select" || name == "magic" || name == "paintbucket" || name == "other";
}

QCursor CKSCursorTable::cursor(const QString &name, int angle)
{
    // Any multiple of 360, including 0 and -360, counts as unrotated and may be served from the
    // cache.
    const bool rotated = angle % 360 != 0;
    const QString key = rotated ? name + "_r" : name;
    auto found = m_cache.constFind(key);
    // A rotated cursor follows the latest angle.
    if (found != m_cache.constEnd() && !rotated)
        return found.value();
    const QCursor built = build(name, angle);
    // A rotated key is rebuilt on every call, and insert replaces the old entry, so the cache
    // holds only the latest angle for each name.
    m_cache.insert(key, built);
    return built;
}

QCursor CKSCursorTable::build(const QString &name, int angle) const
{
    // "move" uses the system open hand and never reads a file.
    if (name == "move")
        return QCursor(Qt::OpenHandCursor);
    const QString path = m_folder + "/" + fileFor(name);
    QPixmap picture = QFileInfo::exists(path) ? QIcon(path).pixmap(kCursorSize, kCursorSize) : QPixmap();
    if (picture.isNull())
        return QCursor(Qt::ArrowCursor);
    if (angle % 360 != 0)
        picture = picture.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
    if (hasTopLeftHotSpot(name))
        return QCursor(picture, 0, 0);
    // For example, a 32x32 picture gets its hot spot at (16,16).
    return QCursor(picture, picture.width() / 2, picture.height() / 2);
}
