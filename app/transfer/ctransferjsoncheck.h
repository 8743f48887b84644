#pragma once

#include <QByteArray>

// A look at JSON text before the toolkit parses it. Qt 5.15's parser leaks
// the replaced value when a key repeats in an object, so a peer could make a
// relay grow by sending such messages; no message of ours repeats a key,
// escapes one or nests deeply, so text that does is refused unread.
struct CTransferJsonCheck
{
    static constexpr int kMaxDepth = 8;

    static bool isPlain(const QByteArray &json);
};
