#pragma once

#include <QByteArray>

class CPdfPluginLibrary;
class CWorkerChannel;

// The program in page-worker mode ("lumivue --page-worker LIBRARY BYTES
// SECONDS", started by CPageWorkerProcess): it loads the signed page plug-in
// and renders the pages it is asked for, one at a time, inside an
// address-space limit of BYTES, at most SECONDS of processor time a page and
// without network, so a document that asks too much costs that page and not
// the program. It ends when its socket closes. It opens no window, log or
// instance lock.
class CPageWorker
{
public:
    static constexpr const char *kOption = "--page-worker";

    static bool isWorkerCall(int argc, char *argv[]);
    static int run(int argc, char *argv[]);

private:
    static bool allowCpuForOnePage(int seconds);
    static bool answer(const CWorkerChannel &channel, const CPdfPluginLibrary &library, const QByteArray &request);
};
