.pragma library
// Colour lookup with the page's own fallback when the theme lacks the key.
function color(themeColor, key, fallback) {
    return (themeColor && themeColor[key] !== undefined) ? themeColor[key] : fallback
}
