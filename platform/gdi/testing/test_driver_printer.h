// A printer of the recording test driver for tests (under a test root, as
// administrator): installed with a file port, opened, the driver library
// held loaded so that its call log outlives each driver's last user.
#pragma once

#include <string>

#include "platform/win/win.h"

namespace platform::gdi::testing {

class TestDriverPrinter {
 public:
  TestDriverPrinter() = default;
  ~TestDriverPrinter();
  TestDriverPrinter(const TestDriverPrinter&) = delete;
  TestDriverPrinter& operator=(const TestDriverPrinter&) = delete;

  // Installs and opens the printer `name` with the driver at `driver_path`
  // under `root` (and the user-interface library `config_file` of the
  // driver folder, when given); false on any failure.
  bool install(const std::string& root, const std::u16string& name, const std::string& driver_path,
               const std::u16string& config_file = {});
  HANDLE printer() const { return printer_; }
  HMODULE module() const { return module_; }
  // The driver's call log since the last take, emptied.
  std::string take_log() const;

 private:
  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
  bool administrator_ = false;
};

}  // namespace platform::gdi::testing
