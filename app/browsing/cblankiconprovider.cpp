/*
 * Returns an empty icon for every request, whether it asks by icon type or by file.
 */
#include "cblankiconprovider.h"

QIcon CBlankIconProvider::icon(IconType) const
{
    return QIcon();
}

QIcon CBlankIconProvider::icon(const QFileInfo &) const
{
    return QIcon();
}
