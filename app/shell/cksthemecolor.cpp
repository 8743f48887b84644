/*
 * Builds the theme colour map from a skin's color.json. Each key of kFileColors takes the file's
 * string value when there is one, and its built-in colour otherwise. Every kFixedColors key is
 * then added with its fixed value. Keys in the file that the tables do not list are dropped.
 */
#include "cksthemecolor.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// One key of the map and its colour: the fallback for file keys, the only value for fixed keys.
struct ColorDefault
{
    const char *key;
    const char *color;
};

// Example: a file holding {"mainBg": "#222222", "darkBg": 3} yields mainBg "#222222" and darkBg
// "#333333", because a non-string value counts as missing.
const ColorDefault kFileColors[] = {
    {"whiteBg", "#FFFFFF"}, {"blackBg", "#000000"}, {"mainBg", "#555555"},
    {"lightBg", "#7F7F7F"}, {"moreLightBg", "#F3F3F3"}, {"darkBg", "#333333"},
    {"moreDarkBg", "#1B1B1B"}, {"selectedBg", "#202080"}, {"lightYellowBg", "#FFE027"},
    {"layermainBg", "#3C3C3C"}, {"layerselectedBg", "#454E68"}, {"dialogBg", "#F3F3F3"},
    {"dialogBd", "#C5C5C5"}, {"dialogHoverBg", "#CDCDCD"}, {"dialogTitle", "#3A3A3A"},
    {"dialogText", "#000000"}, {"whiteBd", "#FFFFFF"}, {"blackBd", "#000000"},
    {"moreLightBd", "#C0C0C0"}, {"moreDarkBd", "#0A0A0A"}, {"mainBd", "#797979"},
    {"lightBd", "#A0A0A0"}, {"darkBd", "#2A2A2A"}, {"primaryBd", "#0297D7"},
    {"whiteText", "#FFFFFF"}, {"blackText", "#000000"}, {"mainText", "#FFFFFF"},
    {"lightText", "#A0A0A0"}, {"darkText", "#333333"}, {"hoverText", "#FEFF80"},
    {"primaryText", "#0297D7"}, {"btnDefaultNormal", "#555555"}, {"btnDefaultHover", "#797979"},
    {"btnDefaultPressed", "#333333"}, {"btnDefaultText", "#FFFFFF"}, {"btnDefaultTextHover", "#AAAAAA"},
    {"btnPrimaryNormal", "#0297D7"}, {"btnPrimaryHover", "#03A7F0"}, {"btnPrimaryPressed", "#035377"},
    {"btnPrimaryText", "#FFFFFF"}, {"btnPrimaryTextHover", "#FEFF80"}, {"btnWarningNormal", "#FF0000"},
    {"btnWarningHover", "#A00000"}, {"btnWarningPressed", "#800000"}, {"btnWarningText", "#FFFFFF"},
    {"btnWarningTextHover", "#AAAAAA"}, {"btnDisabled", "#797979"}, {"btnDisabledText", "#AAAAAA"},
};

// Older pages use these names; they do not follow the theme.
const ColorDefault kFixedColors[] = {
    {"mainBgColor", "#555555"}, {"darkBgColor", "#333333"}, {"mainBordColor", "black"},
    {"mainTextColor", "white"}, {"lightBgColor", "#7F7F7F"}, {"inputBorderColor", "#797979"},
    {"btnBorderColor", "#797979"}, {"btnBlueBgColor", "#0297D7"}, {"btnBlueHoverBgColor", "#015478"},
};

} // namespace

QVariantMap CKSThemeColor::load(const QString &colorJsonPath)
{
    QFile file(colorJsonPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error or a top-level array gives an empty map, not a map of the defaults alone.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};

    const QJsonObject object = document.object();
    QVariantMap colors;
    for (const ColorDefault &entry : kFileColors) {
        const QJsonValue value = object.value(QLatin1String(entry.key));
        colors.insert(QLatin1String(entry.key),
                      value.isString() ? value.toString() : QString::fromLatin1(entry.color));
    }
    // These keys are filled only from the table, after the file's colours, so a color.json cannot
    // change them.
    for (const ColorDefault &entry : kFixedColors)
        colors.insert(QLatin1String(entry.key), QString::fromLatin1(entry.color));
    return colors;
}
