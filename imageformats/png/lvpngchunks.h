#pragma once

#include <QtGlobal>

// Follows a PNG file's bytes as libpng reads them (signature, then each
// chunk's length and type, data and CRC, split however the reads fall) while
// the IDAT chunks are gathered: counts the IDAT chunks and their declared
// bytes, which must all have reached the gathering, notes another chunk
// between them (libpng refuses that), and checks the CRC of every critical
// chunk with libdeflate's CRC-32, several times zlib's speed: on a 70 MB
// picture libpng's own check took about a fifth of the whole decode.
// Ancillary chunks' CRCs are left to libpng.
// Threading: one object per read, used by one thread.
class LvPngChunks
{
public:
    void follow(const uchar *bytes, qint64 length);
    // Whether a critical chunk read so far failed its CRC.
    bool crcFailed() const { return m_crcFailed; }
    qint64 idatChunks() const { return m_idatChunks; }
    qint64 idatBytes() const { return m_idatBytes; }
    // Whether another chunk came between two IDAT chunks.
    bool idatSplit() const { return m_idatSplit; }

private:
    enum class Part { Signature, Header, Data, Crc };
    static constexpr int kSignatureBytes = 8;
    static constexpr int kHeaderBytes = 8;
    static constexpr int kCrcBytes = 4;

    // Bytes still to come of the current part.
    qint64 wanted() const;
    void partDone();
    void headerDone();

    Part m_part = Part::Signature;
    qint64 m_done = 0; // of the current part
    uchar m_held[kHeaderBytes] = {}; // of a header or a CRC
    quint32 m_dataBytes = 0;
    quint32 m_crc = 0;
    bool m_critical = false;
    bool m_crcFailed = false;
    qint64 m_idatChunks = 0;
    qint64 m_idatBytes = 0;
    bool m_afterIdat = false;
    bool m_idatSplit = false;
};
