/*
 * Turns the bytes of an EPS or PostScript file into PostScript text, a bounding box and page
 * offsets. parse resets all state and takes the text either as it stands or from the section that
 * a DOS EPS binary header points to. It then finds the box and the page starts in that text.
 * pagePostScript builds a page that runs on its own from the prolog before the first page, that
 * page's span and the trailer.
 */
#include "lvepssource.h"

#include <QList>
#include <QtEndian>

namespace {

// Compared as exactly four raw bytes; the array's closing zero is not part of it.
const char DosMagic[] = "\xC5\xD0\xD3\xC6";
const int DosHeaderSize = 30;
// The comments are read from the head and, for "(atend)", the tail only.
const int CommentWindow = 64 * 1024;
// Used only when neither key yields a box: 8.5 x 11 inches at 72 points an inch.
const QRectF LetterPage(0, 0, 612, 792);
// More pages than any document a viewer is asked to page through.
const int MaxPages = 10000;

// "%%BoundingBox: llx lly urx ury" in these bytes; "(atend)" and broken ones are no box.
bool parseBox(const QByteArray &text, const QByteArray &key, QRectF &box)
{
    // A key counts only at the start of a line, and at + 1 moves the search past each rejected
    // hit.
    int at = -1;
    while ((at = text.indexOf(key, at + 1)) >= 0) {
        if (at > 0 && text.at(at - 1) != '\n' && text.at(at - 1) != '\r')
            continue;
        int end = at + key.size();
        while (end < text.size() && text.at(end) != '\n' && text.at(end) != '\r')
            ++end;
        // simplified collapses runs of blanks so the split gives one field per number; a lone
        // "(atend)" gives one field and is skipped.
        const QList<QByteArray> fields = text.mid(at + key.size(), end - at - key.size()).simplified().split(' ');
        if (fields.size() < 4)
            continue;
        double v[4];
        bool ok = true;
        // A field that is not a number stops the loop with ok false.
        for (int i = 0; i < 4 && ok; ++i)
            v[i] = fields.at(i).toDouble(&ok);
        // Sizes beyond a few kilometres of paper are not pages.
        const double limit = 1e7;
        // A box needs a positive width and height; a later matching line may still succeed.
        if (!ok || v[2] <= v[0] || v[3] <= v[1] || qAbs(v[0]) > limit || qAbs(v[1]) > limit || qAbs(v[2]) > limit
            || qAbs(v[3]) > limit)
            continue;
        // Example: "10 20 110 220" gives x 10, y 20, width 100 and height 200.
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
    // Every field is reset first, so a failed parse keeps nothing from an earlier one.
    m_postScript.clear();
    m_box = QRectF();
    m_pageStarts.clear();
    m_trailer = -1;
    if (bytes.startsWith(QByteArray(DosMagic, 4))) {
        if (!extractDosSection(bytes))
            return false;
    } else if (bytes.startsWith("%!PS-Adobe")) {
        m_postScript = bytes;
    } else {
        return false;
    }
    // Both run on the extracted text, so their offsets count from its start and not from the
    // file's.
    findBoundingBox();
    findPages();
    return true;
}

bool LvEpsSource::extractDosSection(const QByteArray &bytes)
{
    if (bytes.size() < DosHeaderSize)
        return false;
    const uchar *d = reinterpret_cast<const uchar *>(bytes.constData());
    // Bytes 4 and 8 of the header hold the little-endian offset and length of the PostScript
    // section.
    const quint64 offset = qFromLittleEndian<quint32>(d + 4);
    const quint64 length = qFromLittleEndian<quint32>(d + 8);
    // Widened to 64 bits so offset + length cannot wrap; the section must start after the header,
    // be non-empty and lie inside the bytes read.
    if (offset < DosHeaderSize || length == 0 || offset + length > quint64(bytes.size()))
        return false;
    m_postScript = bytes.mid(int(offset), int(length));
    // The extracted section must itself begin as PostScript.
    return m_postScript.startsWith("%!PS");
}

void LvEpsSource::findBoundingBox()
{
    const QByteArray head = m_postScript.left(CommentWindow);
    const QByteArray tail = m_postScript.right(CommentWindow);
    // %%BoundingBox is tried before %%HiResBoundingBox, and for each key the head is searched
    // before the tail.
    for (const QByteArray &key : {QByteArray("%%BoundingBox:"), QByteArray("%%HiResBoundingBox:")}) {
        if (parseBox(head, key, m_box) || parseBox(tail, key, m_box))
            return;
    }
    m_box = LetterPage;
}

// Comments of a document embedded in this one (an EPS placed on a page) are its
// own, not this document's pages.
void LvEpsSource::findPages()
{
    const char *text = m_postScript.constData();
    const int size = m_postScript.size();
    // depth counts open %%BeginDocument sections. Pages are taken only at depth 0, before any
    // trailer and up to MaxPages. A top-level %%Trailer counts only once a page is known, and each
    // later one replaces it.
    int depth = 0;
    for (int at = 0; at < size; ++at) {
        // Only a % at the start of the text or of a line can begin a structuring comment.
        if (text[at] != '%' || (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r'))
            continue;
        // At most 16 bytes are viewed without copying, enough for the longest key compared.
        const QByteArray line = QByteArray::fromRawData(text + at, qMin(16, size - at));
        if (line.startsWith("%%BeginDocument"))
            ++depth;
        else if (line.startsWith("%%EndDocument"))
            depth = qMax(0, depth - 1);
        else if (depth == 0 && m_trailer < 0 && line.startsWith("%%Page:") && m_pageStarts.size() < MaxPages)
            m_pageStarts.append(at);
        else if (depth == 0 && !m_pageStarts.isEmpty() && line.startsWith("%%Trailer"))
            m_trailer = at;
    }
}

QByteArray LvEpsSource::pagePostScript(int number) const
{
    // Numbers outside 1..pageCount give empty text, which the handler reports as a missing page.
    if (number < 1 || number > pageCount())
        return {};
    // With no %%Page: comment, or only one, the whole text is the page.
    if (m_pageStarts.size() < 2)
        return m_postScript;
    const int start = m_pageStarts.at(number - 1);
    // A page runs to the next page start; the last page runs to the trailer, or to the end of the
    // text when there is none.
    const int end =
        number < m_pageStarts.size() ? m_pageStarts.at(number) : (m_trailer >= 0 ? m_trailer : m_postScript.size());
    // Example: with pages at 100 and 500 and the trailer at 900, page 1 is bytes 0 to 99, then 100
    // to 499, then 900 to the end.
    QByteArray page = m_postScript.left(m_pageStarts.first());
    page += m_postScript.mid(start, end - start);
    if (m_trailer >= 0)
        page += m_postScript.mid(m_trailer);
    return page;
}
