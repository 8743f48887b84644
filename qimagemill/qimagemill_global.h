/*
 * Exports symbols when building the library and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(QIMAGEMILL_LIBRARY)
#define QIMAGEMILL_EXPORT Q_DECL_EXPORT
#else
#define QIMAGEMILL_EXPORT Q_DECL_IMPORT
#endif
