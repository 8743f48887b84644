#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>

// The service's image generation: no model, but a picture made only from the
// prompt — its SHA-256 picks a two-colour gradient and a few soft discs, so
// the same prompt gives the same picture and different prompts differ.
class CImageGenerator
{
public:
    static QImage fromText(const QString &prompt, const QSize &size);
    // A prompt and look to start from, picked at random.
    static QJsonObject randomTemplate();
};
