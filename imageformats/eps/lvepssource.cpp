#include "lvepssource.h"

#include <QList>
#include <QtEndian>

namespace {

const char DosMagic[] = "\xC5\xD0\xD3\xC6";
const int DosHeaderSize = 30;
// The comments are read from the head and, for "(atend)", the tail only.
const int CommentWindow = 64 * 1024;
const QRectF LetterPage(0, 0, 612, 792);

// "%%BoundingBox: llx lly urx ury" in these bytes; "(atend)" and broken ones are no box.
bool parseBox(const QByteArray &text, const QByteArray &key, QRectF &box)
{
    int at = -1;
    while ((at = text.indexOf(key, at + 1)) >= 0) {
        if (at > 0 && text.at(at - 1) != '\n' && text.at(at - 1) != '\r')
            continue;
        int end = at + key.size();
        while (end < text.size() && text.at(end) != '\n' && text.at(end) != '\r')
            ++end;
        const QList<QByteArray> fields = text.mid(at + key.size(), end - at - key.size()).simplified().split(' ');
        if (fields.size() < 4)
            continue;
        double v[4];
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i)
            v[i] = fields.at(i).toDouble(&ok);
        // Sizes beyond a few kilometres of paper are not pages.
        const double limit = 1e7;
        if (!ok || v[2] <= v[0] || v[3] <= v[1] || qAbs(v[0]) > limit || qAbs(v[1]) > limit || qAbs(v[2]) > limit
            || qAbs(v[3]) > limit)
            continue;
        box = QRectF(v[0], v[1], v[2] - v[0], v[3] - v[1]);
        return true;
    }
    return false;
}

} // namespace

bool LvEpsSource::looksLikePostScript(const QByteArray &head)
{
    return head.startsWith("%!PS-Adobe") || head.startsWith(QByteArray(DosMagic, 4));
}

bool LvEpsSource::parse(const QByteArray &bytes)
{
    m_postScript.clear();
    m_box = QRectF();
    if (bytes.startsWith(QByteArray(DosMagic, 4))) {
        if (!extractDosSection(bytes))
            return false;
    } else if (bytes.startsWith("%!PS-Adobe")) {
        m_postScript = bytes;
    } else {
        return false;
    }
    findBoundingBox();
    return true;
}

bool LvEpsSource::extractDosSection(const QByteArray &bytes)
{
    if (bytes.size() < DosHeaderSize)
        return false;
    const uchar *d = reinterpret_cast<const uchar *>(bytes.constData());
    const quint64 offset = qFromLittleEndian<quint32>(d + 4);
    const quint64 length = qFromLittleEndian<quint32>(d + 8);
    if (offset < DosHeaderSize || length == 0 || offset + length > quint64(bytes.size()))
        return false;
    m_postScript = bytes.mid(int(offset), int(length));
    return m_postScript.startsWith("%!PS");
}

void LvEpsSource::findBoundingBox()
{
    const QByteArray head = m_postScript.left(CommentWindow);
    const QByteArray tail = m_postScript.right(CommentWindow);
    for (const QByteArray &key : {QByteArray("%%BoundingBox:"), QByteArray("%%HiResBoundingBox:")}) {
        if (parseBox(head, key, m_box) || parseBox(tail, key, m_box))
            return;
    }
    m_box = LetterPage;
}
