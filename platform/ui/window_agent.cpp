/*
 * Plays a scripted user against the program's top-level windows. Scripts wait in WindowAgent until
 * start() pairs a shown window with one; after that a call of next() runs one step through
 * run_window_step or asks the window to close, and the state a step leaves behind is recorded on a
 * later call. A step answers an empty string for success and the error text otherwise; next()
 * passes failures to UserAgent, and once that agent counts as abandoned no more steps run.
 * Scripts, records and the current position are guarded by mutex_, which is not recursive and so
 * is released while a step or state_of runs.
 */
#include "platform/ui/window_agent.h"

#include <cstdio>
#include <deque>

#include "platform/text/wide_string.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/program_window.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window_table.h"

namespace platform {
namespace {

// The descendants of a window, breadth first.
std::vector<HWND> descendants(HWND window) {
  std::vector<HWND> out;
  std::deque<HWND> next{window};
  while (!next.empty()) {
    HWND w = next.front();
    next.pop_front();
    for (HWND c : detail::children_of(w)) {
      out.push_back(c);
      next.push_back(c);
    }
  }
  return out;
}

bool of_class(HWND window, const WCHAR* name) { return equal_no_case(window_class(window), name); }

std::string no_control(int id) { return "no control " + std::to_string(id); }

// The deepest shown child of `window` at `p` (its client coordinates), or
// the window itself; the first child made is on top.
HWND window_at(HWND window, POINT p) {
  for (HWND c : detail::children_of(window)) {
    RECT r{};
    if (!IsWindowVisible(c) || !GetWindowRect(c, &r)) continue;
    // RECT is read as two POINTs, left-top and right-bottom, which brings the screen rectangle
    // into the client coordinates that p uses.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    // Right and bottom edges lie outside: a child from 10 to 20 takes x = 10 to 19, so children
    // that touch never both claim a point.
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
      POINT inner = p;
      MapWindowPoints(window, c, &inner, 1);
      return window_at(c, inner);
    }
  }
  return window;
}

LPARAM point_param(HWND from, HWND to, POINT p) {
  MapWindowPoints(from, to, &p, 1);
  // The casts keep the low 16 bits with their sign: x = -5 becomes 0xFFFB, which a handler reading
  // a signed short gets back as -5. Negative values occur when a capturing window is dragged past
  // its left or top edge.
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)),
                    static_cast<WORD>(static_cast<SHORT>(p.y)));
}

// A drag: button down on what is under `from`, a move half-way and to `to`
// (to the capture, or to what is under the pointer), and the button up.
std::string user_drag(HWND window, POINT from, POINT to) {
  HWND pressed = window_at(window, from);
  SendMessageW(pressed, WM_LBUTTONDOWN, MK_LBUTTON, point_param(window, pressed, from));
  // Asked again for each message, because a handler may take or drop the capture during the drag.
  const auto target = [window](POINT p) {
    HWND held = GetCapture();
    return held != nullptr ? held : window_at(window, p);
  };
  // Integer division: from (10,10) to (21,30) the half-way move is at (15,20).
  const POINT half{(from.x + to.x) / 2, (from.y + to.y) / 2};
  for (POINT p : {half, to})
    if (HWND t = target(p)) SendMessageW(t, WM_MOUSEMOVE, MK_LBUTTON, point_param(window, t, p));
  // A handler may have destroyed the window during the moves; there is then nothing to release the
  // button on, and the drag still counts as done.
  if (!IsWindow(window)) return {};
  HWND t = target(to);
  SendMessageW(t, WM_LBUTTONUP, 0, point_param(window, t, to));
  // A capture the program kept after the button came up would redirect the mouse messages of a
  // later drag.
  if (GetCapture() != nullptr) ReleaseCapture();
  return {};
}

}  // namespace

WindowStep WindowStep::command(int id) {
  WindowStep s;
  s.kind = WindowStepKind::kCommand;
  s.control = id;
  return s;
}
WindowStep WindowStep::key_press(UINT vk, unsigned modifiers) {
  WindowStep s;
  s.kind = WindowStepKind::kKey;
  s.key = vk;
  s.modifiers = modifiers;
  return s;
}
WindowStep WindowStep::button(int id) {
  // Starting from command() only fills in the control id; the kind is overwritten.
  WindowStep s = command(id);
  s.kind = WindowStepKind::kButton;
  return s;
}
WindowStep WindowStep::type(int control, std::u16string text) {
  WindowStep s = command(control);
  s.kind = WindowStepKind::kType;
  s.text = std::move(text);
  return s;
}
WindowStep WindowStep::choose(int control, int line) {
  WindowStep s = command(control);
  s.kind = WindowStepKind::kChoose;
  s.number = line;
  return s;
}
WindowStep WindowStep::choose(int control, std::u16string text) {
  // The line number -1 makes run_window_step look the line up by its text; a number of 0 or more
  // would win over the text.
  WindowStep s = choose(control, -1);
  s.text = std::move(text);
  return s;
}
WindowStep WindowStep::focus(int control) {
  WindowStep s = command(control);
  s.kind = WindowStepKind::kFocus;
  return s;
}
WindowStep WindowStep::scroll(int control, bool vertical, WORD code, int position) {
  WindowStep s = command(control);
  s.kind = WindowStepKind::kScroll;
  s.vertical = vertical;
  s.code = code;
  s.number = position;
  return s;
}
WindowStep WindowStep::drop(int control, std::vector<std::u16string> files) {
  WindowStep s = command(control);
  s.kind = WindowStepKind::kDrop;
  s.files = std::move(files);
  return s;
}
WindowStep WindowStep::drag(POINT from, POINT to) {
  WindowStep s;
  s.kind = WindowStepKind::kDrag;
  s.from = from;
  s.to = to;
  return s;
}
// A step left at its defaults is the close step, so changing the default kind of WindowStep
// changes this.
WindowStep WindowStep::close() { return WindowStep{}; }
WindowStep WindowStep::run(std::function<void(HWND window)> call) {
  WindowStep s;
  s.kind = WindowStepKind::kCall;
  s.call = std::move(call);
  return s;
}

// The pointer leads into this state's own menu list and lasts only as long as that list is
// unchanged. Popups and separators are passed over even when their id matches.
const ShownMenuItem* WindowState::item(UINT id) const {
  for (const ShownMenuItem& i : menu)
    if (!i.popup && !i.separator && i.id == id) return &i;
  return nullptr;
}

const ShownToolButton* WindowState::button(int id) const {
  for (const ShownToolButton& b : buttons)
    if (!b.separator && b.id == id) return &b;
  return nullptr;
}

// An empty answer means either no such control or a control with empty text. With duplicate ids
// the first recorded one answers.
std::u16string WindowState::text(int id) const {
  for (const auto& [control, text] : texts)
    if (control == id) return text;
  return {};
}

// Ids need not be unique in the tree: the search is breadth first, so the shallowest match wins,
// and among equals the one listed first. The window itself is never the answer.
HWND find_descendant(HWND window, int id) {
  for (HWND c : descendants(window))
    if (detail::id_of(c) == id) return c;
  return nullptr;
}

std::string run_window_step(HWND window, const WindowStep& step) {
  HWND control = window;
  // Only these kinds address a window through step.control, where 0 means the driven window
  // itself. For commands and toolbar buttons the same field holds a command id, so no window is
  // looked up for it.
  const bool on_control =
      step.kind == WindowStepKind::kType || step.kind == WindowStepKind::kChoose ||
      step.kind == WindowStepKind::kFocus || step.kind == WindowStepKind::kScroll ||
      step.kind == WindowStepKind::kDrop;
  if (on_control && step.control != 0) {
    control = find_descendant(window, step.control);
    if (control == nullptr) return no_control(step.control);
  }
  const std::string refused = "control " + std::to_string(step.control) + " cannot take the step";
  std::string why;
  switch (step.kind) {
    case WindowStepKind::kCommand:
      return user_choose_menu_command(window, static_cast<UINT>(step.control), &why) ? "" : why;
    case WindowStepKind::kKey: {
      HWND focus = GetFocus();
      // A focus outside the driven window's tree is ignored, so the key goes to the window itself
      // and not to some other window.
      if (focus == nullptr || (focus != window && !IsChild(window, focus))) focus = window;
      queue_key(focus, step.key, step.modifiers);
      return {};
    }
    case WindowStepKind::kButton:
      // The first toolbar that knows the command id gets the click; TB_COMMANDTOINDEX answers -1
      // where the id is absent.
      for (HWND c : descendants(window))
        if (of_class(c, TOOLBARCLASSNAMEW) &&
            SendMessageW(c, TB_COMMANDTOINDEX, step.control, 0) >= 0)
          return user_click_toolbar_button(c, step.control, &why) ? "" : why;
      return "no toolbar button " + std::to_string(step.control);
    case WindowStepKind::kType:
      if (!IsWindowVisible(control) || !IsWindowEnabled(control)) return refused;
      focus_dialog_control(control);
      // Each character can run program code that destroys the control, hence the check before
      // every one. If the control goes after the last character, the step still succeeds.
      for (WCHAR c : step.text)
        if (!IsWindow(control) || !detail::user_type_char(control, c)) return refused;
      return {};
    case WindowStepKind::kChoose: {
      const int line = step.number >= 0 ? step.number : detail::find_line(control, step.text);
      if (line < 0)
        return "no line \"" + utf16_to_utf8(step.text) + "\" in control " +
               std::to_string(step.control);
      return detail::user_choose_line(control, line) ? "" : refused;
    }
    case WindowStepKind::kFocus:
      if (!IsWindowVisible(control) || !IsWindowEnabled(control)) return refused;
      focus_dialog_control(control);
      return {};
    case WindowStepKind::kScroll:
      return user_scroll_window(control, step.vertical, step.code, step.number, &why) ? "" : why;
    case WindowStepKind::kDrop:
      return user_drop_files(control, step.files, &why) ? "" : why;
    case WindowStepKind::kDrag:
      return user_drag(window, step.from, step.to);
    case WindowStepKind::kClose:
      // Success says only that the close was asked for; whether the window really went is found by
      // a later next().
      PostMessageW(window, WM_CLOSE, 0, 0);
      return {};
    case WindowStepKind::kCall:
      if (step.call) step.call(window);
      return {};
  }
  return "unknown step";
}

WindowAgent& WindowAgent::instance() {
  static WindowAgent agent;
  return agent;
}

// Order matters: start() searches the scripts from the front and uses each one once.
void WindowAgent::script_window(WindowScript script) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripts_.push_back(std::move(script));
}

// The echo setting survives a reset. record_ keeps its old value too, but start() sets it anew
// before another window is driven.
void WindowAgent::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  scripts_.clear();
  shown_.clear();
  window_ = nullptr;
  steps_.clear();
  next_step_ = 0;
  pending_state_ = false;
  close_sent_ = false;
}

std::vector<ShownWindow> WindowAgent::shown_windows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ShownWindow> out = shown_;
  // The window being driven may have gone since the loop last asked.
  if (window_ != nullptr && record_ < out.size()) out[record_].closed = !IsWindow(window_);
  return out;
}

void WindowAgent::set_echo(bool echo) {
  std::lock_guard<std::mutex> lock(mutex_);
  echo_ = echo;
}

// Called without mutex_ held. open_menus comes before the menu is read, so the items include
// whatever it changed. Controls with id 0 get no entry in texts, as 0 does not name a control in a
// step.
WindowState WindowAgent::state_of(HWND window) {
  WindowState state;
  open_menus(window);
  state.menu = menu_items(GetMenu(window));
  for (HWND c : descendants(window)) {
    if (of_class(c, TOOLBARCLASSNAMEW)) {
      std::vector<ShownToolButton> b = toolbar_buttons(c);
      state.buttons.insert(state.buttons.end(), b.begin(), b.end());
    } else if (of_class(c, STATUSCLASSNAMEW)) {
      std::vector<std::u16string> p = status_texts(c);
      state.panes.insert(state.panes.end(), p.begin(), p.end());
    }
    const int id = detail::id_of(c);
    if (id != 0) state.texts.emplace_back(id, window_text(c));
  }
  return state;
}

// Takes a shown program window (no dialog): the first one a script names by
// its caption, else the newest; and its script.
bool WindowAgent::start() {
  std::vector<HWND> candidates;
  for (HWND w : top_level_windows())
    if (IsWindowVisible(w) && !of_class(w, WC_DIALOGW)) candidates.push_back(w);
  if (candidates.empty()) return false;
  const HWND window = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    // Script order beats window order: with scripts for "B" then "A" and both windows shown, "B"
    // is driven first. Scripts without a caption are skipped here and name no preference.
    for (const WindowScript& script : scripts_)
      for (HWND w : candidates)
        if (!script.caption.empty() && script.caption == window_text(w)) return w;
    // The list is in creation order, so the last one is the newest.
    return candidates.back();
  }();
  ShownWindow shown;
  shown.window = window;
  shown.caption = window_text(window);
  std::lock_guard<std::mutex> lock(mutex_);
  steps_.clear();
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it)
    if (it->caption.empty() || it->caption == shown.caption) {
      steps_ = std::move(it->steps);
      scripts_.erase(it);
      shown.scripted = true;
      break;
    }
  if (!shown.scripted && echo_)
    std::fprintf(stderr, "[window] \"%s\" closed: no script\n",
                 utf16_to_utf8(shown.caption).c_str());
  window_ = window;
  next_step_ = 0;
  pending_state_ = false;
  close_sent_ = false;
  // An index and not a pointer, because shown_ may reallocate as it grows.
  record_ = shown_.size();
  shown_.push_back(std::move(shown));
  return true;
}

// Reports one thing at most: the first script still waiting, otherwise the first step not yet run;
// empty when nothing is left.
std::string WindowAgent::unfinished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!scripts_.empty()) {
    const WindowScript& w = scripts_.front();
    return script_line(w.line) + (w.caption.empty()
                                      ? std::string("no program window was shown")
                                      : "window \"" + utf16_to_utf8(w.caption) + "\" never shown");
  }
  if (window_ != nullptr && next_step_ < steps_.size())
    return step_place(steps_[next_step_].line, next_step_) +
           ": the program ended before this step (" + window_name() + ")";
  return {};
}

// The caller must hold mutex_; locking here would deadlock, as the callers already own it.
std::string WindowAgent::window_name() const {
  return record_ < shown_.size() ? "window \"" + utf16_to_utf8(shown_[record_].caption) + "\""
                                 : std::string("window");
}

void WindowAgent::finish() {
  std::string left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (record_ < shown_.size()) shown_[record_].closed = !IsWindow(window_);
    // A step left when the window has gone could not be done.
    if (next_step_ < steps_.size())
      left = step_place(steps_[next_step_].line, next_step_) +
             ": the window had closed before this step (" + window_name() + ")";
    window_ = nullptr;
    steps_.clear();
    next_step_ = 0;
  }
  // Called after the lock is released, so that code reached from fail() can still query this
  // agent.
  if (!left.empty()) UserAgent::instance().fail(left);
}

// True tells the loop to look again, false that there is nothing to do for now.
bool WindowAgent::next() {
  if (window_ != nullptr && !IsWindow(window_)) finish();
  if (window_ == nullptr && !start()) return false;
  // The state is read one call after its step, so that what the loop delivered in between shows in
  // it: call 1 runs step 1, call 2 records its state and then runs step 2. If the window went in
  // between, no state is recorded for that step.
  if (pending_state_) {
    WindowState state = state_of(window_);
    std::lock_guard<std::mutex> lock(mutex_);
    shown_[record_].after_step.push_back(std::move(state));
    pending_state_ = false;
  }
  // Reading the state may itself have made the window go.
  if (!IsWindow(window_)) {
    finish();
    return true;  // the loop looks again: another window, or none
  }
  // After a failed step the user gives up: no step runs, the window closes.
  if (next_step_ < steps_.size() && !UserAgent::instance().abandoned()) {
    // The index moves on and the step is copied before it runs: a nested next() from within the
    // step would then continue with the following step, and clearing steps_ would not destroy the
    // step in use.
    const std::size_t index = next_step_++;
    const WindowStep step = steps_[index];
    const std::string error = run_window_step(window_, step);
    std::string failure;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error.empty()) {
        shown_[record_].errors.push_back("step " + std::to_string(index + 1) + ": " + error);
        failure = step_place(step.line, index) + ": " + error + " (" + window_name() + ")";
      }
      pending_state_ = true;
    }
    if (!failure.empty()) UserAgent::instance().fail(failure);
    return true;
  }
  // WM_CLOSE is posted once after the steps, even if a close step came before and the window
  // stayed. A window still there on the following call is recorded as an error and let go.
  if (!close_sent_) {
    close_sent_ = true;
    PostMessageW(window_, WM_CLOSE, 0, 0);
    return true;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_[record_].errors.push_back("the window stayed open after WM_CLOSE");
  }
  finish();
  return false;
}

}  // namespace platform
