/*
 * Defines the logging category that the folder listing's diagnostics are written under.
 */
#include "browsinglog.h"

Q_LOGGING_CATEGORY(lcBrowsing, "lumivue.browsing")
