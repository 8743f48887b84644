#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "formatlog.h"

// libjpeg reports fatal errors through a callback that must not return; it
// logs the library's message and jumps back to the decoder's caller instead.
struct LvJpegErrors
{
    jpeg_error_mgr mgr;
    jmp_buf jump;

    void install(j_common_ptr info)
    {
        info->err = jpeg_std_error(&mgr);
        mgr.error_exit = [](j_common_ptr failed) {
            log(failed, QtWarningMsg);
            longjmp(reinterpret_cast<LvJpegErrors *>(failed->err)->jump, 1);
        };
        mgr.output_message = [](j_common_ptr warned) { log(warned, QtDebugMsg); };
    }

    static void log(j_common_ptr info, QtMsgType type)
    {
        char text[JMSG_LENGTH_MAX];
        info->err->format_message(info, text);
        if (type == QtWarningMsg)
            qCWarning(lcImageFormats, "JPEG: %s", text);
        else
            qCDebug(lcImageFormats, "JPEG: %s", text);
    }
};
