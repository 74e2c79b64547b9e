#include "platform/gdi/driver_folder.h"

#include <fstream>
#include <sstream>

#include "platform/spooler/spooler_api.h"
#include "platform/text/wide_string.h"

namespace platform::gdi {
namespace {

// Largest driver.txt read.
constexpr std::streamsize kMaxListBytes = 1 << 16;

// A file name within the folder: no separators, no "." or "..".
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

bool install_printer_from_folder(const std::u16string& name, const std::string& folder,
                                 const std::u16string& port, std::string* error) {
  if (folder.empty() || folder[0] != '/') {
    *error = "the driver folder " + folder + " is not an absolute path";
    return false;
  }
  std::ifstream in(folder + "/driver.txt", std::ios::binary);
  std::string text(std::size_t(kMaxListBytes) + 1, '\0');
  in.read(text.data(), kMaxListBytes + 1);
  if (!in.eof() || in.gcount() > kMaxListBytes) {
    *error = "no readable driver.txt in the driver folder " + folder;
    return false;
  }
  text.resize(std::size_t(in.gcount()));
  platform::PrinterSetup setup;
  setup.name = name;
  setup.driver_folder = platform::utf8_to_utf16(folder);
  setup.port = port;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "name") {
      setup.driver_name = platform::utf8_to_utf16(value);
    } else if (key == "driver" || key == "file") {
      if (!plain_name(value)) {
        *error = "driver.txt in " + folder + " names a file outside its folder: " + value;
        return false;
      }
      if (key == "driver") {
        setup.driver_path = platform::utf8_to_utf16(value);
      } else {
        setup.dependent_files.push_back(platform::utf8_to_utf16(value));
      }
    } else if (key == "data" || key == "config" || key == "help") {
      if (!plain_name(value)) {
        *error = "driver.txt in " + folder + " names a file outside its folder: " + value;
        return false;
      }
      std::u16string& field = key == "data"     ? setup.data_file
                              : key == "config" ? setup.config_file
                                                : setup.help_file;
      field = platform::utf8_to_utf16(value);
    }
  }
  if (setup.driver_name.empty() || setup.driver_path.empty()) {
    *error = "driver.txt in " + folder + " names no driver or no library";
    return false;
  }
  DWORD rc = platform::install_printer(setup);
  if (rc != ERROR_SUCCESS) {
    *error = "the spooler did not install the printer (error " + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

HANDLE open_or_install_printer(const std::u16string& name, const std::string& folder,
                               const std::u16string& port, std::string* error) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE printer = nullptr;
  if (OpenPrinterW(name.c_str(), &printer, &defaults)) return printer;
  if (!install_printer_from_folder(name, folder, port, error)) return nullptr;
  if (!OpenPrinterW(name.c_str(), &printer, &defaults)) {
    *error =
        "the printer it installed does not open (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  return printer;
}

}  // namespace platform::gdi
