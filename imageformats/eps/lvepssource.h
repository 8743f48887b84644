#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>

// The PostScript of an EPS or PS file and the page's bounding box, read from
// the file's own bytes: a plain "%!PS-Adobe" text or the PostScript section of
// a DOS EPS binary (the preview picture in it is not used). A document of
// several pages is cut by its structuring comments ("%%Page:", "%%Trailer")
// into pages that each run alone: prolog, that page, trailer.
class LvEpsSource
{
public:
    // Whether these first bytes start a PostScript text or a DOS EPS binary.
    static bool looksLikePostScript(const QByteArray &head);
    // False when the bytes are neither, or the DOS header points outside them.
    bool parse(const QByteArray &bytes);

    const QByteArray &postScript() const { return m_postScript; }
    // The pages the comments mark (at least 1: a text without them is one page).
    int pageCount() const { return qMax(1, int(m_pageStarts.size())); }
    // Page number (from 1) alone, the whole text for a one-page document, or
    // empty for a page the document does not have.
    QByteArray pagePostScript(int number) const;
    // In points; a US letter page when the file names no box of its own.
    QRectF boundingBox() const { return m_box; }

private:
    bool extractDosSection(const QByteArray &bytes);
    void findBoundingBox();
    void findPages();

    QByteArray m_postScript;
    QRectF m_box;
    QList<int> m_pageStarts;
    int m_trailer = -1;
};
