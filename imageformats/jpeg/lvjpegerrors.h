#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// libjpeg reports fatal errors through a callback that must not return; it
// jumps back to the decoder's caller instead, and warnings stay quiet.
struct LvJpegErrors
{
    jpeg_error_mgr mgr;
    jmp_buf jump;

    void install(j_common_ptr info)
    {
        info->err = jpeg_std_error(&mgr);
        mgr.error_exit = [](j_common_ptr failed) { longjmp(reinterpret_cast<LvJpegErrors *>(failed->err)->jump, 1); };
        mgr.output_message = [](j_common_ptr) {};
    }
};
