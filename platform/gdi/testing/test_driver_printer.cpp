/*
 * Sets up a printer for the test driver and undoes it again. The install step switches the
 * administrator override on first, then makes the driver folder, installs, opens and loads,
 * stopping at the first failure. Whatever was obtained by then stays in the members, and the
 * destructor releases just that. The log is fetched through a function looked up in the loaded
 * module, so without a module it reads as empty.
 */
#include "platform/gdi/testing/test_driver_printer.h"

#include <algorithm>

#include "platform/files/files.h"
#include "platform/modules/modules.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace platform::gdi::testing {

TestDriverPrinter::~TestDriverPrinter() {
  if (module_ != nullptr) FreeLibrary(module_);
  if (printer_ != nullptr) ClosePrinter(printer_);
  if (administrator_) platform::set_administrator(std::nullopt);
}

bool TestDriverPrinter::install(const std::string& root, const std::u16string& name,
                                const std::string& driver_path, const std::u16string& config_file) {
  platform::set_administrator(true);
  administrator_ = true;
  platform::PrinterSetup s;
  s.name = name;
  s.driver_name = u"Test Driver";
  s.driver_folder = platform::utf8_to_utf16(root + "/drivers");
  s.driver_path = u"libkrttestdriver.so";
  s.config_file = config_file;
  s.port = u"FILE:";
  if (!platform::make_directories(root + "/drivers")) return false;
  if (platform::install_printer(s) != ERROR_SUCCESS) return false;
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(s.name.c_str(), &printer_, &d)) return false;
  module_ = LoadLibraryW(platform::utf8_to_utf16(driver_path).c_str());
  return module_ != nullptr;
}

std::string TestDriverPrinter::take_log() const {
  if (module_ == nullptr) return "";
  auto take =
      reinterpret_cast<ULONG (*)(char*, ULONG)>(GetProcAddress(module_, "TestDriverTakeLog"));
  if (take == nullptr) return "";
  std::string log(1 << 20, '\0');
  ULONG n = take(log.data(), ULONG(log.size()));
  // The returned count is capped at 1048575, one less than the buffer, so resize can only shrink
  // the string.
  log.resize(std::min<std::size_t>(n, log.size() - 1));
  return log;
}

}  // namespace platform::gdi::testing
