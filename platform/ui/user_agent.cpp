/*
 * Stands in for the person at the screen: it answers message boxes from a queue and works dialogs
 * through scripted steps. Scripts are parsed into queues of dialogs and answers, while chooser and
 * window entries go to their own agents. When a dialog runs, the first queued script that matches
 * it is taken out, its steps are performed with the message queue drained between them, and the
 * dialog is then brought to an end. The first failure is kept and makes later boxes and dialogs
 * give up. One mutex guards the shared state and is released before steps run. The final check
 * reports what was left unused.
 */
#include "platform/ui/user_agent.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/text/wide_string.h"
#include "platform/ui/agent_script.h"
#include "platform/ui/chooser_agent.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_agent.h"
#include "platform/ui/window_table.h"

namespace platform {
namespace {

std::vector<ShownControl> snapshot(HWND dialog) {
  std::vector<ShownControl> out;
  for (HWND c : detail::children_of(dialog)) {
    ShownControl s;
    s.id = detail::id_of(c);
    s.class_name = window_class(c);
    // The extra character is room for the terminating null, which GetWindowTextW counts in its
    // size limit. A text of 3 characters gets a buffer of 4, and the resize to the returned count
    // drops the null again.
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(c)) + 1, u'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(c, text.data(), static_cast<int>(text.size()))));
    s.text = std::move(text);
    s.style = detail::style_of(c);
    s.enabled = IsWindowEnabled(c) != 0;
    s.visible = IsWindowVisible(c) != 0;
    // A masked edit control is recorded as the mask repeated to the same length, so "abc" behind
    // '*' becomes "***" and the typed text stays out of the record.
    if (equal_no_case(s.class_name, u"Edit")) {
      const auto password = static_cast<WCHAR>(SendMessageW(c, EM_GETPASSWORDCHAR, 0, 0));
      if (password != 0) s.text.assign(s.text.size(), password);
    }
    // BM_GETCHECK belongs to the Button class, so controls of other classes keep the default check
    // value.
    if (equal_no_case(s.class_name, u"Button"))
      s.check = static_cast<int>(SendMessageW(c, BM_GETCHECK, 0, 0));
    s.lines = detail::control_lines(c);
    s.current = detail::list_current(c);
    s.position = detail::control_position(c);
    out.push_back(std::move(s));
  }
  return out;
}

// The control a step names: one of the dialog's own, else one of a shown
// child dialog in it (the current page of a property sheet).
HWND step_control(HWND dialog, int id) {
  // The dialog's own controls are tried first, so an id used both here and on a page means the
  // dialog's.
  for (HWND c : detail::children_of(dialog))
    if (detail::id_of(c) == id) return c;
  for (HWND c : detail::children_of(dialog)) {
    // Hidden pages are passed over, because several pages of a sheet may use the same id and the
    // user can only reach the shown one. The search goes one level down and no further.
    if (detail::dialog_words(c) == nullptr || !detail::shown(c)) continue;
    for (HWND inner : detail::children_of(c))
      if (detail::id_of(inner) == id) return inner;
  }
  return nullptr;
}

// Runs one step; an error text when it cannot be done.
std::string run_step(HWND dialog, const AgentStep& step) {
  HWND control = nullptr;
  // Steps that act on the dialog as a whole carry no control. A key step with control 0 counts
  // among them, and its key is sent without moving the focus first.
  const bool needs_control = step.kind != StepKind::kEnter && step.kind != StepKind::kEscape &&
                             step.kind != StepKind::kTab && step.kind != StepKind::kBackTab &&
                             step.kind != StepKind::kCall &&
                             !(step.kind == StepKind::kKey && step.control == 0);
  if (needs_control) {
    control = step_control(dialog, step.control);
    if (control == nullptr) return "no control " + std::to_string(step.control);
  }
  const std::string refused = "control " + std::to_string(step.control) + " cannot take the step";
  switch (step.kind) {
    case StepKind::kSetText:
      // Sets the text directly, without the visible and enabled checks or the focus change that
      // typing goes through.
      SetWindowTextW(control, step.text.c_str());
      return {};
    case StepKind::kType:
      if (!IsWindowVisible(control) || !IsWindowEnabled(control)) return refused;
      focus_dialog_control(control);
      // The window is tested again before each character, since the program's handling of an
      // earlier one may have destroyed the control.
      for (WCHAR c : step.text)
        if (!IsWindow(control) || !detail::user_type_char(control, c)) return refused;
      return {};
    case StepKind::kFocus:
      if (!IsWindowVisible(control) || !IsWindowEnabled(control)) return refused;
      focus_dialog_control(control);
      return {};
    case StepKind::kClick:
      return detail::user_click(control) ? std::string() : refused;
    case StepKind::kChoose:
    case StepKind::kDoubleClick: {
      // A number of 0 or more is the line itself; a negative one, as the text form of choose
      // stores, means the line is looked up by its text.
      const int line = step.number >= 0 ? step.number : detail::find_line(control, step.text);
      if (line < 0)
        return "no line \"" + utf16_to_utf8(step.text) + "\" in control " +
               std::to_string(step.control);
      const bool done = step.kind == StepKind::kChoose
                            ? detail::user_choose_line(control, line)
                            : detail::user_double_click_line(control, line);
      return done ? std::string() : refused;
    }
    case StepKind::kKey:
      if (control != nullptr) {
        if (!IsWindowVisible(control) || !IsWindowEnabled(control)) return refused;
        focus_dialog_control(control);
      }
      dialog_key(dialog, static_cast<UINT>(step.number));
      return {};
    case StepKind::kSpin:
      return detail::user_spin(control, step.number) ? std::string() : refused;
    case StepKind::kTrack:
      return detail::user_track(control, step.code, step.number) ? std::string() : refused;
    case StepKind::kScroll:
      return detail::user_scroll(control, step.code, step.number) ? std::string() : refused;
    case StepKind::kEnter:
      dialog_key(dialog, VK_RETURN);
      return {};
    case StepKind::kEscape:
      dialog_key(dialog, VK_ESCAPE);
      return {};
    case StepKind::kTab:
    case StepKind::kBackTab:
      dialog_key(dialog, VK_TAB, step.kind == StepKind::kBackTab);
      return {};
    case StepKind::kCall:
      // An empty function is skipped and the step counts as done, as calling it would throw.
      if (step.call) step.call(dialog);
      return {};
    // This step only tests and changes nothing. A button found at 0 where 1 was wanted gives
    // "control 5 has check state 0, not 1", which fails the run like any other step error.
    case StepKind::kChecked: {
      const auto state = static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0));
      if (state == step.number) return {};
      return "control " + std::to_string(step.control) + " has check state " +
             std::to_string(state) + ", not " + std::to_string(step.number);
    }
  }
  return "unknown step";
}

// IsWindow comes first so that a dialog already destroyed counts as over without being asked for
// its state.
bool over(HWND dialog) { return !IsWindow(dialog) || dialog_ended(dialog); }

std::string dialog_name(const ShownDialog& d) {
  return d.caption.empty() ? "dialog " + std::to_string(d.template_id)
                           : "dialog \"" + utf16_to_utf8(d.caption) + "\"";
}

// What a script named a dialog by.
std::string dialog_name(const DialogScript& d) {
  return d.template_id != 0 ? "dialog " + std::to_string(d.template_id)
                            : "dialog \"" + utf16_to_utf8(d.caption) + "\"";
}

// The answer of a user who gives up: Cancel, else No, else Abort, else OK.
int giving_up_answer(UINT type) {
  // Indexed by the button set in the low bits of the type, from MB_OK at 0 to MB_CANCELTRYCONTINUE
  // at 6. MB_YESNO with a question icon is 0x24; masked it is 4, which gives IDNO. Values past the
  // table fall back to IDOK.
  static const int kAnswers[] = {IDOK, IDCANCEL, IDABORT, IDCANCEL, IDNO, IDCANCEL, IDCANCEL};
  const UINT kind = type & MB_TYPEMASK;
  return kind < std::size(kAnswers) ? kAnswers[kind] : IDOK;
}

const char* chooser_name(ChooserKind kind) {
  switch (kind) {
    case ChooserKind::kOpenFile:
      return "file dialog";
    case ChooserKind::kColor:
      return "colour dialog";
    case ChooserKind::kFolder:
      return "folder browser";
  }
  return "chooser";
}

// What the dialog's loop does before each turn of the user: the posted
// messages delivered, then the dialogs shown since drawn (the dialog at its
// opening, a page a step showed), then what their drawing posted.
void idle(HWND dialog) {
  deliver_posted_messages();
  // A delivered message may have ended the dialog, and then there is nothing left to draw.
  if (over(dialog)) return;
  draw_dialogs(dialog);
  deliver_posted_messages();
}

}  // namespace

// The factories build on one another: a later one takes the step of an earlier one and replaces
// its kind, so a field added to a base step reaches the steps derived from it.
AgentStep AgentStep::set_text(int control, std::u16string text) {
  AgentStep s;
  s.kind = StepKind::kSetText;
  s.control = control;
  s.text = std::move(text);
  return s;
}
AgentStep AgentStep::type(int control, std::u16string text) {
  AgentStep s = set_text(control, std::move(text));
  s.kind = StepKind::kType;
  return s;
}
AgentStep AgentStep::focus(int control) {
  AgentStep s;
  s.kind = StepKind::kFocus;
  s.control = control;
  return s;
}
AgentStep AgentStep::click(int control) {
  AgentStep s = focus(control);
  s.kind = StepKind::kClick;
  return s;
}
AgentStep AgentStep::checked(int control, int state) {
  AgentStep s = focus(control);
  s.kind = StepKind::kChecked;
  s.number = state;
  return s;
}
AgentStep AgentStep::choose(int control, int line) {
  AgentStep s = focus(control);
  s.kind = StepKind::kChoose;
  s.number = line;
  return s;
}
AgentStep AgentStep::choose(int control, std::u16string text) {
  // The -1 makes run_step search for the text instead of using a line number.
  AgentStep s = choose(control, -1);
  s.text = std::move(text);
  return s;
}
AgentStep AgentStep::double_click(int control, int line) {
  AgentStep s = choose(control, line);
  s.kind = StepKind::kDoubleClick;
  return s;
}
AgentStep AgentStep::key(int control, UINT vk) {
  AgentStep s = focus(control);
  s.kind = StepKind::kKey;
  // The key code travels in the signed number field and is cast back to UINT when the step runs.
  s.number = static_cast<int>(vk);
  return s;
}
AgentStep AgentStep::spin(int control, int steps) {
  AgentStep s = focus(control);
  s.kind = StepKind::kSpin;
  s.number = steps;
  return s;
}
AgentStep AgentStep::track(int control, WORD code, int position) {
  AgentStep s = focus(control);
  s.kind = StepKind::kTrack;
  s.code = code;
  s.number = position;
  return s;
}
AgentStep AgentStep::scroll(int control, WORD code, int position) {
  AgentStep s = track(control, code, position);
  s.kind = StepKind::kScroll;
  return s;
}
AgentStep AgentStep::enter() {
  AgentStep s;
  s.kind = StepKind::kEnter;
  return s;
}
AgentStep AgentStep::escape() {
  AgentStep s;
  s.kind = StepKind::kEscape;
  return s;
}
AgentStep AgentStep::tab(bool back) {
  AgentStep s;
  s.kind = back ? StepKind::kBackTab : StepKind::kTab;
  return s;
}
AgentStep AgentStep::run(std::function<void(HWND dialog)> call) {
  AgentStep s;
  s.kind = StepKind::kCall;
  s.call = std::move(call);
  return s;
}

// The first control with the id wins, and null means none was recorded. The pointer refers into
// this record's own vector, so it lasts only as long as that vector is unchanged. The closing list
// is empty when the window was already gone at the end of run_dialog.
const ShownControl* ShownDialog::control(int id, bool at_end) const {
  for (const ShownControl& c : at_end ? at_close : at_open)
    if (c.id == id) return &c;
  return nullptr;
}

UserAgent& UserAgent::instance() {
  static UserAgent agent;
  return agent;
}

void UserAgent::script_answers(const std::vector<int>& answers, const std::vector<int>& lines) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = 0; i < answers.size(); ++i)
    script_.push_back({answers[i], i < lines.size() ? lines[i] : 0});
}

void UserAgent::script_dialog(DialogScript script) {
  std::lock_guard<std::mutex> lock(mutex_);
  dialogs_.push_back(std::move(script));
}

bool UserAgent::load_script(std::string_view text, std::string* error) {
  std::vector<DialogScript> dialogs;
  std::vector<int> answers;
  std::vector<ChooserAnswer> choices;
  std::vector<WindowScript> windows;
  std::vector<int> lines;
  // Everything is parsed into locals first, so a script with an error queues nothing. The mutex is
  // not held here because script_answers and script_dialog each lock it themselves.
  if (!parse_agent_script(text, &dialogs, &answers, error, &choices, &windows, &lines))
    return false;
  script_answers(answers, lines);
  for (ChooserAnswer& c : choices) ChooserAgent::instance().script(std::move(c));
  for (DialogScript& d : dialogs) script_dialog(std::move(d));
  for (WindowScript& w : windows) WindowAgent::instance().script_window(std::move(w));
  return true;
}

bool UserAgent::load_script_file(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot read " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Errors are collected locally so the path can be put in front, and so that a caller may pass
  // null for the error.
  std::string message;
  if (!load_script(text.str(), &message)) {
    if (error != nullptr) *error = path + ": " + message;
    return false;
  }
  return true;
}

// Clears queues, records, the failure, the active window and the refusal setting, but leaves the
// echo setting as it was. The other two agents are reset before the mutex is taken.
void UserAgent::reset() {
  ChooserAgent::instance().reset();
  WindowAgent::instance().reset();
  std::lock_guard<std::mutex> lock(mutex_);
  script_.clear();
  dialogs_.clear();
  failure_.clear();
  shown_.clear();
  shown_dialogs_.clear();
  active_ = nullptr;
  refuse_unscripted_ = false;
}

// Returns a copy made under the lock, so the caller can read it while further boxes are recorded.
std::vector<ShownMessageBox> UserAgent::shown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_;
}

std::vector<ShownDialog> UserAgent::shown_dialogs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_dialogs_;
}

void UserAgent::set_echo(bool echo) {
  WindowAgent::instance().set_echo(echo);
  std::lock_guard<std::mutex> lock(mutex_);
  echo_ = echo;
}

void UserAgent::set_unscripted_dialogs_refused(bool refused) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuse_unscripted_ = refused;
}

void UserAgent::set_active_window(HWND window) {
  std::lock_guard<std::mutex> lock(mutex_);
  active_ = window;
}

HWND UserAgent::active_window() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return active_;
}

void UserAgent::fail(std::string message) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Later failures are dropped, since they are often consequences of the first. The kept one stays
  // until reset.
  if (failure_.empty()) failure_ = std::move(message);
}

std::string UserAgent::failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

bool UserAgent::abandoned() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !failure_.empty();
}

// Empty when the run succeeded and everything scripted was used. Otherwise it names one thing, in
// this order: the recorded failure, the first dialog never shown, unfinished window scripts, the
// first unused message box answer, the first unused choice. The lock is dropped while the other
// agents are asked.
std::string UserAgent::script_failure() const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_.empty()) return failure_;
    if (!dialogs_.empty())
      return script_line(dialogs_.front().line) + dialog_name(dialogs_.front()) + " never shown";
  }
  std::string window = WindowAgent::instance().unfinished();
  if (!window.empty()) return window;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!script_.empty())
      return script_line(script_.front().line) + "no message box took the answer " +
             std::to_string(script_.front().answer);
  }
  const std::vector<ChooserAnswer> choices = ChooserAgent::instance().pending();
  if (!choices.empty())
    return script_line(choices.front().line) + "no " + chooser_name(choices.front().kind) +
           " took the choice";
  return {};
}

int UserAgent::answer_message_box(HWND owner, std::u16string text, std::u16string caption,
                                  UINT type) {
  std::lock_guard<std::mutex> lock(mutex_);
  int answer;
  bool refused = false;
  if (!failure_.empty()) {
    // The run has failed: the user gives up, whatever was scripted.
    answer = giving_up_answer(type);
  } else if (!script_.empty()) {
    // Answers are handed out strictly in queue order, without looking at the caption, the text or
    // the buttons of the box.
    answer = script_.front().answer;
    script_.pop_front();
  } else {
    // Nobody to answer it: the answer that keeps everything as it is.
    refused = refuse_unscripted_;
    answer = refused ? giving_up_answer(type) : default_button(type);
    if (echo_)
      std::fprintf(stderr, "[message box] %s: %s -> %d%s\n", utf16_to_utf8(caption).c_str(),
                   utf16_to_utf8(text).c_str(), answer,
                   refused ? " (no display, nobody to answer it)" : "");
  }
  // Stays last because it moves the strings that the echo above still reads.
  shown_.push_back({owner, std::move(text), std::move(caption), type, answer, refused});
  return answer;
}

// Records a box whose answer was already decided by the caller, so no scripted answer is used up.
void UserAgent::record_message_box(HWND owner, std::u16string text, std::u16string caption,
                                   UINT type, int answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  shown_.push_back({owner, std::move(text), std::move(caption), type, answer});
}

void UserAgent::run_dialog(HWND dialog) {
  ShownDialog shown;
  shown.window = dialog;
  shown.template_id = dialog_template_id(dialog);
  shown.caption = window_text(dialog);
  shown.at_open = snapshot(dialog);
  std::vector<AgentStep> steps;
  bool echo, refuse;
  {
    // The lock covers only the search. A step can open a message box or another dialog, which
    // locks this same non-recursive mutex, so holding it while steps run would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    echo = echo_;
    refuse = refuse_unscripted_;
    // The first match in queue order is taken, so several scripts for one dialog serve its
    // successive showings. A non-zero template id decides alone; the caption counts only when the
    // id is 0.
    for (auto it = dialogs_.begin(); it != dialogs_.end(); ++it) {
      const bool match = it->template_id != 0 ? it->template_id == shown.template_id
                                              : it->caption == shown.caption;
      if (match) {
        steps = std::move(it->steps);
        dialogs_.erase(it);
        shown.scripted = true;
        break;
      }
    }
  }
  // Nobody answers it: it ends at once, as a dialog that could not be shown.
  if (!shown.scripted && refuse) {
    EndDialog(dialog, -1);
    shown.refused = true;
    shown.errors.push_back("no display to show it on, and no steps scripted for it");
  }
  idle(dialog);
  std::size_t next = 0;
  // A failed step makes abandoned() true and so ends the loop. A failure inside a dialog opened by
  // a step stops this one in the same way.
  for (; next < steps.size() && !over(dialog) && !abandoned(); ++next) {
    const std::string error = run_step(dialog, steps[next]);
    if (!error.empty()) {
      shown.errors.push_back("step " + std::to_string(next + 1) + ": " + error);
      fail(step_place(steps[next].line, next) + ": " + error + " (" + dialog_name(shown) + ")");
    }
    idle(dialog);
  }
  // A step left when its dialog has ended could not be done.
  if (next < steps.size() && !abandoned())
    fail(step_place(steps[next].line, next) + ": the dialog had closed before this step (" +
         dialog_name(shown) + ")");
  // Steps done: the default button, then Escape; a dialog that ends with
  // neither is ended, so that no run waits forever. A failed run gives up:
  // Escape.
  if (!over(dialog) && !abandoned()) {
    dialog_key(dialog, VK_RETURN);
    deliver_posted_messages();
  }
  if (!over(dialog)) {
    dialog_key(dialog, VK_ESCAPE);
    deliver_posted_messages();
  }
  if (!over(dialog)) {
    EndDialog(dialog, IDCANCEL);
    shown.errors.push_back("the dialog ended with neither its default button nor Escape");
  }
  // When the program has destroyed the window, the closing snapshot stays empty and the result
  // keeps its initial value.
  if (IsWindow(dialog)) {
    shown.at_close = snapshot(dialog);
    if (detail::DialogWords* words = detail::dialog_words(dialog)) shown.result = words->result;
  }
  if (!shown.scripted && !shown.refused && echo)
    std::fprintf(stderr, "[dialog] %d \"%s\" -> %ld\n", shown.template_id,
                 utf16_to_utf8(shown.caption).c_str(), static_cast<long>(shown.result));
  std::lock_guard<std::mutex> lock(mutex_);
  // Records are added as dialogs finish, so one opened by a step appears before the dialog that
  // opened it.
  shown_dialogs_.push_back(std::move(shown));
}

// A line of 0 means the step did not come from a numbered script line; the zero-based index is
// then shown counting from one, so index 2 reads "step 3".
std::string step_place(int line, std::size_t index) {
  return line > 0 ? "script line " + std::to_string(line) : "step " + std::to_string(index + 1);
}

std::string script_line(int line) {
  return line > 0 ? "script line " + std::to_string(line) + ": " : std::string();
}

// Removes the first script option from the arguments and loads its file. True also when there is
// no such option; false with an error when the file name is missing or loading fails.
bool take_script_option(int* argc, char** argv, std::string* error) {
  if (argc == nullptr || argv == nullptr) return true;
  for (int i = 1; i < *argc; ++i) {
    std::string path;
    int taken = 0;
    if (std::strcmp(argv[i], "--script") == 0) {
      if (i + 1 >= *argc) {
        if (error != nullptr) *error = "--script needs a file";
        return false;
      }
      path = argv[i + 1];
      taken = 2;
    } else if (std::strncmp(argv[i], "--script=", 9) == 0) {
      path = argv[i] + 9;
      taken = 1;
    } else {
      continue;
    }
    // The loop runs up to argv[*argc] so the closing null moves down too. With "app --script s.txt
    // x", argc 4 and i 1, "x" moves to index 1, the null to index 2, and argc becomes 2.
    for (int j = i; j + taken <= *argc; ++j) argv[j] = argv[j + taken];
    *argc -= taken;
    return UserAgent::instance().load_script_file(path, error);
  }
  return true;
}

}  // namespace platform
