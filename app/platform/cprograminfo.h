#pragma once

#include <QString>

// What the program knows of itself and of the machine it runs on.
class CProgramInfo
{
public:
    // The program version, four parts ("1.0.0.0") as the upgrade rule compares
    // them; defined in the file the build writes (cprogramversion.cpp.in).
    static QString version();
    // Installed physical memory in bytes, 0 when unknown.
    static quint64 installedMemory();
    // True on a 64-bit processor (x86_64, arm64, ia64).
    static bool is64BitProcessor();
};
