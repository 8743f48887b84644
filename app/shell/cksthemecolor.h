#pragma once

#include <QString>
#include <QVariantMap>

// The theme-colour map the pages colour themselves from: the colours of a
// skin's "color.json", each key falling back to its built-in colour, plus a
// few keys with fixed values.
class CKSThemeColor
{
public:
    // The map for the given color.json; empty when the file is missing or
    // does not hold a JSON object.
    static QVariantMap load(const QString &colorJsonPath);
};
