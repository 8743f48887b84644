#pragma once

#include <QLoggingCategory>

// The folder listing's own diagnostics; the log file keeps its own lines.
Q_DECLARE_LOGGING_CATEGORY(lcBrowsing)
