#pragma once

#include <QByteArray>

// The markers around one transfer message on a TCP stream. Both are ASCII, so
// they are found in the bytes themselves, whatever UTF-8 a read cut in half.
struct CTransferFrame
{
    static constexpr char kBegin[] = "&$#@js~^@[{:";
    static constexpr char kEnd[] = ":}]&$~js@#@";
    static constexpr int kBeginSize = sizeof(kBegin) - 1;
    static constexpr int kEndSize = sizeof(kEnd) - 1;
    // A message's JSON is a few hundred bytes; more is refused, so a peer
    // cannot make a reader hold more than this per connection.
    static constexpr int kDefaultMaxPayload = 64 * 1024;

    static QByteArray wrap(const QByteArray &payload);
};
