/*
 * Maps key presses to viewer command names. The bindings start from the built-in defaults, and a
 * shortcut file can replace or add keys. A press is turned into portable key text by keyText and
 * matched against the bindings in order. File entries that name an action go into Config's key
 * table and into m_actions, and helpRows lists the bindings and then those actions for the help
 * page.
 */
#include "cksviewerkeys.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeySequence>
#include <QVariantMap>
#include <QXmlStreamReader>
#include <algorithm>

#include "viewer/action.h"
#include "viewer/config.h"

namespace {
// Must equal the context given to QT_TRANSLATE_NOOP in defaults(), or the help texts are not found
// when translated.
const char kContext[] = "CKSViewerKeys";
}

CKSViewerKeys::CKSViewerKeys()
    : m_bindings(defaults())
{ }

const QVector<CKSViewerKeys::Binding> &CKSViewerKeys::defaults()
{
    // Built once on first use. Each key appears only once, "+" and "=" both zoom in, and the order
    // here is the help page's order.
    static const QVector<Binding> bindings = {
        {"Left", "previous", QT_TRANSLATE_NOOP("CKSViewerKeys", "Previous picture")},
        {"Right", "next", QT_TRANSLATE_NOOP("CKSViewerKeys", "Next picture")},
        {"Up", "previousRow", QT_TRANSLATE_NOOP("CKSViewerKeys", "One row of the grid back")},
        {"Down", "nextRow", QT_TRANSLATE_NOOP("CKSViewerKeys", "One row of the grid on")},
        {"Home", "first", QT_TRANSLATE_NOOP("CKSViewerKeys", "First picture")},
        {"End", "last", QT_TRANSLATE_NOOP("CKSViewerKeys", "Last picture")},
        {"+", "zoomIn", QT_TRANSLATE_NOOP("CKSViewerKeys", "Zoom in")},
        {"=", "zoomIn", QT_TRANSLATE_NOOP("CKSViewerKeys", "Zoom in")},
        {"-", "zoomOut", QT_TRANSLATE_NOOP("CKSViewerKeys", "Zoom out")},
        {"0", "fit", QT_TRANSLATE_NOOP("CKSViewerKeys", "Fit to the window")},
        {"1", "actualSize", QT_TRANSLATE_NOOP("CKSViewerKeys", "Actual size (100 %)")},
        {"R", "turnRight", QT_TRANSLATE_NOOP("CKSViewerKeys", "Turn clockwise")},
        {"Shift+R", "turnLeft", QT_TRANSLATE_NOOP("CKSViewerKeys", "Turn anticlockwise")},
        {"Ctrl+S", "saveTurn", QT_TRANSLATE_NOOP("CKSViewerKeys", "Save the turned picture")},
        {"F11", "fullScreen", QT_TRANSLATE_NOOP("CKSViewerKeys", "Full screen on or off")},
        {"Esc", "leaveFullScreen", QT_TRANSLATE_NOOP("CKSViewerKeys", "Leave full screen")},
        {"Del", "delete", QT_TRANSLATE_NOOP("CKSViewerKeys", "Delete the picture")},
        {"Ctrl+Z", "undoDelete", QT_TRANSLATE_NOOP("CKSViewerKeys", "Bring back the last deleted picture")},
        {"Ctrl+O", "open", QT_TRANSLATE_NOOP("CKSViewerKeys", "Open a picture")},
        {"Ctrl+P", "print", QT_TRANSLATE_NOOP("CKSViewerKeys", "Print")},
        {"F5", "relist", QT_TRANSLATE_NOOP("CKSViewerKeys", "List the folder again")},
        {"F1", "help", QT_TRANSLATE_NOOP("CKSViewerKeys", "These keys")},
        {"Ctrl+Q", "quit", QT_TRANSLATE_NOOP("CKSViewerKeys", "Quit")},
    };
    return bindings;
}

QString CKSViewerKeys::keyText(int key, int modifiers)
{
    // The key pad's keys count as the main ones; a character that needs Shift
    // (the "+" of most layouts) is named by the character alone.
    int kept = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Qt::Key_Escape is the first non-character key code, so this test covers letters plus Escape,
    // function, arrow and editing keys. Shift+R keeps "Shift+R", while Shift with the plus key
    // gives plain "+", which matches the "+" binding.
    const bool letterOrFunction = (key >= Qt::Key_A && key <= Qt::Key_Z) || key >= Qt::Key_Escape;
    if (!letterOrFunction)
        kept &= ~Qt::ShiftModifier;
    // PortableText gives the same form as the stored binding keys, so a plain string comparison
    // finds the binding.
    return QKeySequence(kept | key).toString(QKeySequence::PortableText);
}

QString CKSViewerKeys::commandFor(int key, int modifiers) const
{
    const QString keys = keyText(key, modifiers);
    // Keys stay unique in m_bindings, because every file binding first removes any entry with the
    // same keys, so the first match is the only one.
    for (const Binding &binding : m_bindings) {
        if (binding.keys == keys)
            return binding.command;
    }
    return QString();
}

bool CKSViewerKeys::loadShortcutFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An empty file loads no bindings and counts as success; the XML reader would otherwise report
    // it as an error.
    if (file.size() == 0)
        return true;
    QXmlStreamReader xml(&file);
    // The first call enters the root element. Other non-shortcut elements are not skipped, so
    // shortcut elements nested in them are read too.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("shortcut"))
            continue; // descend into the root element
        const QString keys =
            QKeySequence(xml.attributes().value("keys").toString()).toString(QKeySequence::PortableText);
        const QString command = xml.attributes().value("command").toString();
        const QString action = xml.attributes().value("action").toString();
        // The rest of the element is skipped, so the next call moves to its sibling.
        xml.skipCurrentElement();
        if (keys.isEmpty())
            continue;
        // When an element carries both an action and a command, the action wins and the command is
        // ignored.
        if (!action.isEmpty()) {
            Config::keyTable().insert(keys, action);
            m_actions.insert(keys, action);
            continue;
        }
        // Only commands that already have a binding are accepted; entries with unknown commands
        // are dropped.
        const auto known =
            std::find_if(m_bindings.begin(), m_bindings.end(), [&](const Binding &b) { return b.command == command; });
        if (known == m_bindings.end())
            continue;
        // The help text is copied before erasing, because the erase can invalidate the known
        // iterator.
        const char *text = known->text;
        // Any binding on these keys is removed and the new one is appended, while the command's
        // earlier keys stay bound. For example, F12 for fullScreen keeps F11 working too, and the
        // F12 row moves to the end of the help page.
        m_bindings.erase(
            std::remove_if(m_bindings.begin(), m_bindings.end(), [&](const Binding &b) { return b.keys == keys; }),
            m_bindings.end());
        m_bindings.append({keys, command, text});
    }
    // A parse error returns false, but the bindings read before the error stay in effect.
    return !xml.hasError();
}

QVariantList CKSViewerKeys::helpRows() const
{
    QVariantList rows;
    for (const Binding &binding : m_bindings) {
        // NativeText shows the keys the way the platform writes them; the portable form is only
        // used for matching.
        rows.append(QVariantMap{{"keys", QKeySequence(binding.keys).toString(QKeySequence::NativeText)},
                                {"text", QCoreApplication::translate(kContext, binding.text)}});
    }
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        // An action that Config does not know is left out of the help but stays in the key table.
        // m_actions is a QMap, so these rows come in key-text order.
        Action *action = Config::instance()->getAction(it.value());
        if (action)
            rows.append(QVariantMap{{"keys", QKeySequence(it.key()).toString(QKeySequence::NativeText)},
                                    {"text", action->description()}});
    }
    return rows;
}
