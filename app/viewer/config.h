#pragma once

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class Action;
class QFileSystemWatcher;

// The viewer's own settings in "zephrola.ini" of the application-data folder,
// validated on every load and reloaded when the file changes on disk; also the
// registry of named actions and the folder name filter.
class Config : public QObject
{
    Q_OBJECT

public:
    enum ScaleMode {
        ScaleLargeImageToFitWidget = 0,
        KeepImageSize,
        FitWidgetWidth,
        FitWidgetHeight,
        ScaleToFitWidget,
        ScaleToExpandWidget
    };
    Q_ENUM(ScaleMode)
    enum AlignMode {
        AlignLeftTop = 0,
        AlignCenterTop,
        AlignRightTop,
        AlignLeftCenter,
        AlignCenterCenter,
        AlignRightCenter,
        AlignLeftBottom,
        AlignCenterBottom,
        AlignRightBottom
    };
    Q_ENUM(AlignMode)
    enum AntialiasMode { AntialiasWhenZoomIn = 0, AlwaysAntialias, NoAntialias };
    Q_ENUM(AntialiasMode)

    // The process-wide object for the application-data folder, created on first use.
    static Config *instance();
    // A configuration kept in folder (the process-wide one uses the application-data folder).
    explicit Config(const QString &folder, QObject *parent = nullptr);
    ~Config() override;

    // Reads the INI file, applies the range rules and announces the load.
    void initConfigValue();

    QString getIniFilePath() const { return m_iniFile; }
    QString getShortcutFilePath() const { return m_shortcutFile; }
    bool getShowDialog() const { return m_showDialog; }
    int getScaleMode() const { return m_scaleMode; }
    int getAlignMode() const { return m_alignMode; }
    int getAntialiasMode() const { return m_antialiasMode; }
    bool getEnableBgColor() const { return m_enableBgColor; }
    QColor getBgColor() const { return m_bgColor; }
    int getTimerInterval() const { return m_timerInterval; }
    bool getAutoRotate() const { return m_autoRotate; }
    bool getPreReading() const { return m_preReading; }
    int getCacheValue() const { return m_cacheValue; }
    QByteArray getGeometry() const { return m_geometry; }
    QStringList getSupportedFormats() const { return m_supportedFormats; }
    // "*.bmp *.cur …": the formats the image readers can read.
    QString getNameFilter() const { return m_nameFilter; }

    // Registered actions in their order; null or false for an unknown name.
    QStringList getActionNames() const;
    Action *getAction(const QString &name) const;
    bool runAction(const QString &name);
    // Key sequence (portable text) to action name; the program ships no bindings.
    static QMap<QString, QString> &keyTable();

    // The operations behind the actions: each writes one key of the INI file.
    void changeBgColorMode();
    void changePreReadingMode();
    void changeScaleMode(Config::ScaleMode mode);
    void changeAlignMode(Config::AlignMode mode);
    void changeAntialiasMode(Config::AntialiasMode mode);

public slots:
    void fileChanged(const QString &filePath);

signals:
    void configChanged();

private:
    void registerActions();
    void addAction(const QString &name, Action *action);
    void writeValue(const QString &key, const QVariant &value) const;
    void watchFile(const QString &path);
    static int defaultCacheValue();

    QFileSystemWatcher *m_watcher;
    QString m_iniFile;
    QString m_shortcutFile;
    bool m_showDialog = true;
    int m_scaleMode = ScaleLargeImageToFitWidget;
    int m_alignMode = AlignCenterCenter;
    int m_antialiasMode = AntialiasWhenZoomIn;
    bool m_enableBgColor = true;
    QColor m_bgColor;
    int m_timerInterval = 4;
    bool m_autoRotate = true;
    bool m_preReading = true;
    int m_cacheValue = 0;
    QByteArray m_geometry;
    QStringList m_supportedFormats;
    QString m_nameFilter;
    std::vector<std::pair<QString, std::unique_ptr<Action>>> m_actions;
};
