#include "formatlog.h"

// Codec warnings are debug messages: many files in the wild carry harmless ones.
Q_LOGGING_CATEGORY(lcImageFormats, "lumivue.imageformats", QtInfoMsg)
