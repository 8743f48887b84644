/*
 * Loads the viewer's settings from an INI file into members, checking each against its allowed
 * range, and reloads them when a file watcher reports that the INI file changed. The setting
 * operations never set members directly: writeValue stores one key, the watcher's fileChanged
 * calls initConfigValue, and configChanged tells listeners. The constructor also registers the
 * named actions, each an owned Action bound to one of those operations and looked up by name. It
 * also builds the folder name filter from the readable formats.
 */
#include "config.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QThread>

#include "action.h"
#include "loading/cimageformatplugins.h"
#include "platform/cprograminfo.h"
#include "shell/cksappsetting.h"

namespace {
// Both the stored default and the fallback for a colour that does not parse.
const char *const kDefaultBgColor = "#1b1b1b";

// Range tests read the stored number as unsigned, so negative values fail them.
bool above(int value, uint limit)
{
    // A stored -1 turns into the largest uint, above any limit, so it is reset like a value that
    // is too high.
    return uint(value) > limit;
}
} // namespace

Config *Config::instance()
{
    // Created once and parented to the application object, which deletes it; later calls return
    // the same pointer.
    static Config *config = nullptr;
    if (!config)
        config = new Config(CKSAppSetting::instance()->getAppDataPath(false), QCoreApplication::instance());
    return config;
}

Config::Config(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_watcher(new QFileSystemWatcher(this))
    , m_iniFile(QDir(folder).filePath(QStringLiteral("zephrola.ini")))
    , m_shortcutFile(QDir(folder).filePath(QStringLiteral("shortcut.xml")))
    , m_bgColor(kDefaultBgColor)
{
    // Loaded before the folder is made: a missing file simply yields the defaults. The
    // configChanged emitted here reaches no one, since nothing can have connected yet.
    initConfigValue();
    registerActions();

    // E.g. the formats {"bmp", "png"} give "*.bmp *.png".
    m_supportedFormats = CImageFormatPlugins::readableFormats();
    m_nameFilter = QStringLiteral("*.") + m_supportedFormats.join(QStringLiteral(" *."));

    // The folder must exist before watchFile can create files in it.
    QDir().mkpath(folder);
    watchFile(m_iniFile);
    watchFile(m_shortcutFile);
    // Both files are watched, but only the INI file leads to a reload.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &Config::fileChanged);
}

Config::~Config() = default;

void Config::watchFile(const QString &path)
{
    // QFileSystemWatcher watches only existing paths, so a missing file is first created empty.
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    // If creating it failed, the path stays unwatched and changes to it go unnoticed.
    if (QFile::exists(path))
        m_watcher->addPath(path);
}

void Config::initConfigValue()
{
    qDebug() << "initConfigValue";
    QSettings settings(m_iniFile, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");

    // A missing key gives the default, and a numeric mode outside its enum falls back to the
    // default mode.
    m_showDialog = settings.value(QStringLiteral("Startup/ShowDialog"), true).toBool();
    m_scaleMode = settings.value(QStringLiteral("Effect/ScaleMode"), 0).toInt();
    // Scale modes run 0…5, align modes 0…8 and antialias modes 0…2.
    if (above(m_scaleMode, 5))
        m_scaleMode = ScaleLargeImageToFitWidget;
    m_alignMode = settings.value(QStringLiteral("Effect/AlignMode"), 4).toInt();
    if (above(m_alignMode, 8))
        m_alignMode = AlignCenterCenter;
    m_antialiasMode = settings.value(QStringLiteral("Effect/Antialiasing"), 0).toInt();
    if (above(m_antialiasMode, 2))
        m_antialiasMode = AntialiasWhenZoomIn;
    m_enableBgColor = settings.value(QStringLiteral("Effect/EnableBgColor"), true).toBool();
    m_bgColor =
        QColor(settings.value(QStringLiteral("Effect/BgColor"), QString::fromLatin1(kDefaultBgColor)).toString());
    if (!m_bgColor.isValid())
        m_bgColor = QColor(kDefaultBgColor);
    m_timerInterval = settings.value(QStringLiteral("AutoPlay/TimerInterval"), 4).toInt();
    // A value that is not a number reads as 0 and fails here too, becoming 4.
    if (m_timerInterval < 1 || m_timerInterval > 1000)
        m_timerInterval = 4;
    m_autoRotate = settings.value(QStringLiteral("Advanced/AutoRotate"), true).toBool();
    // On by default only when the machine reports more than one thread.
    m_preReading = settings.value(QStringLiteral("Advanced/PreReading"), QThread::idealThreadCount() > 1).toBool();
    // The default -1 fails the range test, so a file without the key gets the memory-based value,
    // as does anything above 5.
    m_cacheValue = settings.value(QStringLiteral("Advanced/CacheValue"), -1).toInt();
    if (above(m_cacheValue, 5))
        m_cacheValue = defaultCacheValue();
    // Raw bytes of the saved window geometry; empty when absent.
    m_geometry = settings.value(QStringLiteral("geometry")).toByteArray();

    // Emitted on every load, including the first one in the constructor.
    emit configChanged();
}

int Config::defaultCacheValue()
{
    // installedMemory divided by 1024 * 1024 falls into three bands: below 1000 gives 0, below
    // 1500 gives 1, else 2. E.g. a quotient of 8192 gives 2.
    const int memory = int(CProgramInfo::installedMemory() / (1024 * 1024));
    qDebug("memory is %d", memory);
    if (memory < 1000)
        return 0;
    if (memory < 1500)
        return 1;
    return 2;
}

void Config::fileChanged(const QString &filePath)
{
    // Changes to the shortcut file are ignored here.
    if (filePath != m_iniFile)
        return;
    // Settings are saved by replacing the file, which ends the watch on it.
    if (QFile::exists(m_iniFile) && !m_watcher->files().contains(m_iniFile))
        m_watcher->addPath(m_iniFile);
    // Every reload reads the whole file again and re-applies every range rule.
    initConfigValue();
}

void Config::addAction(const QString &name, Action *action)
{
    // Takes ownership: the action lives as long as this object.
    m_actions.emplace_back(name, std::unique_ptr<Action>(action));
}

void Config::registerActions()
{
    typedef ActionImpl<Config, void> Plain;
    typedef ActionImplWithArgument<Config, void, Config::ScaleMode> ScaleAction;
    typedef ActionImplWithArgument<Config, void, Config::AlignMode> AlignAction;
    typedef ActionImplWithArgument<Config, void, Config::AntialiasMode> AntialiasAction;

    // Descriptions stay untranslated here: each is translated when shown.
    const char *context = staticMetaObject.className();
    // Registration order is the order getActionNames reports. Names are lookup keys, so a
    // duplicate would be shadowed by the first one.
    addAction(QStringLiteral("Config::changeBgColorMode"),
              new Plain(context, QT_TR_NOOP("Setting: Enable/Disable Custom Background Color"), this,
                        &Config::changeBgColorMode));
    addAction(
        QStringLiteral("Config::changePreReadingMode"),
        new Plain(context, QT_TR_NOOP("Setting: Enable/Disable Pre-reading"), this, &Config::changePreReadingMode));

    // Prefix shared by the scale actions, passed beside each label so both are translated in the
    // Config context.
    const char *scale = QT_TR_NOOP("Setting Scale Mode: ");
    const struct
    {
        const char *name;
        const char *label;
        ScaleMode mode;
    } scaleModes[] = {
        {"ScaleLargeImageToFitWidget", QT_TR_NOOP("Scale Large Image to Fit Window"), ScaleLargeImageToFitWidget},
        {"KeepImageSize", QT_TR_NOOP("Keep Image Size"), KeepImageSize},
        {"FitWidgetWidth", QT_TR_NOOP("Fit Window Width"), FitWidgetWidth},
        {"FitWidgetHeight", QT_TR_NOOP("Fit Window Height"), FitWidgetHeight},
        {"ScaleToFitWidget", QT_TR_NOOP("Scale to Fit Window"), ScaleToFitWidget},
        {"ScaleToExpandWidget", QT_TR_NOOP("Scale to Expand Window"), ScaleToExpandWidget},
    };
    // name is the lookup key, label the shown text, and mode the argument changeScaleMode receives
    // when the action runs.
    for (const auto &entry : scaleModes)
        addAction(QString::fromLatin1(entry.name),
                  new ScaleAction(context, scale, entry.label, this, &Config::changeScaleMode, entry.mode));

    const char *align = QT_TR_NOOP("Setting Align Mode: ");
    const struct
    {
        const char *name;
        const char *label;
        AlignMode mode;
    } alignModes[] = {
        {"AlignLeftTop", QT_TR_NOOP("Align Left Top"), AlignLeftTop},
        {"AlignLeftCenter", QT_TR_NOOP("Align Left Center"), AlignLeftCenter},
        {"AlignLeftBottom", QT_TR_NOOP("Align Left Bottom"), AlignLeftBottom},
        {"AlignCenterTop", QT_TR_NOOP("Align Center Top"), AlignCenterTop},
        {"AlignCenterCenter", QT_TR_NOOP("Align Center"), AlignCenterCenter},
        {"AlignCenterBottom", QT_TR_NOOP("Align Center Bottom"), AlignCenterBottom},
        {"AlignRightTop", QT_TR_NOOP("Align Right Top"), AlignRightTop},
        {"AlignRightCenter", QT_TR_NOOP("Align Right Center"), AlignRightCenter},
        {"AlignRightBottom", QT_TR_NOOP("Align Right Bottom"), AlignRightBottom},
    };
    for (const auto &entry : alignModes)
        addAction(QString::fromLatin1(entry.name),
                  new AlignAction(context, align, entry.label, this, &Config::changeAlignMode, entry.mode));

    const char *antialias = QT_TR_NOOP("Setting Antialias Mode: ");
    const struct
    {
        const char *name;
        const char *label;
        AntialiasMode mode;
    } antialiasModes[] = {
        {"AntialiasWhenZoomIn", QT_TR_NOOP("Using When Pictures Zoom In"), AntialiasWhenZoomIn},
        {"AlwaysAntialias", QT_TR_NOOP("Always Using"), AlwaysAntialias},
        {"NoAntialias", QT_TR_NOOP("Never Using"), NoAntialias},
    };
    for (const auto &entry : antialiasModes)
        addAction(QString::fromLatin1(entry.name),
                  new AntialiasAction(context, antialias, entry.label, this, &Config::changeAntialiasMode, entry.mode));
}

QStringList Config::getActionNames() const
{
    QStringList names;
    for (const auto &entry : m_actions)
        names.append(entry.first);
    return names;
}

Action *Config::getAction(const QString &name) const
{
    for (const auto &entry : m_actions) {
        // Linear search; the first registered match wins.
        if (entry.first == name)
            return entry.second.get();
    }
    return nullptr;
}

bool Config::runAction(const QString &name)
{
    Action *action = getAction(name);
    // False both for an unknown name and when the action's run reports false.
    return action && action->run();
}

QMap<QString, QString> &Config::keyTable()
{
    // A function-local static: one map for the whole process, empty until entries are added
    // through the returned reference.
    static QMap<QString, QString> table;
    return table;
}

// The running values change only when the watcher reports the written file.
void Config::writeValue(const QString &key, const QVariant &value) const
{
    // QSettings writes the key when it is destroyed at the end of this call; the watcher then sees
    // the change and triggers the reload.
    QSettings settings(m_iniFile, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setValue(key, value);
}

void Config::changeBgColorMode()
{
    // Writes the opposite of the loaded value; the member flips only after the reload.
    writeValue(QStringLiteral("Effect/EnableBgColor"), !m_enableBgColor);
}

void Config::changePreReadingMode()
{
    writeValue(QStringLiteral("Advanced/PreReading"), !m_preReading);
}

// Choosing the active mode a second time returns to the default.
void Config::changeScaleMode(Config::ScaleMode mode)
{
    // Example: with FitWidgetWidth active, choosing it again writes 0
    // (ScaleLargeImageToFitWidget), while choosing KeepImageSize writes 1.
    writeValue(QStringLiteral("Effect/ScaleMode"), mode == m_scaleMode ? 0 : int(mode));
}

void Config::changeAlignMode(Config::AlignMode mode)
{
    // Choosing the active mode again writes 4, AlignCenterCenter.
    writeValue(QStringLiteral("Effect/AlignMode"), mode == m_alignMode ? 4 : int(mode));
}

void Config::changeAntialiasMode(Config::AntialiasMode mode)
{
    // Choosing the active mode again writes 0, AntialiasWhenZoomIn.
    writeValue(QStringLiteral("Effect/Antialiasing"), mode == m_antialiasMode ? 0 : int(mode));
}
