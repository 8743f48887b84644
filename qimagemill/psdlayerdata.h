#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QVector>
#include <array>
#include <memory>

// Layered-document data that the document's image-format plug-in attaches to
// an image. The image owns it and deletes it with everything it holds.

struct PsdTextPair
{
    QString key;
    QString value;
};

// One layer effect (shadow, glow, bevel, overlay, stroke …) in the plug-in's encoding.
struct PsdEffectRecord
{
    QByteArray data;
};

struct PsdLayerEffects
{
    static constexpr int Count = 11;
    std::array<std::unique_ptr<PsdEffectRecord>, Count> effects;
};

// A vector mask: one polygon of points per sub-path.
struct PsdVectorMask
{
    QList<QVector<QPointF>> paths;
};

struct PsdExtraRecord
{
    QByteArray data;
};

struct PsdLayerExtras
{
    static constexpr int RecordCount = 5;
    std::array<std::unique_ptr<PsdExtraRecord>, RecordCount> records;
    std::unique_ptr<PsdVectorMask> vectorMask;
};

struct PsdLayerData
{
    PsdLayerData() = default;
    PsdLayerData(const PsdLayerData &) = delete;
    PsdLayerData &operator=(const PsdLayerData &) = delete;
    ~PsdLayerData()
    {
        qDeleteAll(textPairs);
        qDeleteAll(names);
    }

    QString layerName;
    QString blendMode;
    QByteArray rawData;
    QList<PsdTextPair *> textPairs;
    QList<QString *> names;
    std::unique_ptr<PsdLayerEffects> effects;
    std::unique_ptr<PsdLayerExtras> extras;
    // Written by the size-only save mode: the number of bytes the encoded picture takes.
    int encodedSize = 0;
};
