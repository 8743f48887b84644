#pragma once

#include <QRunnable>
#include <QString>

#include "cdisplayscaler.h"

class ImageWrapper;

// Decodes one file into a wrapper on the global thread pool, with the
// settings it needs handed over as values.
class Runnable : public QRunnable
{
public:
    Runnable(ImageWrapper *wrapper, const QString &path, bool preReading, const DisplayRequest &display,
             bool autoRotate);
    void run() override;

private:
    ImageWrapper *m_wrapper;
    QString m_path;
    bool m_preReading;
    DisplayRequest m_display;
    bool m_autoRotate;
};
