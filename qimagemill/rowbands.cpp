/*
 * Splits a run of rows into bands and processes them in parallel on Qt's global thread pool, with
 * the calling thread taking part. row_band_sizes picks the band count from two process-wide
 * limits, which setBandLimits changes and resetBandLimits restores. run_row_blocks queues every
 * band but the first as a CBlockProcessTask sharing one semaphore, and then acquires that
 * semaphore once per queued task.
 */
#include <QSemaphore>
#include <QThreadPool>
#include <memory>
#include <vector>

#include "cblockprocesstask.h"
#include "qimagemill_p.h"

namespace {

const int MinRowsPerBand = 200;
const int MaxBands = 8;

int g_minRowsPerBand = MinRowsPerBand;
int g_maxBands = MaxBands;

} // namespace

void QImageMillPrivate::setBandLimits(int minRows, int maxBandCount)
{
    // Both limits are kept at 1 or more, so row_band_sizes never divides by zero and always makes
    // at least one band.
    g_minRowsPerBand = qMax(1, minRows);
    g_maxBands = qMax(1, maxBandCount);
}

void QImageMillPrivate::resetBandLimits()
{
    setBandLimits(MinRowsPerBand, MaxBands);
}

QVector<int> row_band_sizes(int count)
{
    // With the defaults, 1000 rows give min(5, 8) = 5 bands, and 150 rows give 0 bands, raised to
    // 1.
    const int tasks = qMax(1, qMin(count / g_minRowsPerBand, g_maxBands));
    QVector<int> sizes(tasks);
    int given = 0;
    for (int k = 0; k < tasks; ++k) {
        // Each band takes an equal share of the rows still left, so the sizes sum to count and
        // differ by at most one: 1001 rows in 5 bands give 200, 200, 200, 200, 201.
        sizes[k] = (count - given) / (tasks - k);
        given += sizes[k];
    }
    return sizes;
}

void run_row_blocks(int first, int count, const RowJob &job)
{
    if (count <= 0)
        return;
    const QVector<int> sizes = row_band_sizes(count);
    QSemaphore done;
    std::vector<std::unique_ptr<CBlockProcessTask>> tasks;
    QThreadPool *pool = QThreadPool::globalInstance();
    int start = first + sizes[0];
    for (int k = 1; k < sizes.size(); ++k) {
        tasks.emplace_back(new CBlockProcessTask(job, start, start + sizes[k], &done));
        pool->start(tasks.back().get(), 0);
        start += sizes[k];
    }
    // The caller works too: it runs the first band and takes back every band
    // no pool thread has started, so a busy pool cannot stall the operation.
    job(first, first + sizes[0]);
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it) {
        if (pool->tryTake(it->get()))
            (*it)->run();
    }
    // The pool and the caller only hold raw pointers into tasks, so the vector has to stay alive
    // until this wait returns.
    done.acquire(int(tasks.size()));
}
