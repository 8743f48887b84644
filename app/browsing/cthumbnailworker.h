#pragma once

#include <QByteArray>

// The program in worker mode ("lumivue --thumbnail-worker BYTES", started by
// CThumbnailWorkerProcess): inside its sandbox it decodes the thumbnails it
// is asked for, one at a time, and answers each with a reply; it ends when
// its socket closes. It opens no window, log or instance lock.
class CThumbnailWorker
{
public:
    static constexpr const char *kOption = "--thumbnail-worker";

    static bool isWorkerCall(int argc, char *argv[]);
    static int run(int argc, char *argv[]);

private:
    static QByteArray answer(const QByteArray &request);
};
