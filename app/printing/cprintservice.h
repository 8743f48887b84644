#pragma once

#include <QObject>
#include <QSize>
#include <QVariantMap>
#include <functional>

#include "cprintsource.h"

class QWidget;

// What the print page asks of the main window: the printers, the preview
// file and the print itself, for the picture the main window names when asked.
// User-interface thread only.
class CPrintService : public QObject
{
    Q_OBJECT

public:
    using SourceProvider = std::function<CPrintSource()>;

    explicit CPrintService(SourceProvider source, QObject *parent = nullptr);

    QVariantList printerList(int dpi) const;
    // Writes the preview, fitted into maxWidth x maxHeight, as appDataPath +
    // "tmp/print/<local time>.png" and emits previewSaved; "" on failure.
    QString savePreview(const QString &appDataPath, int maxWidth, int maxHeight);
    bool print(const QVariantMap &params, bool showDialog, QWidget *dialogParent);
    // The layout for the print page's own preview: "target" on a page of
    // size page, "source" in a picture of size picture (before free scale).
    static QVariantMap placement(const QVariantMap &params, const QSize &page, const QSize &picture);

signals:
    void previewSaved(const QString &path, double scale);

private:
    SourceProvider m_source;
};
