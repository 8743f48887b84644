#pragma once

#include <QStringList>

// Layout of the 4096-byte block through which a second start hands its file
// names to the running lumivue:
//   0–3   marker: 4660 once the running copy has read the block, 0 after a write
//   4–11  seconds since 1970 (UTC) when the running copy read it
//   12–15 zero
//   16–   UTF-8 names, each followed by a NUL; an empty name ends the list
class CKSHandOverBlock
{
public:
    static constexpr int kSize = 4096;
    static constexpr int kNamesOffset = 16;
    static constexpr quint32 kConsumedMarker = 4660;

    // Clears the block and writes the names in order; a name that does not fit
    // in the room left is skipped and the next one tried at the same place.
    static void write(char *block, const QStringList &names);
    // Reads the names, clears everything after the marker and stamps it as read.
    static QStringList consume(char *block, qint64 secondsSinceEpoch);
};
