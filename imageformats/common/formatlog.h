#pragma once

#include <QLoggingCategory>

// What the codecs say when a picture fails: each plug-in logs the library's
// own message where it gets it and passes only the failure up.
Q_DECLARE_LOGGING_CATEGORY(lcImageFormats)
