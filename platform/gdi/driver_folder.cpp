/*
 * Installs a printer from a folder described by driver.txt and prepares it for use.
 * install_printer_from_folder parses the list into a PrinterSetup and hands it to the spooler;
 * initialize_installed_printer then asks the spooler which user-interface library the driver has
 * and lets that library supply the printer's default devmode. open_or_install_printer chains the
 * two when a plain open fails, so installation has to precede initialization. Failures are
 * reported through the error string, which callers must supply, as it is written without a null
 * check.
 */
#include "platform/gdi/driver_folder.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/modules/module_loader.h"
#include "platform/spooler/spooler_api.h"
#include "platform/text/wide_string.h"

namespace platform::gdi {
namespace {

// Largest driver.txt read.
constexpr std::streamsize kMaxListBytes = 1 << 16;

// The user-interface library's entry points of printer installation.
using PrinterEventFn = BOOL (*)(LPWSTR, int, DWORD, LPARAM);
using ConvertDevModeFn = BOOL (*)(LPCWSTR, const DEVMODEW*, DEVMODEW*, LONG*, DWORD);
constexpr int kPrinterEventInitialize = 3;
// Passed as the mode in both DrvConvertDevMode calls, the one asking for the size and the one
// filling the buffer.
constexpr DWORD kConvertDriverDefault = 0x04;
// Largest devmode a driver may ask for.
constexpr LONG kMaxDevmodeBytes = 1 << 20;

// Owns one loaded module for the length of a scope. Copying is deleted because two owners would
// free the same module twice. Function pointers obtained from find are valid only while the object
// lives.
class Library {
 public:
  explicit Library(const std::u16string& path) : module_(LoadLibraryW(path.c_str())) {}
  ~Library() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  HMODULE get() const { return module_; }
  template <typename Fn>
  Fn find(const char* name) const {
    // Gives null both for a library that did not load and for a missing entry point, so callers
    // test the result before calling it.
    return module_ == nullptr ? nullptr : reinterpret_cast<Fn>(GetProcAddress(module_, name));
  }

 private:
  HMODULE module_;
};

// The spooler's steps after adding a printer: the driver's start-up event,
// then the driver's defaults as the printer's devmode.
bool initialize_printer(const std::u16string& name, const std::u16string& library_path,
                        std::string* error) {
  // Stays in scope until the function returns, which keeps the library loaded across the calls
  // made into it.
  Library ui(library_path);
  if (ui.get() == nullptr) {
    *error = "cannot load the user-interface library " + platform::utf16_to_utf8(library_path);
    return false;
  }
  auto event = ui.find<PrinterEventFn>("DrvPrinterEvent");
  auto convert = ui.find<ConvertDevModeFn>("DrvConvertDevMode");
  if (event == nullptr || convert == nullptr) {
    *error = "the user-interface library lacks the installation entry points";
    return false;
  }
  // The event function takes a non-const string, so it gets a copy and the caller's name cannot be
  // altered.
  std::u16string writable = name;
  event(writable.data(), kPrinterEventInitialize, 0, 0);
  LONG size = 0;
  // With no output buffer this call only asks for the size; its result is not used, because the
  // size itself is checked next.
  convert(name.c_str(), nullptr, nullptr, &size, kConvertDriverDefault);
  // The size comes from the driver, so it is bounded before memory is allocated from it. If the
  // driver leaves it at 0, that is refused here as well.
  if (size < LONG(sizeof(DEVMODEW)) || size > kMaxDevmodeBytes) {
    *error = "the driver gives no devmode size";
    return false;
  }
  std::vector<BYTE> defaults(static_cast<std::size_t>(size));
  auto* devmode = reinterpret_cast<DEVMODEW*>(defaults.data());
  if (!convert(name.c_str(), nullptr, devmode, &size, kConvertDriverDefault)) {
    *error = "the driver gives no default devmode for " + platform::utf16_to_utf8(name);
    return false;
  }
  // Storing settings with SetPrinterW needs more than the use access that is enough for printing.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.c_str(), &printer, &all)) {
    *error = "cannot open the printer " + platform::utf16_to_utf8(name);
    return false;
  }
  DWORD needed = 0;
  // The first call reports the bytes needed and the second fills the buffer. The count is compared
  // with the record size before the buffer is read as a PRINTER_INFO_2W.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  bool ok =
      needed >= sizeof(PRINTER_INFO_2W) && GetPrinterW(printer, 2, info.data(), needed, &needed);
  if (ok) {
    // Only the devmode pointer is replaced; the other settings go back as they were read. Their
    // strings point into info and the devmode into defaults, so both buffers must live until
    // SetPrinterW returns.
    reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode = devmode;
    ok = SetPrinterW(printer, 2, info.data(), 0) != FALSE;
  }
  ClosePrinter(printer);
  if (!ok)
    *error = "cannot store the printer's devmode (error " + std::to_string(GetLastError()) + ")";
  return ok;
}

// A file name within the folder: no separators, no "." or "..".
bool plain_name(const std::string& name) {
  // An embedded NUL is refused too, since it would end the name early wherever it is passed on as
  // a C string.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

bool install_printer_from_folder(const std::u16string& name, const std::string& folder,
                                 const std::u16string& port, std::string* error,
                                 std::string* notice) {
  if (folder.empty() || folder[0] != '/') {
    *error = "the driver folder " + folder + " is not an absolute path";
    return false;
  }
  std::ifstream in(folder + "/driver.txt", std::ios::binary);
  // One byte more than the limit is requested, so that reaching the end of the file proves it
  // fits. A file of 65536 bytes hits the end and passes, while one of 65537 fills the request
  // without doing so and is refused. A file that cannot be opened never sets the end flag and
  // fails the same test.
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
    // Opened in binary mode, the file keeps the carriage returns of CRLF line ends, which would
    // otherwise become part of the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t eq = line.find('=');
    // Blank lines, comments and lines without an equals sign are skipped, and a key that matches
    // no case below is ignored.
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    // Splits at the first equals sign, so "name=A=B" gives the value "A=B". Spaces are kept, so
    // "name =A" has the key "name " and matches nothing.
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
        // Each file line adds an entry, whereas for the other keys a repeated line replaces the
        // earlier value.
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
  // These two are the required entries; the data, config, help and file lines may be absent.
  if (setup.driver_name.empty() || setup.driver_path.empty()) {
    *error = "driver.txt in " + folder + " names no driver or no library";
    return false;
  }
  // A damaged store would refuse every change: it is kept aside for a look,
  // and the printer starts afresh from its folder.
  if (const std::string damaged = platform::damaged_printer_store(name); !damaged.empty()) {
    // This must happen before install_printer, and errno is read for the message straight after
    // the failed move.
    if (!platform::set_aside_damaged_store(damaged)) {
      *error = "the printer store " + damaged +
               " is damaged and cannot be moved aside: " + std::strerror(errno);
      return false;
    }
    if (notice != nullptr)
      *notice = "the printer store " + damaged + " was damaged: kept as " + damaged +
                ".damaged; the printer is installed again from " + folder;
  }
  DWORD rc = platform::install_printer(setup);
  if (rc != ERROR_SUCCESS) {
    *error = "the spooler did not install the printer (error " + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

bool initialize_installed_printer(const std::u16string& name, std::string* error) {
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.c_str(), &printer, &use)) {
    *error = "cannot open the printer " + platform::utf16_to_utf8(name);
    return false;
  }
  // Same two-step query as for the printer record: size first, then the data.
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> bytes(needed);
  const bool read = needed >= sizeof(DRIVER_INFO_3W) &&
                    GetPrinterDriverW(printer, nullptr, 3, bytes.data(), needed, &needed);
  ClosePrinter(printer);
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(bytes.data());
  // The order of the tests matters: info may point at an empty buffer, and read is what rules that
  // out.
  if (!read || info->pConfigFile == nullptr || info->pConfigFile[0] == 0) return true;
  // The library path still points into bytes; it is copied into a string for the call.
  return initialize_printer(name, info->pConfigFile, error);
}

HANDLE open_or_install_printer(const std::u16string& name, const std::string& folder,
                               const std::u16string& port, std::string* error,
                               std::string* notice) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE printer = nullptr;
  // A printer that opens is returned as it is: the folder is not read and its devmode is not
  // touched.
  if (OpenPrinterW(name.c_str(), &printer, &defaults)) return printer;
  // The second step runs only if the first succeeded, so the error text is that of the step that
  // failed.
  if (!install_printer_from_folder(name, folder, port, error, notice) ||
      !initialize_installed_printer(name, error))
    return nullptr;
  // Opened again with use access only; the caller owns the handle and has to close it.
  if (!OpenPrinterW(name.c_str(), &printer, &defaults)) {
    *error =
        "the printer it installed does not open (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  return printer;
}

}  // namespace platform::gdi
