#pragma once

#include <QImage>
#include <QString>

// Pictures in the formats no Debian tool here writes, laid out by the test
// from the formats' published layouts: what a real writer of each produces
// for a plain picture, so the toolkit's readers get ordinary files.
namespace FormatSamples {
// QOI, every pixel as an RGBA chunk.
QByteArray qoi(const QImage &picture);
// GIMP XCF (version 0): one visible RGBA layer in run-length-coded 64-pixel tiles.
QByteArray xcf(const QImage &picture);
// OpenEXR scan lines, uncompressed 32-bit float B, G, R channels of the
// picture's colours taken as linear values.
QByteArray exr(const QImage &picture);

// A Debian tool's encoding of picture (written as PNG first) into target:
// an empty text when it worked, else why not.
QString convertWith(const QString &tool, const QStringList &arguments, const QImage &picture, const QString &target);
} // namespace FormatSamples
