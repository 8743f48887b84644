/*
 * Tracks a PNG byte stream in whatever pieces it arrives. follow() splits each piece at part
 * boundaries, and partDone() moves from the signature to each chunk's header, data and CRC.
 * headerDone() records each chunk's length, whether it is critical and whether it is an IDAT. The
 * CRC is updated over the data as it passes, so no chunk is buffered.
 */
#include "lvpngchunks.h"

#include <QtEndian>
#include <cstring>
#include <libdeflate.h>

void LvPngChunks::follow(const uchar *bytes, qint64 length)
{
    while (length > 0) {
        const qint64 take = qMin(length, wanted() - m_done);
        if (m_part == Part::Data)
            m_crc = libdeflate_crc32(m_crc, bytes, size_t(take));
        else if (m_part != Part::Signature)
            std::memcpy(m_held + m_done, bytes, size_t(take));
        m_done += take;
        bytes += take;
        length -= take;
        if (m_done == wanted())
            partDone();
    }
}

qint64 LvPngChunks::wanted() const
{
    switch (m_part) {
    case Part::Signature:
        return kSignatureBytes;
    case Part::Header:
        return kHeaderBytes;
    case Part::Data:
        return m_dataBytes;
    case Part::Crc:
        return kCrcBytes;
    }
    return 0;
}

void LvPngChunks::partDone()
{
    m_done = 0;
    switch (m_part) {
    case Part::Signature:
        m_part = Part::Header;
        return;
    case Part::Header:
        headerDone();
        // A chunk with no data, such as IEND, goes straight to its CRC.
        m_part = m_dataBytes ? Part::Data : Part::Crc;
        return;
    case Part::Data:
        m_part = Part::Crc;
        return;
    case Part::Crc:
        // Ancillary chunks' CRCs are not compared, and once set a failure stays set.
        m_crcFailed = m_crcFailed || (m_critical && qFromBigEndian<quint32>(m_held) != m_crc);
        m_part = Part::Header;
        return;
    }
}

void LvPngChunks::headerDone()
{
    m_dataBytes = qFromBigEndian<quint32>(m_held);
    // Bit 5 of the type's first letter: lower case marks an ancillary chunk.
    m_critical = !(m_held[4] & 0x20);
    // The chunk CRC covers the type and data but not the length, so it starts from the four type
    // bytes.
    m_crc = libdeflate_crc32(0, m_held + 4, 4);
    if (std::memcmp(m_held + 4, "IDAT", 4) != 0) {
        // Set by each non-IDAT chunk once an IDAT has been seen and never cleared, so any later
        // IDAT marks the run as split.
        m_afterIdat = m_idatChunks > 0;
        return;
    }
    ++m_idatChunks;
    m_idatBytes += m_dataBytes;
    m_idatSplit = m_idatSplit || m_afterIdat;
}
