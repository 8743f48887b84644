/*
 * Runs the renderer's page interpreter with an output device that draws nothing but sees every
 * image, mask and soft mask, and refuses the page once one of them is too large. Each draw call
 * goes through check, which compares declared sample counts. For JBIG2 data, check also reads the
 * raw segments and hands them to CJbig2Check. The result is kept in m_withinBounds, which only
 * ever changes from true to false. The abort callback reads it, so interpretation stops at the
 * next operator.
 */
#include "cpageimagecheck.h"

#include <Gfx.h>
#include <GfxState.h>
#include <JBIG2Stream.h>
#include <PDFDoc.h>
#include <algorithm>

#include "cjbig2check.h"

namespace {

// The data under the JBIG2 filter; false when it is over the limit.
bool readAll(Stream *str, QByteArray *data)
{
    if (!str)
        return false;
    str->reset();
    unsigned char chunk[4096];
    int n = 0;
    bool complete = true;
    while (complete && (n = str->doGetChars(sizeof chunk, chunk)) > 0) {
        // Written as size <= limit - n, so the sum cannot overflow int. A stream one chunk past 64
        // MiB stops reading and returns false, keeping the data read so far.
        complete = data->size() <= CPageImageCheck::kMaxJbig2Bytes - n;
        if (complete)
            data->append(reinterpret_cast<const char *>(chunk), n);
    }
    str->close();
    return complete;
}

// Aborts the interpretation at the next operator once a picture is refused.
bool refused(void *withinBounds)
{
    return !*static_cast<bool *>(withinBounds);
}

} // namespace

bool CPageImageCheck::pageWithinBounds(PDFDoc &document, int index)
{
    // An index out of range passes: there is no page to interpret.
    if (index < 0 || index >= document.getNumPages())
        return true;
    CPageImageCheck check;
    // The core interface numbers pages from 1. A resolution of 72 dpi with no rotation is enough,
    // because only declared picture sizes matter.
    document.displayPage(&check, index + 1, 72, 72, 0, false, true, false, refused, &check.m_withinBounds);
    return check.m_withinBounds;
}

// One tile's content is enough to see its pictures.
bool CPageImageCheck::tilingPatternFill(GfxState *, Gfx *gfx, Catalog *, GfxTilingPattern *pattern,
                                        const double *matrix, int, int, int, int, double, double)
{
    // Returning true tells the interpreter the fill is done, so it does not draw the tiles one by
    // one.
    gfx->drawForm(pattern->getContentStream(), pattern->getResDict(), matrix, pattern->getBBox());
    return true;
}

void CPageImageCheck::drawImageMask(GfxState *state, Object *ref, Stream *str, int width, int height, bool invert,
                                    bool interpolate, bool inlineImg)
{
    // A mask has one bit per sample and is counted as one component.
    check(str, width, height, 1, inlineImg);
    if (m_withinBounds)
        OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inlineImg);
}

void CPageImageCheck::setSoftMaskFromImageMask(GfxState *state, Object *ref, Stream *str, int width, int height,
                                               bool invert, bool inlineImg, double *)
{
    // A soft mask built from an image mask is checked exactly like an image mask; the base matrix
    // does not change its size.
    drawImageMask(state, ref, str, width, height, invert, false, inlineImg);
}

void CPageImageCheck::drawImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                                GfxImageColorMap *colorMap, bool interpolate, const int *maskColors, bool inlineImg)
{
    // A missing colour map counts as one component.
    check(str, width, height, colorMap ? colorMap->getNumPixelComps() : 1, inlineImg);
    if (m_withinBounds)
        OutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate, maskColors, inlineImg);
}

void CPageImageCheck::drawMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                                      GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr, int maskWidth,
                                      int maskHeight, bool, bool)
{
    // The mask is checked on its own size and stream first. If it is refused, the picture's check
    // inside drawImage returns at once.
    check(maskStr, maskWidth, maskHeight, 1, false);
    drawImage(state, ref, str, width, height, colorMap, interpolate, nullptr, false);
}

void CPageImageCheck::drawSoftMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                                          GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr, int maskWidth,
                                          int maskHeight, GfxImageColorMap *, bool)
{
    check(maskStr, maskWidth, maskHeight, 1, false);
    drawImage(state, ref, str, width, height, colorMap, interpolate, nullptr, false);
}

void CPageImageCheck::check(Stream *str, int width, int height, int components, bool inlineImg)
{
    if (!m_withinBounds)
        return;
    // Computed in double so the product cannot overflow int. 100000 × 100000 × 3 = 3 × 10^10
    // samples is refused, while a 10000 × 10000 RGB image, at 3 × 10^8, passes.
    const double samples = double(width) * height * std::max(components, 1);
    // Zero or negative sizes are refused. JBIG2 data is read only after the size test passes.
    m_withinBounds = width > 0 && height > 0 && samples <= kMaxImageSamples && jbig2WithinBounds(str, inlineImg);
}

bool CPageImageCheck::jbig2WithinBounds(Stream *str, bool inlineImg)
{
    if (!str || str->getKind() != strJBIG2)
        return true;
    // Inline data cannot be read twice; inline JBIG2 is not a valid inline filter.
    if (inlineImg)
        return false;
    auto *jbig2 = static_cast<JBIG2Stream *>(str);
    QByteArray globals;
    Object *globalsStream = jbig2->getGlobalsStream();
    // Globals that are not a stream are ignored. Globals over the byte limit, or out of bounds,
    // refuse the image.
    if (globalsStream && globalsStream->isStream()
        && (!readAll(globalsStream->getStream(), &globals) || !CJbig2Check::withinBounds(globals)))
        return false;
    QByteArray data;
    // The data under the JBIG2 filter; readAll refuses it when it is missing or over the limit.
    return readAll(jbig2->getNextStream(), &data) && CJbig2Check::withinBounds(data);
}
