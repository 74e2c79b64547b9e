// The preview program: shows the job file named on the command line page by
// page and ends with exit code 1 when the user starts printing, 0 when the
// window is closed (or nothing could be shown; started without a file, it
// prints how to start it on standard error). Any file its user names
// opens, wherever it lies: the program maps the whole file system for its
// file calls. Its menus, keyboard table, toolbar images, texts and dialogs
// come from "Pivlen.krs" beside the program. "--script FILE" lets the user
// agent play the user (no window is shown then); with a file but without a
// display and without a script the program says so in one line and ends
// with 0 at once, as a preview whose start-up failed: closed without
// printing (the graphics library sends nothing then). A
// script that did not run whole (a step on a control, list line, command or
// dialog that is not there, or a block nothing used) ends the program with
// 2 and "script line N: ...", its settings file as it was before the run.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/atomic_file.h"
#include "platform/files/path_map.h"
#include "platform/modules/module_loader.h"
#include "platform/modules/resource_file.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"
#include "platform/ui/display.h"
#include "platform/ui/user_agent.h"
#include "preview/pivlen/COrvinaApp.h"
#include "preview/pivlen/PivlenProgram.h"
#include "raster/mrc/RstRegisterFormats.h"

namespace {

void ProgramAnchor() {}

// The exit code of a run without a display: the start-up failed, and the
// job is not sent unseen (0, as for a preview closed without printing).
constexpr int kExitNoDisplay = 0;
// The exit code of a scripted run whose script did not run whole.
constexpr int kExitScriptFailed = 2;

// The settings file as it was before a scripted run, put back when the run
// fails: what the failed run's dialogs and its closing wrote goes.
class SettingsBefore {
 public:
  explicit SettingsBefore(bool keep) {
    char profile[MAX_PATH] = {};
    if (!keep || !COrvinaApp::MakeProfilePath(profile) ||
        platform::resolve_path_ansi(profile, &path_) != ERROR_SUCCESS) {
      path_.clear();
      return;
    }
    existed_ = platform::read_file(path_, &bytes_) == ERROR_SUCCESS;
  }
  bool Restore() const {
    if (path_.empty()) return true;
    if (!existed_) return std::remove(path_.c_str()) == 0 || errno == ENOENT;
    return platform::write_file_atomic(path_, bytes_) == ERROR_SUCCESS;
  }

 private:
  std::string path_;
  bool existed_ = false;
  std::string bytes_;
};

// The program's resource file, loaded as data; null when it is missing.
HMODULE LoadResources() {
  const std::string folder =
      platform::folder_of_address(reinterpret_cast<const void*>(&ProgramAnchor));
  const std::u16string path = platform::utf8_to_utf16(folder + "/Pivlen.krs");
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

}  // namespace

int main(int argc, char** argv) {
  TakeEndRequests();
  // Scripted steps are the user's: no window is shown.
  bool scripted = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--script", 8) == 0) {
      setenv("KRT_UI_HEADLESS", "1", 1);
      scripted = true;
    }
  }
  std::string error;
  if (!platform::take_script_option(&argc, argv, &error)) {
    std::fprintf(stderr, "pivlen: %s\n", error.c_str());
    return PreviewExitClose;
  }
  // Started without a file, the program says how to start it and ends as
  // a closed preview does, before it asks for a display: with nothing to
  // show, whether one can be opened does not matter.
  if (COrvinaApp::FileArgument(argc, argv) == nullptr) {
    std::fprintf(stderr, "usage: pivlen JOB-FILE [/M]\n");
    return PreviewExitClose;
  }
  // A window nobody can see would only close unseen.
  if (!platform::display_or_headless("pivlen")) return kExitNoDisplay;
  // The files a user names are the user's own: the file calls of this
  // program reach the whole file system, as far as the user's rights go.
  platform::map_file_system_drive(true);
  // Its narrow names are the file system's own, in UTF-8 as the command
  // line and the desktop give them: the narrow file calls take them so,
  // whatever page the driver's narrow texts use.
  platform::set_ansi_code_page(CP_UTF8);
  rst_register_formats();
  HMODULE resources = LoadResources();
  if (resources == nullptr) {
    std::fprintf(stderr, "pivlen: the resource file Pivlen.krs is missing\n");
    return PreviewExitClose;
  }
  const SettingsBefore before(scripted);
  const int code = RunPivlen(argc, argv, resources);
  FreeLibrary(resources);
  const std::string failure = platform::UserAgent::instance().script_failure();
  if (!failure.empty()) {
    const bool restored = before.Restore();
    std::fprintf(stderr, "pivlen: %s; %s\n", failure.c_str(),
                 restored ? "the settings are as they were" : "the settings could not be put back");
    return kExitScriptFailed;
  }
  return code;
}
