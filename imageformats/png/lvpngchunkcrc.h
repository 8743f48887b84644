#pragma once

#include <QtGlobal>

// Follows a PNG file's bytes as libpng reads them (signature, then each
// chunk's length and type, data and CRC, split however the reads fall) and
// checks the CRC of every critical chunk with libdeflate's CRC-32, several
// times zlib's speed: on a 70 MB picture libpng's own check took about as
// long as a fifth of the whole decode. Ancillary chunks are left to libpng.
// Threading: one object per read, used by one thread.
class LvPngChunkCrc
{
public:
    void follow(const uchar *bytes, qint64 length);
    // Whether a critical chunk read so far failed its CRC.
    bool failed() const { return m_failed; }

private:
    enum class Part { Signature, Header, Data, Crc };
    static constexpr int kSignatureBytes = 8;
    static constexpr int kHeaderBytes = 8;
    static constexpr int kCrcBytes = 4;

    // Bytes still to come of the current part.
    qint64 wanted() const;
    void partDone();

    Part m_part = Part::Signature;
    qint64 m_done = 0; // of the current part
    uchar m_held[kHeaderBytes] = {}; // of a header or a CRC
    quint32 m_dataBytes = 0;
    quint32 m_crc = 0;
    bool m_critical = false;
    bool m_failed = false;
};
