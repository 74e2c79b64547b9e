// Test support: waits until a file written by the test is settled, so that
// the driver keeps the image it loads of it (LibFileSettled).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "driver/settings/base/LibPath.h"
#include "platform/text/wide_string.h"

// Returns at once for a file that cannot be opened.
inline void WaitUntilSettled(const std::string& path) {
  const std::u16string wide = platform::utf8_to_utf16(path);
  for (;;) {
    const LibReadableFile file(wide.c_str(), SIZE_MAX);
    if (!file.IsOpen() || LibFileSettled(file.Stamp())) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
