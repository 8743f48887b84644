#pragma once

#include <QtGlobal>

class QSignalSpy;

// Small waits and probes the transfer tests share.
namespace LvTransferTest {

// Waits until a spy on userRegister has caught the given outcome.
bool waitRegister(QSignalSpy &spy, bool success, int status, int timeoutMs = 8000);

// A port on 127.0.0.1 nobody listens on: taken and given back at once, so it
// is free to listen on, or closed to whoever connects.
quint16 unusedPort();

} // namespace LvTransferTest
