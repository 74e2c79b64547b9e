// Test helper: one more printer of the driver in a test root, with its own
// driver library path and port.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/spooler/spooler.h"
#include "platform/text/wide_string.h"

namespace job_test {

// Installs the printer over the sample model `dataFile` in `folder` and
// opens it; null when either fails.
inline HANDLE InstallAndOpen(const char16_t* name, const std::string& folder,
                             const char16_t* driverPath, const char16_t* port,
                             const char16_t* dataFile = u"KRTM35.DDD") {
  platform::PrinterSetup s;
  s.name = name;
  s.driver_name = u"ZN KRT Driver";
  s.driver_folder = platform::utf8_to_utf16(folder);
  s.driver_path = driverPath;
  s.data_file = dataFile;
  s.port = port;
  HANDLE handle = nullptr;
  if (platform::install_printer(s) != ERROR_SUCCESS || !OpenPrinterW(name, &handle, nullptr))
    return nullptr;
  return handle;
}

}  // namespace job_test
