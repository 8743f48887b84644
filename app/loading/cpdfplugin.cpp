/*
 * Sends each page or page-count request through a signature check and then to a page worker
 * process, returning a null picture or zero when any step fails. Workers come from one shared
 * table guarded by a mutex: takeWorker reuses an idle worker of the same library or starts a new
 * one, and putBack keeps a worker only while a KeepWorker holds that library and fewer than two
 * are waiting. pdf2png holds a KeepWorker for the whole document, so its count call and page calls
 * share workers, and it caps the pixels of all pages together.
 */
#include "cpdfplugin.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMutex>
#include <cstring>
#include <vector>

#include "cpdfpluginlibrary.h"
#include "shell/cksappsetting.h"
#include "shell/kslog.h"

namespace {
// All pages of one document together; later pages come back empty.
constexpr qint64 kMaxDocumentPixels = 400000000;
// Idle workers kept for the KeepWorker holders: one a document job, and the
// page the user clicks meanwhile.
constexpr size_t kMaxIdleWorkers = 2;

struct WorkerTable
{
    QMutex mutex;
    QString program;
    CPageWorkerProcess::Limits limits = CPdfPlugin::kWorkerLimits;
    // How many KeepWorker objects are alive for each library file. putBack reads 0 for an absent
    // key, so without a holder every worker ends after its call.
    QHash<QString, int> holders;
    // Workers waiting for reuse, at most kMaxIdleWorkers of them, owned here until takeWorker
    // moves one out.
    std::vector<std::unique_ptr<CPageWorkerProcess>> idle;
};

WorkerTable &workerTable()
{
    static WorkerTable table;
    return table;
}
} // namespace

QString CPdfPlugin::libraryPath()
{
    return CKSAppSetting::instance()->getPluginDataPath() + QStringLiteral("/pdf_64/pdf2png");
}

QString CPdfPlugin::librarySuffix()
{
#if defined(Q_OS_WIN)
    return QStringLiteral(".dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral(".dylib");
#else
    return QStringLiteral(".so");
#endif
}

QString CPdfPlugin::libraryFile(const QString &appDataPath)
{
    return appDataPath + QStringLiteral("plugin/pdf_64/pdf2png") + librarySuffix();
}

// Page by page, each through a worker: a page that ends its worker costs that
// page, and the next one gets a fresh worker.
QList<QImage> CPdfPlugin::pdf2png(const QString &documentPath)
{
    const QString appDataPath = CKSAppSetting::instance()->getAppDataPath(false);
    const KeepWorker keep(appDataPath);
    QList<QImage> pages;
    qint64 budget = kMaxDocumentPixels;
    const int count = pageCount(documentPath, appDataPath);
    for (int i = 0; i < count; ++i) {
        const QImage page = getIndexImg(documentPath, i, appDataPath, kResolution);
        const qint64 pixels = qint64(page.width()) * page.height();
        // A page over the remaining budget is stored as a null picture and leaves the budget as it
        // was. With pages of 10000x10000, four use all 400000000 pixels and a fifth comes back
        // null, while a smaller later page could still fit.
        pages.append(pixels <= budget ? page : QImage());
        if (pixels <= budget)
            budget -= pixels;
    }
    return pages;
}

QImage CPdfPlugin::getIndexImg(const QString &documentPath, int index)
{
    return getIndexImg(documentPath, index, CKSAppSetting::instance()->getAppDataPath(false));
}

QImage CPdfPlugin::getIndexImg(const QString &documentPath, int index, const QString &appDataPath)
{
    return getIndexImg(documentPath, index, appDataPath, kResolution);
}

QImage CPdfPlugin::getIndexImg(const QString &documentPath, int index, const QString &appDataPath, int dpi)
{
    CPageWorkerProtocol::Reply reply;
    if (!ask(libraryFile(appDataPath), {CPageWorkerProtocol::Kind::Page, index, dpi, documentPath}, &reply))
        return {};
    return reply.page;
}

int CPdfPlugin::pageCount(const QString &documentPath, const QString &appDataPath)
{
    CPageWorkerProtocol::Reply reply;
    if (!ask(libraryFile(appDataPath), {CPageWorkerProtocol::Kind::Count, 0, 0, documentPath}, &reply))
        return 0;
    return reply.count;
}

QImage CPdfPlugin::makeImage(int width, int height, int bytesPerLine, const uchar *rgbRows)
{
    const qsizetype rowBytes = qsizetype(width) * 3;
    // bytesPerLine may exceed width*3 for padded rows but must not fall short: width 10 needs 30
    // bytes a row, so 32 passes and 28 gives a null picture.
    if (width <= 0 || height <= 0 || !rgbRows || bytesPerLine < rowBytes)
        return {};
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), rgbRows + qsizetype(y) * bytesPerLine, size_t(rowBytes));
    return image;
}

void CPdfPlugin::setWorkers(const QString &program, const CPageWorkerProcess::Limits &limits)
{
    WorkerTable &table = workerTable();
    QMutexLocker locker(&table.mutex);
    table.program = program;
    table.limits = limits;
}

// The library is checked here as well, before a worker starts: a missing or
// unsigned plug-in costs no process, and the reason is in this program's log.
bool CPdfPlugin::ask(const QString &library, const CPageWorkerProtocol::Request &request,
                     CPageWorkerProtocol::Reply *reply)
{
    using Kind = CPageWorkerProtocol::Kind;
    if (!CPdfPluginLibrary::isTrusted(library))
        return false;
    std::unique_ptr<CPageWorkerProcess> worker = takeWorker(library);
    if (!worker || !worker->call(request, reply)) {
        KSLog::write(QStringLiteral("Page worker failed on page %1 of %2").arg(request.index).arg(request.document));
        return false;
    }
    // A worker that could not load or resolve the plug-in still answered, so it is kept for reuse
    // below, even though ask returns false.
    if (reply->kind == Kind::NotLoaded)
        qDebug("Load dll failed!");
    else if (reply->kind == Kind::NotResolved)
        qDebug("Resolve function failed!");
    const bool answered = request.kind == Kind::Count ? reply->kind == Kind::Count
                                                      : reply->kind == Kind::Page || reply->kind == Kind::NoPage;
    // A worker that answers another question than the one asked goes.
    if (answered || reply->kind == Kind::NotLoaded || reply->kind == Kind::NotResolved)
        putBack(std::move(worker));
    return answered;
}

std::unique_ptr<CPageWorkerProcess> CPdfPlugin::takeWorker(const QString &library)
{
    WorkerTable &table = workerTable();
    QMutexLocker locker(&table.mutex);
    for (auto it = table.idle.begin(); it != table.idle.end(); ++it) {
        if ((*it)->library() == library && (*it)->isAlive()) {
            std::unique_ptr<CPageWorkerProcess> worker = std::move(*it);
            table.idle.erase(it);
            return worker;
        }
    }
    // An empty program, as before any setWorkers call, means lumivue beside this executable.
    const QString program =
        table.program.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/lumivue") : table.program;
    const CPageWorkerProcess::Limits limits = table.limits;
    // Unlocked before the process starts, so other threads can take or return workers meanwhile;
    // program and limits were copied while the lock was held.
    locker.unlock();
    return CPageWorkerProcess::start(program, library, limits);
}

void CPdfPlugin::putBack(std::unique_ptr<CPageWorkerProcess> worker)
{
    WorkerTable &table = workerTable();
    QMutexLocker locker(&table.mutex);
    // A worker not stored here is destroyed when this function returns.
    if (table.holders.value(worker->library()) > 0 && table.idle.size() < kMaxIdleWorkers)
        table.idle.push_back(std::move(worker));
}

CPdfPlugin::KeepWorker::KeepWorker(const QString &appDataPath)
    : m_library(libraryFile(appDataPath))
{
    WorkerTable &table = workerTable();
    QMutexLocker locker(&table.mutex);
    ++table.holders[m_library];
}

CPdfPlugin::KeepWorker::~KeepWorker()
{
    WorkerTable &table = workerTable();
    // Declared before the locker, so the removed workers are destroyed only after the mutex is
    // released.
    std::vector<std::unique_ptr<CPageWorkerProcess>> ended;
    QMutexLocker locker(&table.mutex);
    // Only the last holder of a library clears its idle workers; earlier holders just decrement
    // the count.
    if (--table.holders[m_library] > 0)
        return;
    table.holders.remove(m_library);
    for (auto it = table.idle.begin(); it != table.idle.end();) {
        if ((*it)->library() == m_library) {
            ended.push_back(std::move(*it));
            it = table.idle.erase(it);
        } else {
            ++it;
        }
    }
}
