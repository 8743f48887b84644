#pragma once

#include <QByteArray>
#include <QRectF>

// The PostScript of an EPS or PS file and the page's bounding box, read from
// the file's own bytes: a plain "%!PS-Adobe" text or the PostScript section of
// a DOS EPS binary (the preview picture in it is not used).
class LvEpsSource
{
public:
    // Whether these first bytes start a PostScript text or a DOS EPS binary.
    static bool looksLikePostScript(const QByteArray &head);
    // False when the bytes are neither, or the DOS header points outside them.
    bool parse(const QByteArray &bytes);

    const QByteArray &postScript() const { return m_postScript; }
    // In points; a US letter page when the file names no box of its own.
    QRectF boundingBox() const { return m_box; }

private:
    bool extractDosSection(const QByteArray &bytes);
    void findBoundingBox();

    QByteArray m_postScript;
    QRectF m_box;
};
