#pragma once

#include <OutputDev.h>

class PDFDoc;

// Interprets a page without drawing it and tells whether its pictures stay
// within what the renderer may decode: every image, mask and soft mask the page
// reaches (through forms, patterns, annotations, Type 3 glyphs and inline
// images), by its declared size and, for JBIG2, by its own segment headers.
// The renderer's decoders size their buffers from these before any budget of
// ours applies, so a page over the bounds is refused, not rendered.
class CPageImageCheck : public OutputDev
{
public:
    // Samples (width × height × components) of one picture, about 2 GiB
    // decoded at four bytes a sample; a 300 dpi A0 colour scan has 420 M.
    static constexpr double kMaxImageSamples = 512.0 * 1024 * 1024;
    // Raw JBIG2 data read for the check; real pages hold a few hundred KiB.
    static constexpr int kMaxJbig2Bytes = 64 * 1024 * 1024;

    // True when page index (from 0) of document is within the bounds.
    static bool pageWithinBounds(PDFDoc &document, int index);

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return true; }
    bool useTilingPatternFill() override { return true; }
    bool tilingPatternFill(GfxState *state, Gfx *gfx, Catalog *catalog, GfxTilingPattern *pattern, const double *matrix,
                           int x0, int y0, int x1, int y1, double xStep, double yStep) override;

    void drawImageMask(GfxState *state, Object *ref, Stream *str, int width, int height, bool invert, bool interpolate,
                       bool inlineImg) override;
    void setSoftMaskFromImageMask(GfxState *state, Object *ref, Stream *str, int width, int height, bool invert,
                                  bool inlineImg, double *baseMatrix) override;
    void drawImage(GfxState *state, Object *ref, Stream *str, int width, int height, GfxImageColorMap *colorMap,
                   bool interpolate, const int *maskColors, bool inlineImg) override;
    void drawMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height, GfxImageColorMap *colorMap,
                         bool interpolate, Stream *maskStr, int maskWidth, int maskHeight, bool maskInvert,
                         bool maskInterpolate) override;
    void drawSoftMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                             GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr, int maskWidth,
                             int maskHeight, GfxImageColorMap *maskColorMap, bool maskInterpolate) override;

private:
    void check(Stream *str, int width, int height, int components, bool inlineImg);
    static bool jbig2WithinBounds(Stream *str, bool inlineImg);

    bool m_withinBounds = true;
};
