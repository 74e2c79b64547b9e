// The user agent's side of the common choosers (file, colour and folder):
// scripted answers, taken in order by the next chooser of their kind, and a
// record of every chooser shown. Without a scripted answer a chooser ends as
// a user pressing Enter would: the file dialog takes the name it was opened
// with (Cancel when it has none), the colour dialog its initial colour, and
// the folder browser (which starts on no folder) is cancelled. A file dialog
// that asks for an existing file or folder takes no other: a choice that
// names none ends it with Cancel, as a user would give up.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace platform {

enum class ChooserKind { kOpenFile, kColor, kFolder };

struct ChooserAnswer {
  ChooserKind kind = ChooserKind::kOpenFile;
  bool ok = true;
  std::u16string path;     // the file or folder chosen
  COLORREF color = 0;      // the colour chosen
  DWORD filter_index = 0;  // the file filter chosen (0: the one it opened with)
  int line = 0;            // the script line it was read from (0: given in code)

  static ChooserAnswer file(std::u16string path, DWORD filter_index = 0);
  static ChooserAnswer color_of(COLORREF color);
  static ChooserAnswer folder(std::u16string path);
  static ChooserAnswer cancel(ChooserKind kind);
};

struct ShownChooser {
  ChooserKind kind = ChooserKind::kOpenFile;
  HWND owner = nullptr;
  std::u16string title;
  std::u16string initial;               // the initial file name (files) or folder
  std::vector<std::u16string> filters;  // description and pattern, alternately
  DWORD flags = 0;
  COLORREF initial_color = 0;
  std::vector<COLORREF> custom_colors;
  bool scripted = false;
  // The choice named no existing file or folder where the dialog asks for
  // one (OFN_FILEMUSTEXIST, OFN_PATHMUSTEXIST): the dialog ended with Cancel.
  bool refused = false;
  bool ok = false;
  std::u16string chosen;
  COLORREF color = 0;
};

class ChooserAgent {
 public:
  static ChooserAgent& instance();
  void script(ChooserAnswer answer);
  // The next scripted answer of that kind, if any.
  std::optional<ChooserAnswer> take(ChooserKind kind);
  void record(ShownChooser shown);
  std::vector<ShownChooser> shown() const;
  // The scripted answers no chooser has taken, in order.
  std::vector<ChooserAnswer> pending() const;
  // Forgets answers and records (UserAgent::reset calls it too).
  void reset();

 private:
  ChooserAgent() = default;
  mutable std::mutex mutex_;
  std::deque<ChooserAnswer> answers_;
  std::vector<ShownChooser> shown_;
};

}  // namespace platform
