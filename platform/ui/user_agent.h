// The user agent: who answers the user interface when there is no screen.
// Message boxes take scripted answers; a dialog runs the steps scripted for
// it (by template id or caption) when it opens: set or type text, move the
// focus, click, choose a list or combo line, double-click, press a key, step
// a spin, move a trackbar or scroll bar, Enter, Escape, or run test code.
// Each step makes the messages and notifications a user's action makes.
// Without a script (or when the steps run out) a dialog ends with its
// default button, unless the program has nobody to stand in for the user
// (set_unscripted_dialogs_refused): such a dialog then ends at once with -1,
// refused, and such a message box is answered as a user who gives up.
// What is shown is recorded; without a script it is also written to
// standard error.
// A step that cannot be done (a control, a list line or a file that is not
// there, a control that takes no such step, a step left when its dialog or
// window had gone) ends the scripted run as a user who gives up: no step
// runs after it, the dialogs open end with Escape (Cancel), message boxes
// are answered Cancel (else No), choosers are cancelled and the program's
// window is closed. The program asks script_failure() when the run ends and
// keeps nothing of a run that failed.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win.h"

namespace platform {

struct ShownMessageBox {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT type;
  int answer;
  // Unscripted, and nobody to answer it (set_unscripted_dialogs_refused):
  // answered as a user who gives up, never with an answer that goes on.
  bool refused = false;
};

enum class StepKind {
  kSetText,      // WM_SETTEXT on the control (one EN_CHANGE for an edit)
  kType,         // focus, then one WM_CHAR per character
  kFocus,        // move the focus to the control
  kClick,        // a mouse click on a button or static
  kChoose,       // choose a list or combo line (by index, or by text)
  kDoubleClick,  // double-click a list line
  kKey,          // a key pressed in the dialog (on the control, when one is named)
  kSpin,         // up-down arrows, `number` steps (negative: down)
  kTrack,        // trackbar: thumb to `number`, or a line or page `code`
  kScroll,       // scroll-bar control: `code` (and the thumb position `number`)
  kEnter,
  kEscape,
  kTab,
  kBackTab,
  kCall,     // test code run with the dialog
  kChecked,  // the check state of a button is `number` (else the step fails)
};

struct AgentStep {
  StepKind kind = StepKind::kEnter;
  int control = 0;
  std::u16string text;
  int number = -1;
  WORD code = 0;
  std::function<void(HWND dialog)> call;
  int line = 0;  // the script line it was read from (0: given in code)

  static AgentStep set_text(int control, std::u16string text);
  static AgentStep type(int control, std::u16string text);
  static AgentStep focus(int control);
  static AgentStep click(int control);
  static AgentStep checked(int control, int state);
  static AgentStep choose(int control, int line);
  static AgentStep choose(int control, std::u16string text);
  static AgentStep double_click(int control, int line);
  static AgentStep key(int control, UINT vk);
  static AgentStep spin(int control, int steps);
  static AgentStep track(int control, WORD code, int position);
  static AgentStep scroll(int control, WORD code, int position = 0);
  static AgentStep enter();
  static AgentStep escape();
  static AgentStep tab(bool back = false);
  static AgentStep run(std::function<void(HWND dialog)> call);
};

struct DialogScript {
  int template_id = 0;     // the dialog this script is for, or
  std::u16string caption;  // its caption, when the id is 0
  std::vector<AgentStep> steps;
  int line = 0;  // the script line of the block (0: given in code)
};

struct ShownControl {
  int id = 0;
  std::u16string class_name;
  std::u16string text;  // a password field shows its password characters
  DWORD style = 0;
  bool enabled = false;
  bool visible = false;
  int check = 0;
  std::vector<std::u16string> lines;
  int current = -1;
  int position = 0;
};

struct ShownDialog {
  HWND window = nullptr;
  int template_id = 0;
  std::u16string caption;
  bool scripted = false;
  std::vector<ShownControl> at_open;   // after WM_INITDIALOG
  std::vector<ShownControl> at_close;  // when it ended
  INT_PTR result = 0;
  std::vector<std::string> errors;  // steps that could not be done
  bool refused = false;             // unscripted, and nobody to answer it

  const ShownControl* control(int id, bool at_end = true) const;
};

class UserAgent {
 public:
  static UserAgent& instance();

  // Answers for the next message boxes, in order (IDOK, IDCANCEL, IDYES, ...),
  // with the script lines they were read from (none: given in code).
  void script_answers(const std::vector<int>& answers, const std::vector<int>& lines = {});
  // Steps for the next dialog that matches; scripts are used once, in order.
  void script_dialog(DialogScript script);
  // The text form (see agent_script.h); false with "line N: ..." on error,
  // and nothing taken.
  bool load_script(std::string_view text, std::string* error);
  bool load_script_file(const std::string& path, std::string* error);
  // Forgets the scripts, the records, the active window and the refusal of
  // unscripted dialogs (program windows' scripts and records too,
  // window_agent.h).
  void reset();
  std::vector<ShownMessageBox> shown() const;
  std::vector<ShownDialog> shown_dialogs() const;
  // Whether boxes and dialogs answered without a script are written to
  // standard error.
  void set_echo(bool echo);
  // For a program whose dialogs nobody answers when there is no display (a
  // command-line program given no script): a dialog without scripted steps
  // is refused, ending with -1, rather than closed with its default button
  // on the user's behalf, and a message box without a scripted answer is
  // answered as a user who gives up (Cancel, else No, else Abort), never by
  // its default button, which may be the one that replaces or deletes what
  // the user has. A display, where one is shown, still shows them.
  void set_unscripted_dialogs_refused(bool refused);

  // Records a step that could not be done ("script line N: ..."); the first
  // one ends the scripted run (above). The program window agent and the
  // choosers report theirs here too.
  void fail(std::string message);
  // The first step that could not be done; empty while none.
  std::string failure() const;
  bool abandoned() const;
  // What the run left undone when it ends: the failure, else the first
  // scripted dialog, window, answer or choice that nothing took, else a
  // step of the program's window that never ran; empty when the script ran
  // whole. A program keeps nothing of a run for which it is not empty.
  std::string script_failure() const;

  void set_active_window(HWND window);
  HWND active_window() const;

  // Records a box and answers it: the next scripted answer, else the default.
  int answer_message_box(HWND owner, std::u16string text, std::u16string caption, UINT type);
  // Records a box a display showed and its user answered, with the others.
  void record_message_box(HWND owner, std::u16string text, std::u16string caption, UINT type,
                          int answer);
  // Runs a modal dialog's script until the dialog ends (the dialog manager
  // calls it).
  void run_dialog(HWND dialog);

 private:
  UserAgent() = default;
  mutable std::mutex mutex_;
  struct Answer {
    int answer;
    int line;
  };
  std::deque<Answer> script_;
  std::deque<DialogScript> dialogs_;
  std::string failure_;
  std::vector<ShownMessageBox> shown_;
  std::vector<ShownDialog> shown_dialogs_;
  HWND active_ = nullptr;
  bool echo_ = true;
  bool refuse_unscripted_ = false;
};

// "script line N: " before a message about what was read from line N of a
// script; empty for what was given in code (line 0).
std::string script_line(int line);
// Where a step stands: "script line N", else (given in code) "step N" of
// its block, `index` counted from 0.
std::string step_place(int line, std::size_t index);

// Takes "--script FILE" (or "--script=FILE") out of a program's arguments and
// loads it into the user agent; false with a message when the file cannot be
// read or parsed. Programs call it before they parse their own arguments.
bool take_script_option(int* argc, char** argv, std::string* error);

}  // namespace platform
