// The display backend module (libkrtuigtk.so): GTK 3 on an X display. The
// platform library loads it only when a display is asked for (display.h).
// Modal dialogs and message boxes run a nested main loop until they end;
// every turn delivers the posted messages and carries the model's changes to
// the widgets. A display that goes away (the X connection breaks) ends the
// loop instead of the process: the toolkit is headless from then on.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/path_map.h"
#include "platform/system/system_root.h"
#include "platform/text/wide_string.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/display.h"
#include "platform/ui/gtk/gtk_connection.h"
#include "platform/ui/gtk/gtk_headers.h"
#include "platform/ui/gtk/gtk_mirror.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window_table.h"

namespace platform::gtk {
namespace {

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  // The close box: the dialog decides (as Cancel, by its default handling).
  PostMessageW(static_cast<HWND>(data), WM_CLOSE, 0, 0);
  return TRUE;
}

gboolean on_dialog_key(GtkWidget*, GdkEventKey* key, gpointer data) {
  if (MirroredWindow::muted()) return FALSE;
  if ((key->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0) return FALSE;
  switch (key->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      dialog_key(static_cast<HWND>(data), VK_RETURN);
      return TRUE;
    case GDK_KEY_Escape:
      dialog_key(static_cast<HWND>(data), VK_ESCAPE);
      return TRUE;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab: {
      // The dialog's own order (its template's, a sheet's page in it), not
      // the toolkit's; a control that takes tabs itself keeps them.
      HWND focus = GetFocus();
      if (focus != nullptr &&
          (SendMessageW(focus, WM_GETDLGCODE, VK_TAB, 0) & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) != 0)
        return FALSE;
      const bool back = key->keyval == GDK_KEY_ISO_Left_Tab || (key->state & GDK_SHIFT_MASK) != 0;
      dialog_key(static_cast<HWND>(data), VK_TAB, back);
      return TRUE;
    }
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: {
      // Up and Down in a field with arrow-key spin buttons, or on those
      // buttons (a step moves the focus there; the entry keeps the
      // toolkit's), step the spin and never reach the toolkit's own arrow
      // navigation.
      if (arrow_key_spin(GetFocus()) == nullptr) return FALSE;
      const bool up = key->keyval == GDK_KEY_Up || key->keyval == GDK_KEY_KP_Up;
      dialog_key(static_cast<HWND>(data), up ? VK_UP : VK_DOWN);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

struct BoxButtons {
  int ids[3];
  const char* labels[3];
};

// The buttons of each message box type, in order.
constexpr BoxButtons kBoxButtons[] = {
    {{IDOK, 0, 0}, {"_OK", nullptr, nullptr}},
    {{IDOK, IDCANCEL, 0}, {"_OK", "_Cancel", nullptr}},
    {{IDABORT, IDRETRY, IDIGNORE}, {"_Abort", "_Retry", "_Ignore"}},
    {{IDYES, IDNO, IDCANCEL}, {"_Yes", "_No", "_Cancel"}},
    {{IDYES, IDNO, 0}, {"_Yes", "_No", nullptr}},
    {{IDRETRY, IDCANCEL, 0}, {"_Retry", "_Cancel", nullptr}},
    {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, {"_Cancel", "_Try Again", "_Continue"}},
};

GtkMessageType box_icon(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR:
      return GTK_MESSAGE_ERROR;
    case MB_ICONQUESTION:
      return GTK_MESSAGE_QUESTION;
    case MB_ICONWARNING:
      return GTK_MESSAGE_WARNING;
    case MB_ICONINFORMATION:
      return GTK_MESSAGE_INFO;
    default:
      return GTK_MESSAGE_OTHER;
  }
}

// A GTK dialog held while it runs: destroyed at the end, unless the display
// went away or another client destroyed its X window (then it is left as
// it is: the toolkit cannot take a window down without its X window).
struct HeldDialog {
  explicit HeldDialog(GtkWidget* dialog) : widget(dialog) { g_object_ref_sink(widget); }
  ~HeldDialog() {
    if (display_lost()) return;
    if (!gone) gtk_widget_destroy(widget);
    g_object_unref(widget);
  }
  HeldDialog(const HeldDialog&) = delete;
  HeldDialog& operator=(const HeldDialog&) = delete;
  GtkWidget* widget;
  mutable bool gone = false;
};

// What a running GTK dialog's handlers set.
struct DialogRun {
  const HeldDialog* held;
  gint response;
};

void on_response(GtkDialog*, gint response, gpointer data) {
  static_cast<DialogRun*>(data)->response = response;
}

// Another client destroyed the dialog's X window (a close from outside):
// it answers as its close box does, and its modal hold on the other
// windows ends with it.
gboolean on_dialog_destroyed(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  run->held->gone = true;
  gtk_grab_remove(widget);
  if (run->response == 0) run->response = GTK_RESPONSE_DELETE_EVENT;
  return TRUE;
}

class GtkDisplay final : public DisplayBackend {
 public:
  bool run_modal(HWND dialog) override;
  int message_box(HWND owner, const std::u16string& text, const std::u16string& caption,
                  UINT type) override;
  std::optional<ChooserAnswer> choose(const ShownChooser& request) override;
  bool wait_input() override;
  void poll() override;
  void wake() override { g_main_context_wakeup(nullptr); }
  bool alive() const override { return !display_lost(); }
  SIZE dialog_base_units() const override { return base_; }
  int scroll_bar_size() const override { return scroll_bar_; }
  // Appends what every shown window shows to `path` (the modal windows
  // first, the innermost last, then the program windows; the form is in
  // testing/layout_faults.awk), ended by a line "end".
  void write_layout_report(const char* path) const;

 private:
  void sync_all() {
    sync_first_ = false;
    mirror_program_windows();
    for (auto& w : program_) w->sync();
    for (MirroredWindow* w : shown_) w->sync();
  }
  // Mirrors the visible top-level windows that no modal loop runs, and
  // drops those that went away or were hidden.
  void mirror_program_windows();
  // The shown window of `window`'s owner, else the innermost modal one.
  GtkWindow* owner_of(HWND window) const;
  GtkWindow* owner() const { return shown_.empty() ? nullptr : shown_.back()->top(); }
  // The parent of a box that `window` opens: the innermost modal window,
  // else the program window that `window` lies in; null when neither is shown.
  GtkWindow* box_parent(HWND window) const;
  // Shows a GTK dialog and runs the loop until it answers; its response, or
  // 0 when the display went away.
  gint run_dialog(const HeldDialog& dialog);

  std::vector<MirroredWindow*> shown_;                    // the modal windows, innermost last
  std::vector<std::unique_ptr<MirroredWindow>> program_;  // program windows, modeless dialogs
  // The widgets of a display that went away are left alone.
  std::vector<std::unique_ptr<MirroredWindow>> abandoned_;
  SIZE base_ = font_base_units();
  // At least the model's own thickness; the window scroll bars are made this
  // thick (a theme may draw them thinner).
  int scroll_bar_ = std::max(17, scroll_bar_thickness());
  // A modal dialog went while other windows stay: the toolkit runs only
  // after a sync.
  bool sync_first_ = false;
};

void GtkDisplay::write_layout_report(const char* path) const {
  FILE* out = std::fopen(path, "a");
  if (out == nullptr) return;
  for (MirroredWindow* w : shown_) w->report(out, true);
  for (const auto& w : program_) w->report(out, false);
  std::fputs("end\n", out);
  std::fclose(out);
}

// For display tests: with KRT_UI_LAYOUT naming a file, SIGUSR1 asks for the
// layout of the shown windows as the toolkit lays them out.
gboolean on_layout_signal(gpointer data) {
  if (const char* path = std::getenv("KRT_UI_LAYOUT"))
    static_cast<const GtkDisplay*>(data)->write_layout_report(path);
  return G_SOURCE_CONTINUE;
}

bool GtkDisplay::run_modal(HWND dialog) {
  if (display_lost()) return false;
  auto mirror = std::make_unique<MirroredWindow>(dialog, owner_of(dialog));
  GtkWidget* top = GTK_WIDGET(mirror->top());
  g_signal_connect(top, "delete-event", G_CALLBACK(on_delete), dialog);
  g_signal_connect(top, "key-press-event", G_CALLBACK(on_dialog_key), dialog);
  gtk_window_set_modal(mirror->top(), TRUE);
  gtk_window_present(mirror->top());
  shown_.push_back(mirror.get());
  while (!display_lost() && IsWindow(dialog) && !dialog_ended(dialog) && !modal_loops_ended()) {
    deliver_posted_messages();
    sync_all();
    if (!IsWindow(dialog) || dialog_ended(dialog) || modal_loops_ended()) break;
    g_main_context_iteration(nullptr, TRUE);
  }
  shown_.pop_back();
  if (display_lost()) {
    abandoned_.push_back(std::move(mirror));
    return false;
  }
  mirror.reset();
  if (shown_.empty() && program_.empty()) {
    while (!display_lost() && g_main_context_pending(nullptr))
      g_main_context_iteration(nullptr, FALSE);
  } else {
    // The dialog leaves the screen now, but the toolkit runs again only
    // after the next sync: the dialog manager enables the dialog's owner
    // again once this returns, and a turn of the toolkit before would draw
    // the owner disabled with its dialog gone.
    gdk_display_flush(gdk_display_get_default());
    sync_first_ = true;
  }
  // Ended by the program's end, the caller ends the dialog as Cancel.
  return !display_lost() && !modal_loops_ended();
}

int GtkDisplay::message_box(HWND owner_window, const std::u16string& text,
                            const std::u16string& caption, UINT type) {
  if (display_lost()) return 0;
  // The program's windows go on screen first: mirrored while the box runs,
  // they would come up over it and hide it.
  sync_all();
  UINT kind = type & MB_TYPEMASK;
  if (kind > MB_CANCELTRYCONTINUE) kind = MB_OK;
  const BoxButtons& buttons = kBoxButtons[kind];
  const HeldDialog held(gtk_message_dialog_new(box_parent(owner_window), GTK_DIALOG_MODAL,
                                               box_icon(type), GTK_BUTTONS_NONE, "%s",
                                               utf16_to_utf8(text).c_str()));
  GtkWidget* box = held.widget;
  gtk_window_set_title(GTK_WINDOW(box), utf16_to_utf8(caption).c_str());
  for (int i = 0; i < 3 && buttons.ids[i] != 0; ++i)
    gtk_dialog_add_button(GTK_DIALOG(box), buttons.labels[i], buttons.ids[i]);
  gtk_dialog_set_default_response(GTK_DIALOG(box), default_button(type));
  const gint response = run_dialog(held);
  if (response == 0) return 0;
  if (response > 0) return response;
  // Closed without a button (its close box, from outside, the program's
  // end).
  return closed_answer(type);
}

bool modal_dialog(HWND window) {
  detail::DialogWords* words = detail::dialog_words(window);
  return words != nullptr && words->modal;
}

void GtkDisplay::mirror_program_windows() {
  for (auto it = program_.begin(); it != program_.end();) {
    if (IsWindowVisible((*it)->window())) {
      ++it;
    } else {
      it = program_.erase(it);
    }
  }
  for (HWND window : top_level_windows()) {
    if (!IsWindowVisible(window) || modal_dialog(window)) continue;
    bool mirrored = false;
    for (auto& w : program_) mirrored = mirrored || w->window() == window;
    if (mirrored) continue;
    auto mirror = std::make_unique<MirroredWindow>(window, owner_of(window));
    g_signal_connect(mirror->top(), "delete-event", G_CALLBACK(on_delete), window);
    gtk_window_present(mirror->top());
    program_.push_back(std::move(mirror));
  }
}

GtkWindow* GtkDisplay::owner_of(HWND window) const {
  HWND parent = GetParent(window);
  for (MirroredWindow* w : shown_)
    if (w->window() == parent) return w->top();
  for (auto& w : program_)
    if (w->window() == parent) return w->top();
  return owner();
}

GtkWindow* GtkDisplay::box_parent(HWND window) const {
  if (!shown_.empty()) return owner();
  for (HWND w = window; w != nullptr; w = GetParent(w))
    for (auto& m : program_)
      if (m->window() == w) return m->top();
  return nullptr;
}

bool GtkDisplay::wait_input() {
  if (display_lost()) return false;
  sync_all();
  if (program_.empty() && shown_.empty()) return false;
  g_main_context_iteration(nullptr, TRUE);
  if (!display_lost()) sync_all();
  return !display_lost();
}

void GtkDisplay::poll() {
  if (display_lost()) return;
  if (sync_first_) sync_all();
  while (!display_lost() && g_main_context_pending(nullptr))
    g_main_context_iteration(nullptr, FALSE);
  if (!display_lost()) sync_all();
}

gint GtkDisplay::run_dialog(const HeldDialog& dialog) {
  DialogRun run{&dialog, 0};
  const gulong handler = g_signal_connect(dialog.widget, "response", G_CALLBACK(on_response), &run);
  const gulong destroyed =
      g_signal_connect(dialog.widget, "destroy-event", G_CALLBACK(on_dialog_destroyed), &run);
  gtk_window_set_position(GTK_WINDOW(dialog.widget),
                          gtk_window_get_transient_for(GTK_WINDOW(dialog.widget)) != nullptr
                              ? GTK_WIN_POS_CENTER_ON_PARENT
                              : GTK_WIN_POS_CENTER);
  // Modal, so that it takes the input the modal window beneath it would
  // otherwise keep (a chooser opened from a settings sheet got no clicks or
  // keys). Presenting asks for the keyboard too (from the window manager,
  // or from the server where there is none).
  gtk_window_set_modal(GTK_WINDOW(dialog.widget), TRUE);
  gtk_window_present(GTK_WINDOW(dialog.widget));
  while (!display_lost() && run.response == 0 && !modal_loops_ended()) {
    deliver_posted_messages();
    sync_all();
    if (modal_loops_ended()) break;
    g_main_context_iteration(nullptr, TRUE);
  }
  if (display_lost()) return 0;
  // The program is ending: the dialog answers as its close box does.
  if (run.response == 0) run.response = GTK_RESPONSE_DELETE_EVENT;
  // A dialog closed by Escape or its close box is destroyed by its own
  // delete-event handling, which drops every handler: the handlers are
  // disconnected only while they are still there.
  for (const gulong h : {handler, destroyed})
    if (g_signal_handler_is_connected(dialog.widget, h))
      g_signal_handler_disconnect(dialog.widget, h);
  return run.response;
}

// A chooser's driver path as a path of this system ("" when it maps to
// none), and back: a path under a drive folder of the system root becomes
// that drive's path; any other stays as it is (the file calls refuse what
// lies outside the folders the process may use).
std::string posix_path(const std::u16string& path) {
  std::string out;
  return !path.empty() && resolve_path(std::u16string_view(path), &out) == ERROR_SUCCESS
             ? out
             : std::string();
}

std::u16string driver_path(const std::string& posix) {
  std::string root = system_root();
  while (!root.empty() && root.back() == '/') root.pop_back();
  if (posix.size() >= root.size() + 2 && posix.compare(0, root.size(), root) == 0 &&
      posix[root.size()] == '/' && g_ascii_isalpha(posix[root.size() + 1]) &&
      (posix.size() == root.size() + 2 || posix[root.size() + 2] == '/')) {
    std::string rest = posix.substr(root.size() + 2);
    for (char& c : rest)
      if (c == '/') c = '\\';
    return utf8_to_utf16(std::string(1, g_ascii_toupper(posix[root.size() + 1])) + ":" +
                         (rest.empty() ? "\\" : rest));
  }
  return utf8_to_utf16(posix);
}

std::string folder_of(const std::string& posix) {
  const std::size_t slash = posix.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? posix.substr(0, 1) : posix.substr(0, slash);
}

std::optional<ChooserAnswer> GtkDisplay::choose(const ShownChooser& request) {
  if (display_lost()) return std::nullopt;
  const std::string title = utf16_to_utf8(request.title);
  if (request.kind == ChooserKind::kColor) {
    const HeldDialog held(gtk_color_chooser_dialog_new(title.c_str(), owner()));
    GtkWidget* dialog = held.widget;
    const COLORREF c = request.initial_color;
    const GdkRGBA initial{(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0,
                          1.0};
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), FALSE);
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &initial);
    const gint response = run_dialog(held);
    if (response == 0) return std::nullopt;
    if (response != GTK_RESPONSE_OK) return ChooserAnswer::cancel(ChooserKind::kColor);
    GdkRGBA chosen{};
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &chosen);
    const auto byte = [](double v) { return static_cast<COLORREF>(v * 255.0 + 0.5) & 0xFF; };
    return ChooserAnswer::color_of(byte(chosen.red) | byte(chosen.green) << 8 |
                                   byte(chosen.blue) << 16);
  }
  const bool folder = request.kind == ChooserKind::kFolder;
  const bool save = !folder && (request.flags & OFN_OVERWRITEPROMPT) != 0;
  const GtkFileChooserAction action = folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                      : save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                             : GTK_FILE_CHOOSER_ACTION_OPEN;
  const HeldDialog held(gtk_file_chooser_dialog_new(title.empty() ? nullptr : title.c_str(),
                                                    owner(), action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                    folder ? "_Select"
                                                    : save ? "_Save"
                                                           : "_Open",
                                                    GTK_RESPONSE_ACCEPT, nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(held.widget);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, save ? TRUE : FALSE);
  std::vector<GtkFileFilter*> filters;
  for (std::size_t i = 0; i + 1 < request.filters.size(); i += 2) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, utf16_to_utf8(request.filters[i]).c_str());
    const std::string patterns = utf16_to_utf8(request.filters[i + 1]);
    std::size_t from = 0;
    while (from <= patterns.size()) {
      std::size_t to = patterns.find(';', from);
      if (to == std::string::npos) to = patterns.size();
      if (to > from) gtk_file_filter_add_pattern(filter, patterns.substr(from, to - from).c_str());
      from = to + 1;
    }
    gtk_file_chooser_add_filter(chooser, filter);
    filters.push_back(filter);
  }
  const std::string initial = posix_path(request.initial);
  if (!initial.empty()) {
    if (folder) {
      gtk_file_chooser_set_current_folder(chooser, initial.c_str());
    } else {
      gtk_file_chooser_set_current_folder(chooser, folder_of(initial).c_str());
      const std::string name = initial.substr(initial.find_last_of('/') + 1);
      if (save) {
        gtk_file_chooser_set_current_name(chooser, name.c_str());
      } else {
        gtk_file_chooser_set_filename(chooser, initial.c_str());
      }
    }
  }
  const gint response = run_dialog(held);
  if (response == 0) return std::nullopt;
  const ChooserKind kind = folder ? ChooserKind::kFolder : ChooserKind::kOpenFile;
  if (response != GTK_RESPONSE_ACCEPT) return ChooserAnswer::cancel(kind);
  gchar* chosen = gtk_file_chooser_get_filename(chooser);
  GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
  if (chosen == nullptr) return ChooserAnswer::cancel(kind);
  const std::u16string path = driver_path(chosen);
  g_free(chosen);
  if (folder) return ChooserAnswer::folder(path);
  DWORD index = 0;
  for (std::size_t i = 0; i < filters.size(); ++i)
    if (filters[i] == filter) index = static_cast<DWORD>(i + 1);
  return ChooserAnswer::file(path, index);
}

}  // namespace
}  // namespace platform::gtk

extern "C" __attribute__((visibility("default"))) platform::DisplayBackend* krt_ui_display_open() {
  try {
    if (!platform::gtk::open_connection()) return nullptr;
    platform::gtk::install_style();
    auto* display = new (std::nothrow) platform::gtk::GtkDisplay;
    const char* layout = std::getenv("KRT_UI_LAYOUT");
    if (display != nullptr && layout != nullptr && *layout != 0)
      g_unix_signal_add(SIGUSR1, platform::gtk::on_layout_signal, display);
    return display;
  } catch (...) {
    return nullptr;
  }
}
