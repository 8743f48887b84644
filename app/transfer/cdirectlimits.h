#pragma once

#include <QtGlobal>

// What one direct connection from a phone may cost the program.
struct CDirectLimits
{
    // Offers above this are refused with 500.
    qint64 maxFileBytes = 1024LL * 1024 * 1024;
    // A connection must complete each message within this time.
    int messageTimeoutMs = 15000;
    // A file transfer that delivers nothing for this long is cut.
    int stallTimeoutMs = 30000;
    // Bytes outside any frame (or in refused frames) before the peer is dropped.
    qint64 maxJunkBytes = 16 * 1024;
    // Connections served at once; later ones are closed at once.
    int maxConnections = 16;
};
