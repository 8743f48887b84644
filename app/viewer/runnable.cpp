#include "runnable.h"

#include "imagewrapper.h"

Runnable::Runnable(ImageWrapper *wrapper, const QString &path, bool preReading)
    : m_wrapper(wrapper), m_path(path), m_preReading(preReading)
{
    setAutoDelete(true);
}

void Runnable::run()
{
    m_wrapper->load(m_path, m_preReading);
}
