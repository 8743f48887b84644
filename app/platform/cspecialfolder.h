#pragma once

#include <QString>

// The user's roaming application-data folder (where the program keeps its own
// "lumivue/" folder): LUMIVUE_DATA_DIR when set, else the XDG data home.
class CSpecialFolder
{
public:
    // Without a trailing separator; empty when it cannot be determined.
    static QString appData();
};
