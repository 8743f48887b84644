#pragma once

#include <QString>
#include <functional>

// What a download reports, called on the thread that runs it.
struct DownloadCallbacks
{
    // ok, bytes in the file, the file's path
    std::function<void(bool, qint64, const QString &)> finished;
    // bytes received so far (counting a resumed part), total or -1
    std::function<void(qint64, qint64)> progress;
    // the network error code (or -1), its text, the target path
    std::function<void(int, const QString &, const QString &)> error;
};
