#pragma once

#include <QByteArray>

namespace LvTransferTest {

// Whether a child's output holds a report of the address, leak or undefined
// behaviour checkers (in a sanitized build the relay and the phone simulator
// are checked too). A report is printed and fails the running test function.
bool failOnSanitizerReport(const QByteArray &output, const char *child);

} // namespace LvTransferTest
