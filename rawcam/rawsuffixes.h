#pragma once

#include <QStringList>

// The camera RAW file suffixes, lower case without the dot: the files the RAW
// plug-in claims and the viewer sends to its RAW reader.
inline QStringList rawSuffixes()
{
    static const QStringList suffixes{
        "bay", "bmq", "cr2", "crw", "cs1", "dc2", "dcr", "dng", "erf", "fff",
        "hdr", "k25", "kdc", "mdc", "mos", "mrw", "nef", "orf", "pef", "pxn",
        "raf", "raw", "rdc", "sr2", "srf", "x3f", "arw", "3fr", "cine", "ia",
        "kc2", "mef", "nrw", "qtk", "rw2", "sti", "rwl", "srw",
    };
    return suffixes;
}
