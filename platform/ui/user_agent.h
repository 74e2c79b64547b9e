// The user agent: who answers the user interface when there is no screen.
// Tests script its answers and read back what was shown; without a script it
// takes each box's default button and writes the box to standard error. The
// window tree and dialogs of the user interface will answer through it too.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace platform {

struct ShownMessageBox {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT type;
  int answer;
};

class UserAgent {
 public:
  static UserAgent& instance();

  // Answers for the next message boxes, in order (IDOK, IDCANCEL, IDYES, ...).
  void script_answers(const std::vector<int>& answers);
  // Forgets the script, the record of shown boxes and the active window.
  void reset();
  std::vector<ShownMessageBox> shown() const;
  // Whether boxes answered without a script are written to standard error.
  void set_echo(bool echo);

  void set_active_window(HWND window);
  HWND active_window() const;

  // Records a box and answers it: the next scripted answer, else the default.
  int answer_message_box(HWND owner, std::u16string text, std::u16string caption, UINT type);

 private:
  UserAgent() = default;
  mutable std::mutex mutex_;
  std::deque<int> script_;
  std::vector<ShownMessageBox> shown_;
  HWND active_ = nullptr;
  bool echo_ = true;
};

}  // namespace platform
