// Opening a 20-page PDF joined from the test documents: the time from the open
// to page 0 ready for the viewer, and to the last thumbnail of the strip,
// through the page plug-in built with the tree; beside pdftoppm rendering page 0
// and all 20 pages at 300 dpi, in the same run. Each benchmark checks its
// result before its time counts.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "loading/cpdfplugin.h"
#include "mainwindow/cobjectlistmodel.h"
#include "pagesfixture.h"
#include "pdftestfiles.h"
#include "shell/cksappsetting.h"
#include "viewer/cdocumentpages.h"

namespace {

constexpr int kPages = 20;
constexpr int kStripHeight = 130;

struct Bench
{
    QTemporaryDir dir;
    QString document;
    bool ready = false;
};

Bench &bench()
{
    static Bench b;
    return b;
}

// Runs the event loop, asleep between events, until signal of pages comes or a
// minute passed; the renderer's thread gets the cores meanwhile.
template <typename Signal> bool waitFor(CDocumentPages *pages, Signal signal)
{
    QEventLoop loop;
    bool came = false;
    QObject::connect(pages, signal, &loop, [&] {
        came = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return came;
}

void BM_OpenDocument(benchmark::State &state)
{
    const bool wholeStrip = state.range(0) != 0;
    if (!bench().ready) {
        state.SkipWithError("no 20-page document: the test documents or pdfunite are missing");
        return;
    }
    for (auto _ : state) {
        CDocumentPages pages;
        pages.setThumbnailHeight(kStripHeight);
        QElapsedTimer timer;
        timer.start();
        pages.pagePreviewCheck(bench().document);
        const bool done = wholeStrip ? waitFor(&pages, &CDocumentPages::stripCompleted)
                                     : waitFor(&pages, &CDocumentPages::firstPageReady);
        if (!done) {
            state.SkipWithError("the document did not open");
            return;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (pages.currentPageImage().size() != QSize(1800, 2700)
            || (wholeStrip && pages.pageModel()->length() != kPages)) {
            state.SkipWithError("wrong page 0 or strip");
            return;
        }
    }
}
BENCHMARK(BM_OpenDocument)->ArgName("wholeStrip")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One call into the plug-in on this thread: page 0 at 300 dpi (0), a
// thumbnail at 24 dpi (1), the page count (2); loading the plug-in included.
void BM_PluginCall(benchmark::State &state)
{
    const QString appData = CKSAppSetting::instance()->getAppDataPath(false);
    for (auto _ : state) {
        bool right = false;
        switch (state.range(0)) {
        case 0:
            right = CPdfPlugin::getIndexImg(bench().document, 0, appData, 300).height() == 2700;
            break;
        case 1:
            right = CPdfPlugin::getIndexImg(bench().document, 0, appData, 24).height() == 216;
            break;
        default:
            right = CPdfPlugin::pageCount(bench().document, appData) == kPages;
        }
        if (!right) {
            state.SkipWithError("wrong result");
            return;
        }
    }
}
BENCHMARK(BM_PluginCall)->ArgName("call")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_Pdftoppm300(benchmark::State &state)
{
    const int last = int(state.range(0));
    const QString tool = QStandardPaths::findExecutable("pdftoppm");
    if (!bench().ready || tool.isEmpty()) {
        state.SkipWithError("pdftoppm (poppler-utils) or the document is missing");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir out;
        QElapsedTimer timer;
        timer.start();
        const int code = QProcess::execute(
            tool, {"-r", "300", "-f", "1", "-l", QString::number(last), bench().document, out.path() + "/page"});
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (code != 0 || QDir(out.path()).entryList(QDir::Files).size() != last) {
            state.SkipWithError("pdftoppm failed");
            return;
        }
    }
}
BENCHMARK(BM_Pdftoppm300)->ArgName("pages")->Arg(1)->Arg(kPages)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    Bench &b = bench();
    qputenv("LUMIVUE_DATA_DIR", QFile::encodeName(b.dir.path() + "/appdata"));
    if (qEnvironmentVariableIsEmpty("LUMIVUE_TESTDATA"))
        qputenv("LUMIVUE_TESTDATA", LV_TESTDATA_DIR);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CKSAppSetting::createInstance(QStringLiteral(LV_BIN_DIR));
    const QString appData = CKSAppSetting::instance()->getAppDataPath(false);
    b.document = b.dir.path() + "/twenty.pdf";
    b.ready = PagesFixture::makeTwentyPages(b.document) && PdfTestFiles::installPlugin(appData);
    CPdfPlugin::setWorkers(QStringLiteral(LV_BIN_DIR "/lumivue"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    CKSAppSetting::destroyInstance();
    return 0;
}
