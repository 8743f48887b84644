#pragma once

#include <QString>

namespace LvTransferTest {

// A JPEG of the test data, small enough to send in one go and big enough to
// span many reads; empty when the test data is missing.
QString smallPicture();

} // namespace LvTransferTest
