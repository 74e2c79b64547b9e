// printprefs: opens the printing preferences (the document sheet, as the
// printer folder opens it) or the printer properties (the device sheet) of
// an installed printer. Like the printer folder, it loads the printer's
// user-interface library from its driver folder and shows the driver's
// sheet through the common property sheet host; accepted printing
// preferences become the printer's own devmode (SetPrinterW level 2).
// --install installs the sample printers KRT-M35 and KRT-C55F (those not
// installed yet) from the build's driver folders as the spooler would: the
// printer, the driver's start-up event, and the driver's default devmode as
// the printer's own.
// --script FILE runs the user's steps headless (see platform/ui/agent_script.h).
// A script that did not run whole (a step on a control, list line or dialog
// that is not there, or a block nothing used) ends the command with 1 and
// "script line N: ..."; the settings stay as they were before the command,
// even what a sub-dialog's OK or the sheet's apply stored on the way.
// Without a display and without a script the sheets cannot be worked: the
// command says so, changes nothing and ends with 1.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/driver_folder.h"
#include "platform/modules/module_loader.h"
#include "platform/registry/registry_hive.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/spooler_store.h"
#include "platform/system/system.h"
#include "platform/text/text.h"
#include "platform/ui/compstui.h"
#include "platform/ui/display.h"
#include "platform/ui/user_agent.h"

namespace {

// The sample printers and their driver folders under the build's drivers/.
struct SamplePrinter {
  const char16_t* name;
  const char* folder;
};
constexpr SamplePrinter kSamplePrinters[] = {{u"KRT-M35", "KRT-M35"}, {u"KRT-C55F", "KRT-C55F"}};

// The driver's entry points the tool calls, by their export names.
using DocumentSheetsFn = LONG (*)(PROPSHEETUI_INFO*, LPARAM);
using PrinterPropertiesFn = BOOL (*)(HWND, HANDLE);
using ShowSheetFn = LONG (*)(HWND, PFNPROPSHEETUI, LPARAM, DWORD*);

constexpr DWORD kPreferencesMode = DM_IN_PROMPT | DM_OUT_BUFFER | DM_USER_DEFAULT;

void usage() {
  std::fprintf(stderr,
               "usage: printprefs [options] PRINTER     printing preferences of PRINTER\n"
               "       printprefs [options] --device PRINTER   its printer properties\n"
               "       printprefs [options] --install   installs KRT-M35 and KRT-C55F when absent\n"
               "  --root DIR       system root (default: $KRT_ROOT or the user's state folder)\n"
               "  --drivers DIR    folder of the driver folders (default: the build's)\n"
               "  --script FILE    the user's steps, run headless\n"
               "  --user           act as a user without administration rights\n");
}

int fail(const std::string& message) {
  std::fprintf(stderr, "printprefs: %s\n", message.c_str());
  return 1;
}

std::string narrow(const std::u16string& s) { return platform::utf16_to_utf8(s); }

class Module {
 public:
  explicit Module(HMODULE module) : module_(module) {}
  ~Module() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  HMODULE get() const { return module_; }
  template <typename Fn>
  Fn find(const char* name) const {
    return module_ == nullptr ? nullptr : reinterpret_cast<Fn>(GetProcAddress(module_, name));
  }

 private:
  HMODULE module_;
};

class Printer {
 public:
  // Opened for administration when the user may, else for use.
  explicit Printer(const std::u16string& name) {
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(name.c_str(), &handle_, &all)) OpenPrinterW(name.c_str(), &handle_, &use);
  }
  ~Printer() {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// A record of GetPrinterW or GetPrinterDriverW at `level`; empty on failure.
template <typename Get>
std::vector<BYTE> Fetch(Get get, HANDLE printer, DWORD level) {
  DWORD needed = 0;
  get(printer, level, nullptr, 0, &needed);
  std::vector<BYTE> bytes(needed);
  if (needed == 0 || !get(printer, level, bytes.data(), needed, &needed)) bytes.clear();
  return bytes;
}

// The printer's user-interface library, loaded from its driver folder as
// the printer folder loads it.
HMODULE LoadUiLibrary(HANDLE printer, std::string* error) {
  const std::vector<BYTE> bytes = Fetch(
      [](HANDLE h, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
        return GetPrinterDriverW(h, nullptr, level, buffer, size, needed);
      },
      printer, 3);
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(bytes.data());
  if (bytes.empty() || info->pConfigFile == nullptr || info->pConfigFile[0] == 0) {
    *error = "the printer names no user-interface library";
    return nullptr;
  }
  HMODULE module = LoadLibraryW(info->pConfigFile);
  if (module == nullptr)
    *error = "cannot load the user-interface library " + narrow(info->pConfigFile);
  return module;
}

// The platform's administrator when the user owns the system root (the
// root is theirs: they installed its printers), unless told otherwise.
void ChooseAdministrator(bool user) {
  if (user) {
    platform::set_administrator(false);
    return;
  }
  struct stat root {};
  const std::string path = platform::system_root();
  const bool owner = stat(path.c_str(), &root) != 0 || root.st_uid == geteuid();
  platform::set_administrator(owner || geteuid() == 0);
}

// Stores `devmode` as the printer's own, as the printer folder does with
// accepted printing preferences.
bool StoreDevmode(HANDLE printer, DEVMODEW* devmode, std::string* error) {
  std::vector<BYTE> bytes = Fetch(GetPrinterW, printer, 2);
  if (bytes.empty()) {
    *error = "cannot read the printer's settings";
    return false;
  }
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(bytes.data());
  info->pDevMode = devmode;
  if (!SetPrinterW(printer, 2, bytes.data(), 0)) {
    *error = "cannot store the printer's devmode (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

// Why the printer `name` does not open: absent, or its store is damaged.
std::string NoPrinter(const std::u16string& name) {
  const std::string damaged = platform::damaged_printer_store(name);
  if (damaged.empty()) return "no printer " + narrow(name);
  return "the printer store " + damaged + " of " + narrow(name) +
         " is damaged; printprefs --install installs the printer again";
}

// The settings stores under the system root (the registry, the printers,
// the forms; not the jobs) as they stood before a scripted run, so that a
// run that failed leaves them so: a sub-dialog's OK stores at once, and a
// dialog block found unused is known only after the sheet has applied.
class SettingsBefore {
 public:
  explicit SettingsBefore(bool keep) {
    if (!keep) return;
    for (const std::string& path : Stores()) stores_.emplace_back(path, TreeOf(path));
  }

  // Puts back every store that changed since (under its lock, replaced
  // atomically as any change); a store made since is left empty.
  bool Restore(std::string* error) const {
    const std::string empty = platform::serialize_hive(platform::RegKey{});
    for (const std::string& path : Stores()) {
      std::string before = empty;
      for (const auto& [kept, tree] : stores_)
        if (kept == path) before = tree;
      if (TreeOf(path) == before) continue;
      const DWORD e = platform::HiveStore(path).modify([&](platform::RegKey& root, bool* changed) {
        std::unique_ptr<platform::RegKey> old = platform::parse_hive(before);
        if (old == nullptr) return static_cast<DWORD>(ERROR_FILE_INVALID);
        root = std::move(*old);
        *changed = true;
        return static_cast<DWORD>(ERROR_SUCCESS);
      });
      if (e != ERROR_SUCCESS) {
        *error = "cannot put back " + path + " (error " + std::to_string(e) + ")";
        return false;
      }
    }
    return true;
  }

 private:
  static std::vector<std::string> Stores() {
    std::vector<std::string> out;
    const std::string jobs = platform::jobs_store().path();
    std::error_code e;
    for (std::filesystem::recursive_directory_iterator it(platform::system_root(), e), end;
         !e && it != end; it.increment(e)) {
      const std::string path = it->path().string();
      if (it->is_regular_file(e) && it->path().extension() == ".hive" && path != jobs)
        out.push_back(path);
    }
    return out;
  }
  // The store's tree in its file form; a damaged store reads as none.
  static std::string TreeOf(const std::string& path) {
    std::string bytes = platform::serialize_hive(platform::RegKey{});
    platform::HiveStore(path).read([&bytes](const platform::RegKey& root) {
      bytes = platform::serialize_hive(root);
      return static_cast<DWORD>(ERROR_SUCCESS);
    });
    return bytes;
  }

  std::vector<std::pair<std::string, std::string>> stores_;
};

// Ends a run whose script did not run whole: the settings as they were,
// and the script's line said.
int ScriptFailed(const std::string& failure, const SettingsBefore& before) {
  std::string error;
  if (!before.Restore(&error)) return fail(failure + "; " + error);
  return fail(failure + "; nothing stored");
}

int Install(const std::string& drivers) {
  for (const SamplePrinter& sample : kSamplePrinters) {
    const std::string folder = drivers + "/" + sample.folder;
    std::u16string name = sample.name;
    std::string error;
    if (Printer(name).get() != nullptr) {
      std::printf("printprefs: %s is installed already\n", narrow(name).c_str());
      continue;
    }
    // The spooler's steps: the printer, the driver's start-up event and its
    // default devmode as the printer's own.
    std::string notice;
    const bool installed =
        platform::gdi::install_printer_from_folder(name, folder, u"FILE:", &error, &notice);
    if (!notice.empty()) std::fprintf(stderr, "printprefs: warning: %s\n", notice.c_str());
    if (!installed || !platform::gdi::initialize_installed_printer(name, &error))
      return fail(error);
    std::printf("printprefs: installed %s from %s\n", narrow(name).c_str(), folder.c_str());
  }
  return 0;
}

int Preferences(const std::u16string& name, bool scripted) {
  const SettingsBefore before(scripted);
  Printer printer(name);
  if (printer.get() == nullptr) return fail(NoPrinter(name));
  std::string error;
  Module ui(LoadUiLibrary(printer.get(), &error));
  if (ui.get() == nullptr) return fail(error);
  auto sheets = ui.find<DocumentSheetsFn>("DrvDocumentPropertySheets");
  Module host(LoadLibraryW(u"compstui.dll"));
  auto show = host.find<ShowSheetFn>("CommonPropertySheetUIW");
  if (sheets == nullptr || show == nullptr) return fail("no document sheet to show");

  std::vector<BYTE> stored = Fetch(GetPrinterW, printer.get(), 2);
  DEVMODEW* in =
      stored.empty() ? nullptr : reinterpret_cast<PRINTER_INFO_2W*>(stored.data())->pDevMode;
  std::u16string device = name;
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer.get();
  header.pszPrinterName = device.data();
  header.pdmIn = in;
  // The size of the driver's devmode, then the sheet.
  const LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
  if (size <= 0) return fail("the driver gives no devmode size");
  std::vector<BYTE> out(static_cast<std::size_t>(size));
  header.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
  header.fMode = kPreferencesMode | (in != nullptr ? DM_IN_BUFFER : 0);
  platform::set_sheet_host(platform::SheetHost::kShellPreferences);
  DWORD result = CPSUI_CANCEL;
  const LONG shown = show(nullptr, sheets, reinterpret_cast<LPARAM>(&header), &result);
  const std::string failure = platform::UserAgent::instance().script_failure();
  if (!failure.empty()) return ScriptFailed(failure, before);
  if (shown < 0) return fail("the printing preferences of " + narrow(name) + " could not be shown");
  if (result != static_cast<DWORD>(CPSUI_OK)) {
    std::printf("printprefs: printing preferences of %s closed without changes\n",
                narrow(name).c_str());
    return 0;
  }
  if (!StoreDevmode(printer.get(), header.pdmOut, &error)) return fail(error);
  std::printf("printprefs: printing preferences of %s stored\n", narrow(name).c_str());
  return 0;
}

int Properties(const std::u16string& name, bool scripted) {
  const SettingsBefore before(scripted);
  Printer printer(name);
  if (printer.get() == nullptr) return fail(NoPrinter(name));
  std::string error;
  Module ui(LoadUiLibrary(printer.get(), &error));
  if (ui.get() == nullptr) return fail(error);
  auto properties = ui.find<PrinterPropertiesFn>("PrinterProperties");
  if (properties == nullptr) return fail("no device sheet to show");
  platform::set_sheet_host(platform::SheetHost::kShell);
  const bool accepted = properties(nullptr, printer.get()) != FALSE;
  const std::string failure = platform::UserAgent::instance().script_failure();
  if (!failure.empty()) return ScriptFailed(failure, before);
  std::printf("printprefs: printer properties of %s %s\n", narrow(name).c_str(),
              accepted ? "stored" : "closed without changes");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Scripted steps are the user's: no window is shown.
  bool scripted = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--script", 8) == 0) {
      setenv("KRT_UI_HEADLESS", "1", 1);
      scripted = true;
    }
  }
  std::string error;
  if (!platform::take_script_option(&argc, argv, &error)) return fail(error);
  std::string drivers = KRT_DRIVERS_FOLDER, printer;
  bool install = false, device = false, user = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--root" && has_value) {
      platform::set_system_root(argv[++i]);
    } else if (a == "--drivers" && has_value) {
      drivers = argv[++i];
    } else if (a == "--install") {
      install = true;
    } else if (a == "--device") {
      device = true;
    } else if (a == "--user") {
      user = true;
    } else if (a == "-h" || a == "--help") {
      usage();
      return 0;
    } else if (!a.empty() && a[0] != '-' && printer.empty()) {
      printer = a;
    } else {
      usage();
      return 2;
    }
  }
  if (install == !printer.empty()) {
    usage();
    return 2;
  }
  // A sheet nobody can see would end by its default button, OK, and store
  // what nobody chose: without a display only a script may work it.
  if (!install && !platform::display_or_headless("printprefs")) return 1;
  // The system root must be the user's alone before anything goes into it.
  if (!platform::check_system_root(&error)) return fail(error);
  ChooseAdministrator(user);
  if (install) {
    // Installing shows no window: a script's steps would all go unused.
    const std::string failure = platform::UserAgent::instance().script_failure();
    if (!failure.empty()) return fail(failure + "; nothing installed");
    return Install(drivers);
  }
  const std::u16string name = platform::utf8_to_utf16(printer);
  return device ? Properties(name, scripted) : Preferences(name, scripted);
}
