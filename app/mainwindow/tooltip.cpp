/*
 * Forwards to QToolTip: shows text at the current mouse position, sets the tooltip font by family
 * name, and hides it.
 */
#include "tooltip.h"

#include <QCursor>
#include <QFont>
#include <QToolTip>

ToolTip::ToolTip(QObject *parent)
    : QObject(parent)
{
}

void ToolTip::showToolTip(const QString &text)
{
    QToolTip::showText(QCursor::pos(), text);
}

void ToolTip::setToolTipFont(const QString &family)
{
    QToolTip::setFont(QFont(family));
}

void ToolTip::hideToolTip()
{
    QToolTip::hideText();
}
