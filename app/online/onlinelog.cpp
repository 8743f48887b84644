/*
 * Defines the lcOnline logging category, named lumivue.online.
 */
#include "onlinelog.h"

Q_LOGGING_CATEGORY(lcOnline, "lumivue.online")
