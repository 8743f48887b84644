/*
 * Runs the wrapper's load with the values captured at construction; the pool deletes each runnable
 * once run returns.
 */
#include "runnable.h"

#include "imagewrapper.h"

Runnable::Runnable(ImageWrapper *wrapper, const QString &path, bool preReading, const DisplayRequest &display,
                   bool autoRotate)
    : m_wrapper(wrapper), m_path(path), m_preReading(preReading), m_display(display), m_autoRotate(autoRotate)
{
    setAutoDelete(true);
}

void Runnable::run()
{
    m_wrapper->load(m_path, m_preReading, m_display, m_autoRotate);
}
