#pragma once

#include <QString>

// Looks up user-visible texts by their "IDS_" identifier.
class ILocalize
{
public:
    virtual ~ILocalize() = default;
    // The text of strId in the current language, or defaultString when there is none.
    virtual QString getString(QString strId, QString defaultString = QString()) = 0;
};
