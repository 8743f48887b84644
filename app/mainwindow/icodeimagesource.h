#pragma once

#include <QImage>
#include <QUrlQuery>

// What the "CodeImg" pictures come from besides Base64 text: the main window's
// current picture and the RAW reader's preview and histogram.
class ICodeImageSource
{
public:
    virtual ~ICodeImageSource() = default;
    virtual QImage getCurrentImage() const = 0;
    virtual QImage getRawPreviewImage() const = 0;
    virtual QImage getRawHistogramImage(const QUrlQuery &query) const = 0;
};
