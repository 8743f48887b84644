#pragma once

#include <QLoggingCategory>

// The online services' own diagnostics. Tokens never reach these lines.
Q_DECLARE_LOGGING_CATEGORY(lcOnline)
