#include "cphotorowupdates.h"

CPhotoRowUpdates::CPhotoRowUpdates(Apply apply, Progress progress, QObject *parent)
    : QObject(parent)
    , m_apply(std::move(apply))
    , m_progress(std::move(progress))
{
    // A timer, not a queued call: the grid paints and the user's input is
    // handled between two slices.
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &CPhotoRowUpdates::onSliceDue);
}

void CPhotoRowUpdates::add(int position, const QJsonObject &item, int checked, int count)
{
    m_items.insert(position, item);
    m_checked = checked;
    m_count = count;
    if (!m_timer.isActive())
        m_timer.start();
}

void CPhotoRowUpdates::clear()
{
    m_items.clear();
    m_timer.stop();
}

void CPhotoRowUpdates::onSliceDue()
{
    QElapsedTimer slice;
    slice.start();
    while (!m_items.isEmpty() && slice.elapsed() < kSliceMs) {
        // Taken out first: what the grid does with it may start a new listing.
        const auto first = m_items.begin();
        const int position = first.key();
        const QJsonObject item = first.value();
        m_items.erase(first);
        m_apply(position, item);
    }
    m_progress(m_checked, m_count);
    if (!m_items.isEmpty())
        m_timer.start();
}
