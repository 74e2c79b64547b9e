// The display backend module (libkrtuigtk.so): GTK 3 on an X display. The
// platform library loads it only when a display is asked for (display.h).
// Modal dialogs and message boxes run a nested main loop until they end;
// every turn delivers the posted messages and carries the model's changes to
// the widgets. A display that goes away (the X connection breaks) ends the
// loop instead of the process: the toolkit is headless from then on.
#include <memory>
#include <new>
#include <vector>

#include "platform/text/wide_string.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/display.h"
#include "platform/ui/gtk/gtk_connection.h"
#include "platform/ui/gtk/gtk_headers.h"
#include "platform/ui/gtk/gtk_mirror.h"
#include "platform/ui/message_box.h"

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

void on_response(GtkDialog*, gint response, gpointer data) { *static_cast<gint*>(data) = response; }

class GtkDisplay final : public DisplayBackend {
 public:
  bool run_modal(HWND dialog) override;
  int message_box(HWND owner, const std::u16string& text, const std::u16string& caption,
                  UINT type) override;
  void wake() override { g_main_context_wakeup(nullptr); }
  bool alive() const override { return !display_lost(); }

 private:
  void sync_all() {
    for (MirroredWindow* w : shown_) w->sync();
  }
  GtkWindow* owner() const { return shown_.empty() ? nullptr : shown_.back()->top(); }

  std::vector<MirroredWindow*> shown_;  // the modal windows, innermost last
  // The widgets of a display that went away are left alone.
  std::vector<std::unique_ptr<MirroredWindow>> abandoned_;
};

bool GtkDisplay::run_modal(HWND dialog) {
  if (display_lost()) return false;
  auto mirror = std::make_unique<MirroredWindow>(dialog, owner());
  GtkWidget* top = GTK_WIDGET(mirror->top());
  g_signal_connect(top, "delete-event", G_CALLBACK(on_delete), dialog);
  g_signal_connect(top, "key-press-event", G_CALLBACK(on_dialog_key), dialog);
  gtk_window_set_modal(mirror->top(), TRUE);
  gtk_widget_show(top);
  shown_.push_back(mirror.get());
  while (!display_lost() && IsWindow(dialog) && !dialog_ended(dialog)) {
    deliver_posted_messages();
    sync_all();
    if (!IsWindow(dialog) || dialog_ended(dialog)) break;
    g_main_context_iteration(nullptr, TRUE);
  }
  shown_.pop_back();
  if (display_lost()) {
    abandoned_.push_back(std::move(mirror));
    return false;
  }
  mirror.reset();
  while (!display_lost() && g_main_context_pending(nullptr))
    g_main_context_iteration(nullptr, FALSE);
  return !display_lost();
}

int GtkDisplay::message_box(HWND, const std::u16string& text, const std::u16string& caption,
                            UINT type) {
  if (display_lost()) return 0;
  UINT kind = type & MB_TYPEMASK;
  if (kind > MB_CANCELTRYCONTINUE) kind = MB_OK;
  const BoxButtons& buttons = kBoxButtons[kind];
  GtkWidget* box = gtk_message_dialog_new(owner(), GTK_DIALOG_MODAL, box_icon(type),
                                          GTK_BUTTONS_NONE, "%s", utf16_to_utf8(text).c_str());
  g_object_ref_sink(box);
  gtk_window_set_title(GTK_WINDOW(box), utf16_to_utf8(caption).c_str());
  int cancel = 0;
  for (int i = 0; i < 3 && buttons.ids[i] != 0; ++i) {
    gtk_dialog_add_button(GTK_DIALOG(box), buttons.labels[i], buttons.ids[i]);
    if (buttons.ids[i] == IDCANCEL) cancel = IDCANCEL;
  }
  gtk_dialog_set_default_response(GTK_DIALOG(box), default_button(type));
  gint response = 0;
  g_signal_connect(box, "response", G_CALLBACK(on_response), &response);
  gtk_widget_show(box);
  while (!display_lost() && response == 0) {
    deliver_posted_messages();
    sync_all();
    g_main_context_iteration(nullptr, TRUE);
  }
  if (display_lost()) return 0;  // the box is left to the dead display
  gtk_widget_destroy(box);
  g_object_unref(box);
  if (response > 0) return response;
  // Closed without a button: Cancel where there is one, else the one button.
  return cancel != 0 ? cancel : kind == MB_OK ? IDOK : default_button(type);
}

}  // namespace
}  // namespace platform::gtk

extern "C" __attribute__((visibility("default"))) platform::DisplayBackend* krt_ui_display_open() {
  try {
    if (!platform::gtk::open_connection()) return nullptr;
    platform::gtk::install_style();
    return new (std::nothrow) platform::gtk::GtkDisplay;
  } catch (...) {
    return nullptr;
  }
}
