#pragma once

#include <QLoggingCategory>
#include <new>

// What the codecs say when a picture fails: each plug-in logs the library's
// own message where it gets it and passes only the failure up.
Q_DECLARE_LOGGING_CATEGORY(lcImageFormats)

// Runs a plug-in's read or write for the toolkit: memory that cannot be had
// fails this picture instead of throwing through the toolkit's reader.
template <typename Step>
bool failOnBadAlloc(const char *format, Step step)
{
    try {
        return step();
    } catch (const std::bad_alloc &) {
        qCWarning(lcImageFormats, "%s: out of memory", format);
        return false;
    }
}
