#pragma once

#include <QString>

// Where the phone keeps a file a peer offers: a safe base name of the offered
// one in dir, numbered when that name (or its part file) is taken.
namespace CPhoneFiles {

QString freePath(const QString &dir, const QString &offeredName);

} // namespace CPhoneFiles
