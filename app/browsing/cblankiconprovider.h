#pragma once

#include <QFileIconProvider>

// Gives no icons: the QML pages draw their own, and the toolkit's default
// looks up the desktop's icon theme when a file-system model gets its root,
// which cost every page several milliseconds as it opened. Holds no state, so
// the file-system model's gatherer thread may ask it too.
class CBlankIconProvider : public QFileIconProvider
{
public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo &info) const override;
};
