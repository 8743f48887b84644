#pragma once

#include <QImage>
#include <QLibrary>
#include <QString>

#include "pdf2pnginterface.h"

// The page plug-in loaded into this process: only in a page worker
// (CPageWorker), which renders documents of unknown origin inside its limits.
// The file is loaded only when its signature checks out with the shipped key
// (a file in the user's folder is no more trusted than the download it came
// from) and stays loaded while the object lives. One thread uses it.
class CPdfPluginLibrary
{
public:
    enum class State { Loaded, NotLoaded, NotResolved };

    // Checks file's signature; false with the reason logged when it fails.
    static bool isTrusted(const QString &file);

    explicit CPdfPluginLibrary(const QString &file);
    State state() const { return m_state; }
    // Page index (from 0) at dpi, or a null picture.
    QImage page(const QString &document, int index, int dpi) const;
    // How many pages the document has (0 when it cannot be used): "pdf2png"
    // at no resolution, which renders nothing but still answers one (null)
    // picture per page.
    int pageCount(const QString &document) const;

private:
    QLibrary m_library;
    State m_state = State::NotLoaded;
    Pdf2PngFunction m_pages = nullptr;
    GetIndexImgFunction m_page = nullptr;
};
