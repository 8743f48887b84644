#pragma once

#include <QImage>
#include <QSize>
#include <functional>

class QImageMill;

// Turns the finished rows of a picture being decoded, top to bottom, into
// bands of its reduced first view, so that the view fills as the decoder goes
// rather than all at once. Each stand-in row averages a few source rows spread
// over the rows it covers; columns go through the toolkit's smooth reduce.
// Threading: one decode thread calls advance(); deliver runs on that thread.
class CStandInBands
{
public:
    // band is the stand-in's rows from top on, already at its width.
    using Deliver = std::function<void(const QImage &band, int top)>;

    CStandInBands(const QSize &standIn, Deliver deliver);

    // The first rowsDone rows of source are final: the stand-in rows they
    // cover and that were not delivered yet are delivered.
    void advance(const QImageMill &source, int rowsDone);
    // Stand-in rows delivered so far.
    int delivered() const { return m_next; }

private:
    QImage gatherRows(const QImageMill &source, int top, int end, int rowsDone) const;

    QSize m_size;
    Deliver m_deliver;
    int m_next = 0;
};
