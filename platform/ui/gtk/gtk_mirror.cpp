#include "platform/ui/gtk/gtk_mirror.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/text/wide_string.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/display.h"
#include "platform/ui/gtk/gtk_events.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/program_window.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/window_table.h"

namespace platform::gtk {
namespace {

// The object key of a radio button's hidden partner.
constexpr char kRadioPartner[] = "krt-radio-partner";

// Sync passes under way: widget signals they raise are not user actions.
int g_muted = 0;

using Mute = MirroredWindow::Mute;

constexpr DWORD SS_NOPREFIX = 0x80;
// List lines with tab stops are shown in this many columns at most; the
// rest of a line stays in the last one.
constexpr int kTabColumns = 4;

Kind kind_of(HWND window) {
  const std::u16string cls = window_class(window);
  const DWORD style = detail::style_of(window);
  if (equal_no_case(cls, WC_BUTTONW)) {
    switch (style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return Kind::kCheck;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return Kind::kRadio;
      case BS_GROUPBOX:
        return Kind::kGroup;
      case BS_OWNERDRAW:
        return Kind::kOwnerDrawn;
      default:
        return Kind::kPush;
    }
  }
  if (equal_no_case(cls, WC_STATICW)) {
    const DWORD type = style & SS_TYPEMASK;
    if (type == SS_OWNERDRAW) return Kind::kOwnerDrawn;
    return type <= SS_RIGHT || type == 0xB /* SS_SIMPLE */ || type == 0xC /* SS_LEFTNOWORDWRAP */
               ? Kind::kLabel
               : Kind::kPaint;
  }
  if (equal_no_case(cls, WC_EDITW)) return Kind::kEntry;
  if (equal_no_case(cls, WC_LISTBOXW))
    return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0 ? Kind::kOwnerList
                                                                       : Kind::kList;
  if (equal_no_case(cls, WC_COMBOBOXW)) return Kind::kCombo;
  if (equal_no_case(cls, WC_TABCONTROLW)) return Kind::kTabs;
  if (equal_no_case(cls, UPDOWN_CLASSW)) return Kind::kUpDown;
  if (equal_no_case(cls, TRACKBAR_CLASSW)) return Kind::kScale;
  if (equal_no_case(cls, WC_SCROLLBARW)) return Kind::kScroll;
  if (equal_no_case(cls, TOOLBARCLASSNAMEW)) return Kind::kToolbar;
  if (equal_no_case(cls, STATUSCLASSNAMEW)) return Kind::kStatus;
  if (detail::dialog_words(window) != nullptr) return Kind::kDialog;
  return Kind::kPaint;
}

void show_inner(GtkWidget* widget, gpointer = nullptr) {
  if (GTK_IS_CONTAINER(widget)) gtk_container_foreach(GTK_CONTAINER(widget), show_inner, nullptr);
  gtk_widget_show(widget);
}

void focus_signal(GtkWidget* widget, HWND window) {
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus_in), data_of(window));
}

// A click in a window that paints itself gives it the focus, as a view
// takes the keyboard from the controls around it.
gboolean on_paint_press(GtkWidget* widget, GdkEventButton*, gpointer) {
  gtk_widget_grab_focus(widget);
  return FALSE;
}

}  // namespace

namespace {

// The columns of a list with tab stops start at the stops (dialog units:
// 4 of them are the dialog base unit's width).
void set_tab_columns(GtkTreeView* view, const std::vector<int>& stops) {
  const int columns = static_cast<int>(gtk_tree_view_get_n_columns(view));
  const int base = LOWORD(static_cast<DWORD>(GetDialogBaseUnits()));
  int left = 0;
  for (int c = 0; c + 1 < columns; ++c) {
    const int units = stops.empty()                        ? 32 * (c + 1)
                      : stops.size() == 1                  ? stops[0] * (c + 1)
                      : c < static_cast<int>(stops.size()) ? stops[static_cast<std::size_t>(c)]
                                                           : left * 4 / base + 32;
    const int right = std::max(left + 1, detail::mul_div(units, base, 4));
    GtkTreeViewColumn* column = gtk_tree_view_get_column(view, c);
    // At least as wide as the stops are apart; a longer text pushes on.
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_AUTOSIZE);
    gtk_tree_view_column_set_min_width(column, right - left);
    left = right;
  }
}

// The height of a list view's line as the toolkit draws it: its text cell
// and the space between lines, in pixels.
int list_line_height(GtkTreeView* view) {
  int cell = 0;
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(gtk_tree_view_get_column(view, 0)));
  if (cells != nullptr)
    gtk_cell_renderer_get_preferred_height(GTK_CELL_RENDERER(cells->data), GTK_WIDGET(view),
                                           nullptr, &cell);
  g_list_free(cells);
  gint separator = 0;
  gtk_widget_style_get(GTK_WIDGET(view), "vertical-separator", &separator, nullptr);
  return std::max(1, cell + separator);
}

// A list box shows whole lines only, unless its style says otherwise: its
// view is cut to the lines that fit in `height` (at least one), below its
// frame, so that any line can stand whole at its top. The model's line
// height is set so that the model counts as many lines shown (its top line
// and the line it keeps in view then are the view's), and the current line
// is kept in view with it.
int fit_list_lines(const Mirror& m, int height) {
  GtkStyleContext* style = gtk_widget_get_style_context(m.outer);
  GtkBorder border{}, padding{};
  gtk_style_context_get_border(style, gtk_style_context_get_state(style), &border);
  gtk_style_context_get_padding(style, gtk_style_context_get_state(style), &padding);
  const int frame = border.top + border.bottom + padding.top + padding.bottom;
  const int shown = std::max(1, (height - frame) / m.line);
  int model_line = m.line;
  while (height / model_line > shown) ++model_line;
  HWND h = m.window;
  if (SendMessageW(h, LB_GETITEMHEIGHT, 0, 0) != model_line) {
    SendMessageW(h, LB_SETITEMHEIGHT, 0, model_line);
    const int current = detail::list_current(h);
    if (current >= 0) SendMessageW(h, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
  }
  return (detail::style_of(h) & LBS_NOINTEGRALHEIGHT) != 0 ? height : shown * m.line + frame;
}

}  // namespace

bool MirroredWindow::muted() { return g_muted > 0; }
MirroredWindow::Mute::Mute() { ++g_muted; }
MirroredWindow::Mute::~Mute() { --g_muted; }

std::string mnemonic_label(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out += u'&';
        ++i;
      } else {
        out += u'_';
      }
    } else if (text[i] == u'_') {
      out += u"__";
    } else {
      out += text[i];
    }
  }
  return utf8(out);
}

MirroredWindow::MirroredWindow(HWND window, GtkWindow* owner)
    : window_(window), frame_(detail::dialog_words(window) == nullptr) {
  Mute mute;
  top_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(top_);
  gtk_window_set_title(GTK_WINDOW(top_), utf8(model_text(window)).c_str());
  if (owner != nullptr) gtk_window_set_transient_for(GTK_WINDOW(top_), owner);
  g_signal_connect(top_, "destroy-event", G_CALLBACK(on_destroyed_outside), this);
  // A maximised window starts at its restored place and size, which the
  // window manager gives back when the user restores it; the sync then
  // maximises it.
  const RECT r = restored_rect();
  gtk_window_move(GTK_WINDOW(top_), r.left, r.top);
  size_ = SIZE{std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top)};
  layout_ = gtk_fixed_new();
  gtk_widget_set_size_request(layout_, size_.cx, size_.cy);
  gtk_widget_show(layout_);
  if (!frame_) {
    gtk_window_set_resizable(GTK_WINDOW(top_), FALSE);
    gtk_container_add(GTK_CONTAINER(top_), layout_);
  } else {
    // The menu bar over the client area. The client area may shrink below
    // its controls' extent when the user makes the window smaller: what
    // does not fit is cut off, and the model's window takes the new size.
    gtk_window_set_resizable(GTK_WINDOW(top_), (detail::style_of(window) & WS_THICKFRAME) != 0);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    menu_ = std::make_unique<MenuBar>(window);
    gtk_box_pack_start(GTK_BOX(box), menu_->widget(), FALSE, FALSE, 0);
    GtkWidget* client = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(client), GTK_POLICY_EXTERNAL,
                                   GTK_POLICY_EXTERNAL);
    gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(client), TRUE);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(client), TRUE);
    gtk_container_add(GTK_CONTAINER(client), layout_);
    gtk_box_pack_start(GTK_BOX(box), client, TRUE, TRUE, 0);
    g_signal_connect(client, "size-allocate", G_CALLBACK(on_client_allocated), this);
    g_signal_connect(top_, "key-press-event", G_CALLBACK(on_frame_key), data_of(window));
    g_signal_connect(top_, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(top_, "configure-event", G_CALLBACK(on_configured), this);
    gtk_container_add(GTK_CONTAINER(top_), box);
    gtk_widget_show_all(box);
  }
  sync();
  place_top();
}

RECT MirroredWindow::restored_rect() const {
  RECT r{};
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (frame_ && IsZoomed(window_) && GetWindowPlacement(window_, &placement)) {
    r = placement.rcNormalPosition;
  } else {
    GetWindowRect(window_, &r);
  }
  return r;
}

gboolean MirroredWindow::on_destroyed_outside(GtkWidget*, GdkEvent*, gpointer self) {
  // Another client destroyed the window (its X window is gone): the
  // model's window closes as by its close box. The widgets stay as they
  // are, synced no more (the toolkit's own destroying of a toplevel whose X
  // window is gone reaches for what went with it).
  auto* mirror = static_cast<MirroredWindow*>(self);
  mirror->gone_ = true;
  PostMessageW(mirror->window_, WM_CLOSE, 0, 0);
  return TRUE;
}

gboolean MirroredWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* mirror = static_cast<MirroredWindow*>(self);
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) == 0 || !IsWindow(mirror->window_))
    return FALSE;
  // The window manager maximised or restored the window (its frame's
  // button, a double click on the title): the model's window follows and
  // keeps its restored rectangle. The new size comes with the allocation.
  const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  mirror->zoomed_ = maximized;
  if ((IsZoomed(mirror->window_) != 0) != maximized)
    ShowWindow(mirror->window_, maximized ? SW_SHOWMAXIMIZED : SW_RESTORE);
  // Restored, the window takes the model's restored rectangle at the next
  // sync (a window shown maximised first has no other for the manager).
  if (!maximized) {
    mirror->size_ = SIZE{0, 0};
    mirror->origin_ = POINT{INT_MIN, INT_MIN};
    mirror->restoring_ = true;
    mirror->restore_asks_ = 0;
  } else {
    mirror->restoring_ = false;
  }
  return FALSE;
}

bool MirroredWindow::on_screen(const GdkRectangle& area) const {
  GdkWindow* shown = gtk_widget_get_window(top_);
  if (shown == nullptr) return false;
  return area.width == gdk_window_get_width(shown) &&
         area.height + menu_height() == gdk_window_get_height(shown);
}

int MirroredWindow::menu_height() const {
  int bar = 0;
  if (frame_ && gtk_widget_get_visible(menu_->widget()))
    gtk_widget_get_preferred_height(menu_->widget(), nullptr, &bar);
  return bar;
}

void MirroredWindow::on_client_allocated(GtkWidget* client, GdkRectangle* area, gpointer self) {
  auto* mirror = static_cast<MirroredWindow*>(self);
  mirror->client_size_ = SIZE{area->width, area->height};
  // Only the size the window has on screen is the user's or the window
  // manager's: an allocation of another size is late (one at the maximised
  // size comes after the window manager's restore) and is left alone.
  if (!mirror->on_screen(*area)) return;
  if (!mirror->zoomed_ && mirror->restoring_) {
    // Restoring, only the model's restored size ends the restore here: the
    // maximised size, late, or the window manager's own idea of the
    // restored size are answered by on_configured.
    RECT r{};
    GetWindowRect(mirror->window_, &r);
    if (area->width != r.right - r.left || area->height != r.bottom - r.top) return;
    mirror->restoring_ = false;
  }
  on_client_size(client, area, data_of(mirror->window_));
}

gboolean MirroredWindow::on_configured(GtkWidget* top, GdkEventConfigure* event, gpointer self) {
  auto* mirror = static_cast<MirroredWindow*>(self);
  if (mirror->gone_ || !IsWindow(mirror->window_) || !gtk_widget_get_mapped(top)) return FALSE;
  GdkWindow* shown = gtk_widget_get_window(top);
  constexpr GdkWindowState kNotNormal = static_cast<GdkWindowState>(
      GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED);
  if (shown == nullptr || (gdk_window_get_state(shown) & kNotNormal) != 0 || mirror->zoomed_ ||
      mirror->iconic_ || IsZoomed(mirror->window_) || IsIconic(mirror->window_))
    return FALSE;
  // A move keeps the window's size: at another size this is a step of a
  // resize, a maximise or a restore, whose place is not the user's. At the
  // model's size a restore is over.
  const int bar = mirror->menu_height();
  RECT r{};
  GetWindowRect(mirror->window_, &r);
  const int width = r.right - r.left, height = r.bottom - r.top + bar;
  if (event->width != width || event->height != height) {
    if (!mirror->restoring_) return FALSE;
    // Restored at another size than the model's: the window manager's own
    // restore (the size the window was first shown at) or a late maximised
    // size came after the model's size was asked for. It is asked again, a
    // few times at most, so that a manager that never grants it ends the
    // restore at its own size rather than in a tug of war.
    if (mirror->restore_asks_ < kRestoreAsks) {
      ++mirror->restore_asks_;
      gdk_window_resize(shown, width, height);
      return FALSE;
    }
    mirror->restoring_ = false;
    GdkRectangle area{0, 0, mirror->client_size_.cx, mirror->client_size_.cy};
    if (mirror->on_screen(area)) on_client_size(nullptr, &area, data_of(mirror->window_));
    return FALSE;
  }
  mirror->restoring_ = false;
  // The window manager moved the window (its title bar dragged, a request
  // of another program): its normal place is the model's, as the sync
  // puts it (the client area below the menu bar).
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(top), &x, &y);
  const POINT place{x, y + bar};
  if (place.x == mirror->origin_.x && place.y == mirror->origin_.y) return FALSE;
  mirror->origin_ = place;
  if (r.left != place.x || r.top != place.y)
    SetWindowPos(mirror->window_, nullptr, place.x, place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return FALSE;
}

void MirroredWindow::place_top() {
  // The client area sits where the model has it: the menu bar goes above.
  // A maximised window stays where the window manager put it.
  const RECT r = restored_rect();
  origin_ = POINT{r.left, r.top};
  gtk_window_move(GTK_WINDOW(top_), r.left, r.top - menu_height());
}

MirroredWindow::~MirroredWindow() {
  Mute mute;
  // The widgets of a window destroyed from outside are left alone: their
  // X window is gone, and the toolkit cannot take them down without it. A
  // modal one lets go of the input of the windows under it.
  if (!gone_) {
    gtk_widget_destroy(top_);
  } else {
    gtk_grab_remove(top_);
  }
  for (auto& [window, m] : mirrors_) g_object_unref(m->outer);
  g_object_unref(top_);
}

void MirroredWindow::sync() {
  Mute mute;
  if (gone_ || !IsWindow(window_)) return;
  const std::u16string title = model_text(window_);
  if (utf8(title) != gtk_window_get_title(GTK_WINDOW(top_)))
    gtk_window_set_title(GTK_WINDOW(top_), utf8(title).c_str());
  // The program moved, maximised or minimised its window.
  const RECT r = restored_rect();
  if (r.left != origin_.x || r.top != origin_.y) place_top();
  if (frame_) {
    const bool zoomed = IsZoomed(window_) != 0, iconic = IsIconic(window_) != 0;
    if (zoomed != zoomed_) {
      if (zoomed) {
        gtk_window_maximize(GTK_WINDOW(top_));
      } else {
        gtk_window_unmaximize(GTK_WINDOW(top_));
      }
    }
    if (iconic != iconic_) {
      if (iconic) {
        gtk_window_iconify(GTK_WINDOW(top_));
      } else {
        gtk_window_deiconify(GTK_WINDOW(top_));
      }
    }
    zoomed_ = zoomed;
    iconic_ = iconic;
  }
  std::vector<HWND> gone;
  for (auto& [window, m] : mirrors_)
    if (!IsWindow(window)) gone.push_back(window);
  for (HWND window : gone) forget(window);
  if (frame_) {
    sync_frame();
  } else {
    sync_own_painting();
  }
  sync_children(window_, GTK_FIXED(layout_));
  HWND focus = GetFocus();
  if (focus != focus_) {
    focus_ = focus;
    auto it = mirrors_.find(focus);
    if (it != mirrors_.end() && it->second->inner != nullptr) {
      gtk_widget_grab_focus(it->second->inner);
      if (it->second->kind == Kind::kEntry) show_selection(focus, it->second->inner);
    }
  }
}

void MirroredWindow::sync_own_painting() {
  // The window's own painting lies under its controls.
  auto it = mirrors_.find(window_);
  update(it != mirrors_.end() ? *it->second : *make(window_, GTK_FIXED(layout_)));
}

void MirroredWindow::sync_frame() {
  menu_->sync();
  sync_own_painting();
  // A maximised window takes the size the window manager gives it; its
  // restored size stays the toolkit window's own for the restore.
  const RECT r = restored_rect();
  const RECT place{0, 0, std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top)};
  if (place.right != size_.cx || place.bottom != size_.cy) {
    size_ = SIZE{place.right, place.bottom};
    gtk_widget_set_size_request(layout_, size_.cx, size_.cy);
    if (size_.cx != client_size_.cx || size_.cy != client_size_.cy) {
      const int bar = menu_height();
      gtk_window_resize(GTK_WINDOW(top_), size_.cx, size_.cy + bar);
      // The toolkit asks the window manager only for a size other than
      // the one it asked for last, which a window shown maximised first
      // may have asked for already: a restore asks for it anyway.
      GdkWindow* shown = gtk_widget_get_window(top_);
      if (restoring_ && shown != nullptr) gdk_window_resize(shown, size_.cx, size_.cy + bar);
    }
  }
}

RECT MirroredWindow::place_of(HWND window) const {
  RECT r{};
  GetWindowRect(window, &r);
  const LONG width = std::max<LONG>(1, r.right - r.left),
             height = std::max<LONG>(1, r.bottom - r.top);
  if (window == window_) return RECT{0, 0, width, height};
  POINT origin{r.left, r.top};
  ScreenToClient(detail::parent_of(window), &origin);
  return RECT{origin.x, origin.y, origin.x + width, origin.y + height};
}

void MirroredWindow::forget(HWND gone) {
  auto it = mirrors_.find(gone);
  if (it == mirrors_.end()) return;
  gtk_widget_destroy(it->second->outer);
  g_object_unref(it->second->outer);
  mirrors_.erase(it);
}

void MirroredWindow::sync_children(HWND parent, GtkFixed* layout) {
  for (HWND child : detail::children_of(parent)) {
    auto it = mirrors_.find(child);
    Mirror* m = it != mirrors_.end() ? it->second.get() : make(child, layout);
    if (m == nullptr) continue;
    update(*m);
    if (m->kind == Kind::kDialog || m->kind == Kind::kToolbar)
      sync_children(child, GTK_FIXED(m->inner));
  }
  // A label's underlined letter names the control after it (the label's
  // letter moves the model's focus there, on_label_letter), once that
  // control has its widget.
  for (HWND child : detail::children_of(parent)) {
    auto it = mirrors_.find(child);
    if (it == mirrors_.end() || it->second->kind != Kind::kLabel || it->second->tied) continue;
    auto target = mirrors_.find(label_target(child));
    if (target == mirrors_.end() || target->second->inner == nullptr) continue;
    gtk_label_set_mnemonic_widget(GTK_LABEL(it->second->inner), target->second->inner);
    it->second->tied = true;
  }
}

Mirror* MirroredWindow::make(HWND child, GtkFixed* layout) {
  auto m = std::make_unique<Mirror>();
  m->window = child;
  m->kind = child == window_ ? Kind::kPaint : kind_of(child);
  const DWORD style = detail::style_of(child);
  const std::u16string text = model_text(child);
  GtkWidget* w = nullptr;
  switch (m->kind) {
    case Kind::kDialog:
      // A page paints itself under its controls, as the top window does.
      w = m->inner = gtk_fixed_new();
      m->surface = gtk_drawing_area_new();
      g_signal_connect(m->surface, "draw", G_CALLBACK(on_draw), data_of(child));
      start_surface(m->surface, child);
      gtk_fixed_put(GTK_FIXED(w), m->surface, 0, 0);
      break;
    case Kind::kPush:
      w = m->inner = gtk_button_new_with_mnemonic(mnemonic_label(text).c_str());
      g_signal_connect(w, "clicked", G_CALLBACK(on_clicked), data_of(child));
      focus_signal(w, child);
      break;
    case Kind::kCheck:
      w = m->inner = gtk_check_button_new_with_mnemonic(mnemonic_label(text).c_str());
      g_signal_connect(w, "clicked", G_CALLBACK(on_clicked), data_of(child));
      focus_signal(w, child);
      break;
    case Kind::kRadio:
      // Each radio button in a group of its own: the model decides which
      // button of a group is checked. A toolkit radio button alone in its
      // group can never be cleared, so each has a hidden partner in its
      // group that holds the check while the button is clear.
      {
        GtkWidget* partner = gtk_radio_button_new(nullptr);
        g_object_ref_sink(partner);
        w = m->inner = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(partner),
                                                                      mnemonic_label(text).c_str());
        g_object_set_data_full(G_OBJECT(w), kRadioPartner, partner, g_object_unref);
      }
      g_signal_connect(w, "clicked", G_CALLBACK(on_clicked), data_of(child));
      focus_signal(w, child);
      break;
    case Kind::kGroup:
      w = gtk_frame_new(nullptr);
      m->inner = gtk_label_new_with_mnemonic(mnemonic_label(text).c_str());
      gtk_frame_set_label_widget(GTK_FRAME(w), m->inner);
      break;
    case Kind::kLabel: {
      w = m->inner = (style & SS_NOPREFIX) != 0
                         ? gtk_label_new(utf8(text).c_str())
                         : gtk_label_new_with_mnemonic(mnemonic_label(text).c_str());
      g_signal_connect(w, "mnemonic-activate", G_CALLBACK(on_label_letter), data_of(child));
      const DWORD align = style & SS_TYPEMASK;
      gtk_label_set_xalign(GTK_LABEL(w), align == SS_CENTER ? 0.5f : align == SS_RIGHT ? 1.f : 0.f);
      gtk_label_set_yalign(GTK_LABEL(w), 0.f);
      gtk_label_set_line_wrap(GTK_LABEL(w), TRUE);
      break;
    }
    case Kind::kPaint:
      // The drawing with the window's scroll bars at its right and bottom.
      w = gtk_grid_new();
      m->inner = gtk_drawing_area_new();
      gtk_widget_set_hexpand(m->inner, TRUE);
      gtk_widget_set_vexpand(m->inner, TRUE);
      g_signal_connect(m->inner, "draw", G_CALLBACK(on_draw), data_of(child));
      gtk_widget_set_can_focus(m->inner, TRUE);
      gtk_widget_add_events(m->inner, GDK_BUTTON_PRESS_MASK | GDK_SCROLL_MASK);
      g_signal_connect(m->inner, "button-press-event", G_CALLBACK(on_paint_press), nullptr);
      g_signal_connect(m->inner, "scroll-event", G_CALLBACK(on_paint_wheel), data_of(child));
      // Files dragged from another program: the window that takes dropped
      // files gets them.
      {
        static const GtkTargetEntry kFiles[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
        gtk_drag_dest_set(
            m->inner,
            static_cast<GtkDestDefaults>(GTK_DEST_DEFAULT_MOTION | GTK_DEST_DEFAULT_HIGHLIGHT),
            kFiles, 1, GDK_ACTION_COPY);
        g_signal_connect(m->inner, "drag-drop", G_CALLBACK(on_files_drop), nullptr);
        g_signal_connect(m->inner, "drag-data-received", G_CALLBACK(on_files_dropped),
                         data_of(child));
      }
      focus_signal(m->inner, child);
      start_surface(m->inner, child);
      gtk_grid_attach(GTK_GRID(w), m->inner, 0, 0, 1, 1);
      for (const bool vertical : {false, true}) {
        GtkWidget* bar = gtk_scrollbar_new(
            vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, nullptr);
        if (vertical) g_object_set_data(G_OBJECT(bar), "krt-vertical", data_of(child));
        // As thick as the model takes them to be, so that the view inside
        // them is the area the window lays its scrolling out for.
        const int thickness = scroll_bar_size();
        gtk_widget_set_size_request(bar, vertical ? thickness : -1, vertical ? -1 : thickness);
        g_signal_connect(bar, "change-value", G_CALLBACK(on_window_scroll), data_of(child));
        gtk_grid_attach(GTK_GRID(w), bar, vertical ? 1 : 0, vertical ? 0 : 1, 1, 1);
        gtk_widget_set_no_show_all(bar, TRUE);
        m->parts.push_back(bar);
      }
      break;
    case Kind::kOwnerDrawn:
    case Kind::kOwnerList:
      w = m->inner = gtk_drawing_area_new();
      gtk_widget_set_can_focus(w, TRUE);
      gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_SCROLL_MASK);
      g_signal_connect(w, "draw", G_CALLBACK(on_owner_draw), data_of(child));
      g_signal_connect(w, "button-press-event", G_CALLBACK(on_owner_press), data_of(child));
      g_signal_connect(w, "scroll-event", G_CALLBACK(on_list_wheel), data_of(child));
      focus_signal(w, child);
      break;
    case Kind::kToolbar:
      w = m->inner = gtk_fixed_new();
      break;
    case Kind::kStatus:
      w = m->inner = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
      break;
    case Kind::kEntry:
      if ((style & ES_MULTILINE) != 0) {
        // Several lines: a text view that wraps, in a scrolled window.
        m->inner = gtk_text_view_new();
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(m->inner), GTK_WRAP_WORD_CHAR);
        g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(m->inner)), "changed",
                         G_CALLBACK(on_buffer_changed), data_of(child));
        w = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(w), GTK_SHADOW_IN);
        gtk_container_add(GTK_CONTAINER(w), m->inner);
      } else {
        w = m->inner = gtk_entry_new();
        // An entry is as wide as its control: without a width in characters
        // the toolkit makes every entry at least 150 pixels wide, over the
        // controls beside a narrow one.
        gtk_entry_set_width_chars(GTK_ENTRY(w), 1);
        g_signal_connect(w, "changed", G_CALLBACK(on_entry_changed), data_of(child));
      }
      g_signal_connect(m->inner, "key-press-event", G_CALLBACK(on_entry_key), data_of(child));
      focus_signal(m->inner, child);
      break;
    case Kind::kList: {
      m->columns = (style & LBS_USETABSTOPS) != 0 ? kTabColumns : 1;
      std::vector<GType> types(static_cast<std::size_t>(m->columns), G_TYPE_STRING);
      m->store = gtk_list_store_newv(m->columns, types.data());
      m->inner = gtk_tree_view_new_with_model(GTK_TREE_MODEL(m->store));
      g_object_unref(m->store);  // the view holds it
      gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(m->inner), FALSE);
      for (int c = 0; c < m->columns; ++c)
        gtk_tree_view_append_column(GTK_TREE_VIEW(m->inner),
                                    gtk_tree_view_column_new_with_attributes(
                                        "", gtk_cell_renderer_text_new(), "text", c, nullptr));
      g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(m->inner)), "changed",
                       G_CALLBACK(on_list_selection), data_of(child));
      g_signal_connect(m->inner, "row-activated", G_CALLBACK(on_list_activated), data_of(child));
      focus_signal(m->inner, child);
      m->line = list_line_height(GTK_TREE_VIEW(m->inner));
      w = gtk_scrolled_window_new(nullptr, nullptr);
      gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(w), GTK_SHADOW_IN);
      // The scroll bar stands beside the lines whenever some lie out of
      // view, rather than showing only while the pointer moves over the
      // list: a list with a hidden line says so at a glance.
      gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(w), FALSE);
      gtk_container_add(GTK_CONTAINER(w), m->inner);
      // The model keeps the list's top line: the wheel and the scroll bar
      // move it line by line, and the view follows it.
      g_signal_connect(m->inner, "scroll-event", G_CALLBACK(on_list_wheel), data_of(child));
      GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(w));
      g_object_set_data(G_OBJECT(bar), kListLine, GINT_TO_POINTER(m->line));
      g_signal_connect(bar, "change-value", G_CALLBACK(on_list_scroll), data_of(child));
      break;
    }
    case Kind::kCombo: {
      const DWORD type = style & 3;
      const bool edit = type == CBS_DROPDOWN || type == CBS_SIMPLE;
      w = m->inner = edit ? gtk_combo_box_text_new_with_entry() : gtk_combo_box_text_new();
      if (!edit) {
        // A line longer than the box is cut with an ellipsis rather than
        // making the box wider than its control, over its neighbours.
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(w));
        for (GList* c = cells; c != nullptr; c = c->next)
          if (GTK_IS_CELL_RENDERER_TEXT(c->data))
            g_object_set(c->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
        g_list_free(cells);
      }
      g_signal_connect(w, "changed", G_CALLBACK(on_combo_changed), data_of(child));
      focus_signal(w, child);
      if (edit) {
        GtkWidget* entry = gtk_bin_get_child(GTK_BIN(w));
        // The box is as wide as its control, as an entry is (the field's
        // default width would push the box over the controls beside it).
        gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
        g_signal_connect(entry, "key-press-event", G_CALLBACK(on_entry_key), data_of(child));
        focus_signal(entry, child);
      }
      break;
    }
    case Kind::kTabs:
      w = m->inner = gtk_notebook_new();
      gtk_notebook_set_scrollable(GTK_NOTEBOOK(w), TRUE);
      g_signal_connect_after(w, "switch-page", G_CALLBACK(on_switch_page), data_of(child));
      break;
    case Kind::kUpDown: {
      const bool horizontal = (style & UDS_HORZ) != 0;
      w = gtk_box_new(horizontal ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL, 0);
      gtk_box_set_homogeneous(GTK_BOX(w), TRUE);
      GtkWidget* up = gtk_button_new_from_icon_name(
          horizontal ? "pan-end-symbolic" : "pan-up-symbolic", GTK_ICON_SIZE_MENU);
      GtkWidget* down = gtk_button_new_from_icon_name(
          horizontal ? "pan-start-symbolic" : "pan-down-symbolic", GTK_ICON_SIZE_MENU);
      // Arrows small enough for the two to share an edit's height.
      for (GtkWidget* arrow : {up, down}) {
        gtk_widget_set_can_focus(arrow, FALSE);
        gtk_style_context_add_class(gtk_widget_get_style_context(arrow), "krt-spin");
        if (GtkWidget* image = gtk_button_get_image(GTK_BUTTON(arrow)))
          gtk_image_set_pixel_size(GTK_IMAGE(image), 8);
      }
      g_signal_connect(up, "clicked", G_CALLBACK(on_spin_up), data_of(child));
      g_signal_connect(down, "clicked", G_CALLBACK(on_spin_down), data_of(child));
      gtk_box_pack_start(GTK_BOX(w), horizontal ? down : up, TRUE, TRUE, 0);
      gtk_box_pack_start(GTK_BOX(w), horizontal ? up : down, TRUE, TRUE, 0);
      break;
    }
    case Kind::kScale:
    case Kind::kScroll: {
      const bool vertical =
          m->kind == Kind::kScale ? (style & TBS_VERT) != 0 : (style & SBS_VERT) != 0;
      const GtkOrientation o = vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL;
      w = m->inner =
          m->kind == Kind::kScale ? gtk_scale_new(o, nullptr) : gtk_scrollbar_new(o, nullptr);
      if (m->kind == Kind::kScale) gtk_scale_set_draw_value(GTK_SCALE(w), FALSE);
      g_signal_connect(w, "change-value", G_CALLBACK(on_change_value), data_of(child));
      focus_signal(w, child);
      break;
    }
  }
  // The parts show; the widget itself shows when the model's window does.
  if (GTK_IS_CONTAINER(w)) gtk_container_foreach(GTK_CONTAINER(w), show_inner, nullptr);
  m->outer = w;
  g_object_ref(w);
  const RECT place = place_of(child);
  gtk_fixed_put(layout, w, place.left, place.top);
  Mirror* out = m.get();
  mirrors_[child] = std::move(m);
  return out;
}

void MirroredWindow::update(Mirror& m) {
  HWND h = m.window;
  const bool visible = h == window_ || detail::shown(h);
  if (visible != m.visible) gtk_widget_set_visible(m.outer, visible);
  m.visible = visible;
  const bool enabled = detail::enabled(h);
  if (enabled != m.enabled) gtk_widget_set_sensitive(m.outer, enabled);
  m.enabled = enabled;
  const RECT place = place_of(h);
  const int width = place.right - place.left, height = place.bottom - place.top;
  if (std::memcmp(&place, &m.rect, sizeof place) != 0) {
    if (m.rect.right >= 0)
      gtk_fixed_move(GTK_FIXED(gtk_widget_get_parent(m.outer)), m.outer, place.left, place.top);
    // A combo box's rectangle holds its dropped-down list: the widget is as
    // tall as its closed field.
    gtk_widget_set_size_request(m.outer, width,
                                m.kind == Kind::kCombo  ? -1
                                : m.kind == Kind::kList ? fit_list_lines(m, height)
                                                        : height);
    if (m.kind == Kind::kDialog) {
      gtk_widget_set_size_request(m.inner, width, height);
      gtk_widget_set_size_request(m.surface, width, height);
    }
    m.rect = place;
  }
  const DWORD style = detail::style_of(h);
  const std::u16string text = model_text(h);
  const bool text_changed = text != m.text;
  m.text = text;
  switch (m.kind) {
    case Kind::kPush:
    case Kind::kCheck:
    case Kind::kRadio:
      if (text_changed) gtk_button_set_label(GTK_BUTTON(m.inner), mnemonic_label(text).c_str());
      if (m.kind != Kind::kPush) {
        const auto check = static_cast<int>(SendMessageW(h, BM_GETCHECK, 0, 0));
        GtkToggleButton* toggle = GTK_TOGGLE_BUTTON(m.inner);
        gtk_toggle_button_set_inconsistent(toggle, check == BST_INDETERMINATE);
        if ((gtk_toggle_button_get_active(toggle) != 0) != (check == BST_CHECKED)) {
          auto* partner =
              static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(m.inner), kRadioPartner));
          if (m.kind == Kind::kRadio && check != BST_CHECKED && partner != nullptr)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(partner), TRUE);
          else
            gtk_toggle_button_set_active(toggle, check == BST_CHECKED);
        }
      }
      break;
    case Kind::kGroup:
      if (text_changed)
        gtk_label_set_text_with_mnemonic(GTK_LABEL(m.inner), mnemonic_label(text).c_str());
      break;
    case Kind::kLabel:
      if (text_changed) {
        if ((style & SS_NOPREFIX) != 0) {
          gtk_label_set_text(GTK_LABEL(m.inner), utf8(text).c_str());
        } else {
          gtk_label_set_text_with_mnemonic(GTK_LABEL(m.inner), mnemonic_label(text).c_str());
        }
      }
      break;
    case Kind::kPaint: {
      RECT bounds{};
      bool erase = false;
      if (window_invalid(h, &bounds, &erase) || text_changed) gtk_widget_queue_draw(m.inner);
      for (int bar = 0; bar < 2; ++bar) {
        GtkWidget* widget = m.parts[static_cast<std::size_t>(bar)];
        const bool shown = (style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
        gtk_widget_set_visible(widget, shown);
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
        if (!shown || !GetScrollInfo(h, bar, &info)) continue;
        const double page = info.nPage > 0 ? info.nPage : 1;
        GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(widget));
        if (gtk_adjustment_get_lower(adjustment) != info.nMin ||
            gtk_adjustment_get_upper(adjustment) != info.nMax + 1.0 ||
            gtk_adjustment_get_page_size(adjustment) != page ||
            gtk_adjustment_get_value(adjustment) != info.nPos)
          gtk_adjustment_configure(adjustment, info.nPos, info.nMin, info.nMax + 1.0, 1, page,
                                   page);
      }
      break;
    }
    case Kind::kOwnerDrawn:
    case Kind::kOwnerList: {
      std::vector<std::u16string> lines = detail::control_lines(h);
      const int current = detail::list_current(h);
      const int top = m.kind == Kind::kOwnerList
                          ? static_cast<int>(SendMessageW(h, LB_GETTOPINDEX, 0, 0))
                          : static_cast<int>(SendMessageW(h, BM_GETCHECK, 0, 0));
      if (lines != m.lines || current != m.current || top != m.position || text_changed) {
        m.lines = std::move(lines);
        m.current = current;
        m.position = top;
        gtk_widget_queue_draw(m.inner);
      }
      break;
    }
    case Kind::kToolbar:
      update_toolbar(m);
      break;
    case Kind::kStatus: {
      const std::vector<std::u16string> panes = status_texts(h);
      if (panes.size() != m.parts.size()) {
        for (GtkWidget* part : m.parts) gtk_widget_destroy(gtk_widget_get_parent(part));
        m.parts.clear();
        for (std::size_t i = 0; i < panes.size(); ++i) {
          GtkWidget* frame = gtk_frame_new(nullptr);
          GtkWidget* label = gtk_label_new("");
          gtk_label_set_xalign(GTK_LABEL(label), 0.f);
          gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
          gtk_container_add(GTK_CONTAINER(frame), label);
          gtk_box_pack_start(GTK_BOX(m.inner), frame, i == 0, TRUE, 0);
          gtk_widget_show_all(frame);
          m.parts.push_back(label);
        }
      }
      for (std::size_t i = 0; i < panes.size(); ++i)
        if (utf8(panes[i]) != gtk_label_get_text(GTK_LABEL(m.parts[i])))
          gtk_label_set_text(GTK_LABEL(m.parts[i]), utf8(panes[i]).c_str());
      break;
    }
    case Kind::kEntry: {
      const bool editable = (style & ES_READONLY) == 0;
      const std::string shown = shown_text(text);
      if (GTK_IS_TEXT_VIEW(m.inner)) {
        GtkTextView* view = GTK_TEXT_VIEW(m.inner);
        gtk_text_view_set_editable(view, editable);
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
        GtkTextIter a, b;
        gtk_text_buffer_get_bounds(buffer, &a, &b);
        gchar* now = gtk_text_buffer_get_text(buffer, &a, &b, FALSE);
        const bool differs = shown != now;
        g_free(now);
        if (differs) {
          gtk_text_buffer_set_text(buffer, shown.c_str(), -1);
          show_selection(h, m.inner);
        }
        break;
      }
      GtkEntry* entry = GTK_ENTRY(m.inner);
      const auto password = static_cast<gunichar>(SendMessageW(h, EM_GETPASSWORDCHAR, 0, 0));
      gtk_entry_set_visibility(entry, password == 0);
      if (password != 0) gtk_entry_set_invisible_char(entry, password);
      gtk_editable_set_editable(GTK_EDITABLE(entry), editable);
      // A field that takes no typing looks so: the face colour, not white.
      GtkStyleContext* look = gtk_widget_get_style_context(m.inner);
      if (editable) {
        gtk_style_context_remove_class(look, "krt-read-only");
      } else {
        gtk_style_context_add_class(look, "krt-read-only");
      }
      const auto limit = static_cast<long>(SendMessageW(h, EM_GETLIMITTEXT, 0, 0));
      gtk_entry_set_max_length(entry, limit > 0 && limit < 65536 ? static_cast<gint>(limit) : 0);
      if (shown != gtk_entry_get_text(entry)) {
        gtk_entry_set_text(entry, shown.c_str());
        show_selection(h, m.inner);
      }
      break;
    }
    case Kind::kList: {
      std::vector<std::u16string> lines = detail::control_lines(h);
      if (lines != m.lines) {
        if (m.columns > 1) set_tab_columns(GTK_TREE_VIEW(m.inner), detail::list_tab_stops(h));
        gtk_list_store_clear(m.store);
        for (const std::u16string& line : lines) {
          GtkTreeIter iter;
          gtk_list_store_append(m.store, &iter);
          std::size_t from = 0;
          for (int c = 0; c < m.columns; ++c) {
            std::size_t to = c + 1 < m.columns ? line.find(u'\t', from) : std::u16string::npos;
            const std::u16string cell =
                from > line.size() ? std::u16string()
                                   : line.substr(from, to == std::u16string::npos ? to : to - from);
            gtk_list_store_set(m.store, &iter, c, utf8(cell).c_str(), -1);
            from = to == std::u16string::npos ? line.size() + 1 : to + 1;
          }
        }
        m.lines = std::move(lines);
        m.current = -2;
      }
      const int current = detail::list_current(h);
      GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m.inner));
      if (current != selected_row(selection)) {
        if (current < 0) {
          gtk_tree_selection_unselect_all(selection);
        } else {
          GtkTreePath* path = gtk_tree_path_new_from_indices(current, -1);
          gtk_tree_selection_select_path(selection, path);
          gtk_tree_path_free(path);
        }
      }
      // The model's top line stands whole at the top (the model keeps its
      // current line in view); after a refill too.
      const int top = static_cast<int>(SendMessageW(h, LB_GETTOPINDEX, 0, 0));
      if ((m.current == -2 || top != m.position) && top >= 0 &&
          static_cast<std::size_t>(top) < m.lines.size()) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(top, -1);
        gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(m.inner), path, nullptr, TRUE, 0, 0);
        gtk_tree_path_free(path);
      }
      m.position = top;
      m.current = current;
      break;
    }
    case Kind::kCombo: {
      std::vector<std::u16string> lines = detail::control_lines(h);
      GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(m.inner);
      if (lines != m.lines) {
        gtk_combo_box_text_remove_all(combo);
        for (const std::u16string& line : lines)
          gtk_combo_box_text_append_text(combo, utf8(line).c_str());
        m.lines = std::move(lines);
      }
      const int current = detail::list_current(h);
      const bool has_entry = gtk_combo_box_get_has_entry(GTK_COMBO_BOX(combo)) != 0;
      // With an edit part, a current line the text no longer shows is not
      // made active again: that would put the line's text into the field
      // (and its caret at the start) while the user types.
      const bool shows_line = current >= 0 && static_cast<std::size_t>(current) < m.lines.size() &&
                              m.lines[static_cast<std::size_t>(current)] == text;
      if (current != gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) &&
          (!has_entry || current < 0 || shows_line))
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), current);
      if (has_entry) {
        GtkEntry* entry = GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo)));
        if (utf8(text) != gtk_entry_get_text(entry)) {
          // The caret stays where the model's edit has it (after a typed
          // character), not at the start where a new text puts it.
          gtk_entry_set_text(entry, utf8(text).c_str());
          show_selection(h, GTK_WIDGET(entry));
        }
      }
      break;
    }
    case Kind::kTabs: {
      std::vector<std::u16string> lines = detail::control_lines(h);
      GtkNotebook* notebook = GTK_NOTEBOOK(m.inner);
      if (lines != m.lines) {
        while (gtk_notebook_get_n_pages(notebook) > 0) gtk_notebook_remove_page(notebook, -1);
        for (const std::u16string& line : lines) {
          GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
          gtk_widget_show(page);
          gtk_notebook_append_page(notebook, page,
                                   gtk_label_new_with_mnemonic(mnemonic_label(line).c_str()));
        }
        m.lines = std::move(lines);
      }
      const int current = detail::list_current(h);
      if (current >= 0 && current != gtk_notebook_get_current_page(notebook))
        gtk_notebook_set_current_page(notebook, current);
      break;
    }
    case Kind::kUpDown:
      break;
    case Kind::kScale:
    case Kind::kScroll: {
      int low = 0, high = 0;
      if (m.kind == Kind::kScale) {
        low = static_cast<int>(SendMessageW(h, TBM_GETRANGEMIN, 0, 0));
        high = static_cast<int>(SendMessageW(h, TBM_GETRANGEMAX, 0, 0));
      } else {
        SendMessageW(h, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low),
                     reinterpret_cast<LPARAM>(&high));
      }
      if (high <= low) high = low + 1;
      GtkRange* range = GTK_RANGE(m.inner);
      if (low != m.low || high != m.high) {
        gtk_range_set_range(range, low, high);
        gtk_range_set_increments(range, 1, std::max(1, (high - low) / 10));
        m.low = low;
        m.high = high;
      }
      const int position = detail::control_position(h);
      if (position != static_cast<int>(gtk_range_get_value(range) + 0.5))
        gtk_range_set_value(range, position);
      break;
    }
    case Kind::kDialog: {
      RECT bounds{};
      bool erase = false;
      if (window_invalid(h, &bounds, &erase)) gtk_widget_queue_draw(m.surface);
      break;
    }
  }
  // Whatever its kind, a window the program invalidated is drawn again: by
  // its own painting (a page's, a painted window's), by its owner's
  // drawing, or by the toolkit.
  GtkWidget* drawing = m.kind == Kind::kDialog ? m.surface : m.outer;
  if (m.kind == Kind::kPaint || m.kind == Kind::kOwnerDrawn || m.kind == Kind::kOwnerList)
    drawing = m.inner;
  redraw_if_invalidated(drawing, h);
}

namespace {

bool same_buttons(const std::vector<ShownToolButton>& a, const std::vector<ShownToolButton>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || a[i].image != b[i].image || a[i].separator != b[i].separator ||
        a[i].enabled != b[i].enabled || a[i].checked != b[i].checked ||
        a[i].hidden != b[i].hidden || a[i].tip != b[i].tip ||
        std::memcmp(&a[i].rect, &b[i].rect, sizeof(RECT)) != 0)
      return false;
  return true;
}

}  // namespace

void MirroredWindow::update_toolbar(Mirror& m) {
  std::vector<ShownToolButton> buttons = toolbar_buttons(m.window);
  if (same_buttons(buttons, m.buttons)) return;
  for (GtkWidget* part : m.parts) gtk_widget_destroy(part);
  m.parts.clear();
  HINSTANCE instance = nullptr;
  UINT bitmap = 0;
  std::vector<RECT> images;
  toolbar_images(m.window, &instance, &bitmap, &images);
  for (const ShownToolButton& b : buttons) {
    if (b.separator) continue;
    GtkWidget* button = gtk_toggle_button_new();
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_widget_set_can_focus(button, FALSE);
    if (b.image >= 0 && static_cast<std::size_t>(b.image) < images.size()) {
      if (GdkPixbuf* pixbuf =
              toolbar_image(instance, bitmap, images[static_cast<std::size_t>(b.image)])) {
        gtk_button_set_image(GTK_BUTTON(button), gtk_image_new_from_pixbuf(pixbuf));
        g_object_unref(pixbuf);
      }
    }
    if (!b.tip.empty()) gtk_widget_set_tooltip_text(button, utf8(b.tip).c_str());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), b.checked);
    gtk_widget_set_sensitive(button, b.enabled);
    g_object_set_data(G_OBJECT(button), "krt-id", GINT_TO_POINTER(b.id));
    g_signal_connect(button, "clicked", G_CALLBACK(on_tool_button), data_of(m.window));
    g_signal_connect(button, "enter-notify-event", G_CALLBACK(on_tool_crossing), data_of(m.window));
    g_signal_connect(button, "leave-notify-event", G_CALLBACK(on_tool_crossing), data_of(m.window));
    gtk_widget_set_size_request(button, b.rect.right - b.rect.left, b.rect.bottom - b.rect.top);
    gtk_fixed_put(GTK_FIXED(m.inner), button, b.rect.left, b.rect.top);
    if (!b.hidden) gtk_widget_show_all(button);
    m.parts.push_back(button);
  }
  // A dockable bar's gripper: the pointer pressed on it, moved and let go
  // are the toolbar's mouse messages (it docks itself where it is let go).
  const RECT g = toolbar_gripper(m.window);
  if (g.right > g.left && g.bottom > g.top) {
    GtkWidget* grip = gtk_event_box_new();
    gtk_widget_add_events(
        grip, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK);
    g_object_set_data(G_OBJECT(grip), "krt-x", GINT_TO_POINTER(g.left));
    g_object_set_data(G_OBJECT(grip), "krt-y", GINT_TO_POINTER(g.top));
    g_signal_connect(grip, "button-press-event", G_CALLBACK(on_gripper_button), data_of(m.window));
    g_signal_connect(grip, "button-release-event", G_CALLBACK(on_gripper_button),
                     data_of(m.window));
    g_signal_connect(grip, "motion-notify-event", G_CALLBACK(on_gripper_motion), data_of(m.window));
    g_signal_connect(grip, "draw", G_CALLBACK(on_gripper_draw), nullptr);
    gtk_widget_set_size_request(grip, g.right - g.left, g.bottom - g.top);
    gtk_fixed_put(GTK_FIXED(m.inner), grip, g.left, g.top);
    gtk_widget_show(grip);
    m.parts.push_back(grip);
  }
  m.buttons = std::move(buttons);
}

namespace {

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::kDialog:
      return "page";
    case Kind::kPush:
      return "button";
    case Kind::kCheck:
      return "check";
    case Kind::kRadio:
      return "radio";
    case Kind::kGroup:
      return "group";
    case Kind::kLabel:
      return "label";
    case Kind::kPaint:
      return "picture";
    case Kind::kEntry:
      return "entry";
    case Kind::kList:
      return "list";
    case Kind::kCombo:
      return "combo";
    case Kind::kTabs:
      return "tabs";
    case Kind::kUpDown:
      return "spin";
    case Kind::kScale:
      return "slider";
    case Kind::kScroll:
      return "scrollbar";
    case Kind::kToolbar:
      return "toolbar";
    case Kind::kStatus:
      return "status";
    case Kind::kOwnerDrawn:
      return "drawn";
    case Kind::kOwnerList:
      return "drawnlist";
  }
  return "other";
}

// The size `text` takes in `widget`'s font on one line (width) and wrapped
// at `wrap` pixels (height).
void text_size(GtkWidget* widget, const char* text, int wrap, int* width, int* height) {
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, text);
  pango_layout_get_pixel_size(layout, width, nullptr);
  pango_layout_set_width(layout, std::max(1, wrap) * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_get_pixel_size(layout, nullptr, height);
  g_object_unref(layout);
}

std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

void MirroredWindow::report(FILE* out, bool modal) const {
  if (gone_) return;
  GdkWindow* surface = gtk_widget_get_window(top_);
  if (!gtk_widget_get_visible(top_) || surface == nullptr) return;
  int ox = 0, oy = 0, lx = 0, ly = 0;
  gdk_window_get_origin(surface, &ox, &oy);
  if (gtk_widget_translate_coordinates(layout_, top_, 0, 0, &lx, &ly)) {
    ox += lx;
    oy += ly;
  }
  const std::string title = one_line(gtk_window_get_title(GTK_WINDOW(top_)));
  std::fprintf(out, "window\t%s\t%d %d\t%ld %ld\t%s\n", title.c_str(), ox, oy,
               static_cast<long>(size_.cx), static_cast<long>(size_.cy),
               modal ? "modal" : "program");
  const auto line = [&](int id, const char* kind, bool enabled, const RECT& model, int x, int y,
                        const GtkAllocation& a, int need, int need_height, long lines, long current,
                        const std::string& text, const std::string& more = {}) {
    std::fprintf(out,
                 "control\t%s\t%d\t%s\t%d\t%ld %ld %ld %ld\t%d %d %d %d\t%d %d\t%ld %ld\t%s%s\n",
                 title.c_str(), id, kind, enabled ? 1 : 0, static_cast<long>(model.left),
                 static_cast<long>(model.top), static_cast<long>(model.right - model.left),
                 static_cast<long>(model.bottom - model.top), ox + x, oy + y, a.width, a.height,
                 need, need_height, lines, current, text.c_str(), more.c_str());
  };
  for (const auto& [h, m] : mirrors_) {
    if (h == window_ || !gtk_widget_is_visible(m->outer)) continue;
    RECT r{};
    GetWindowRect(h, &r);
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(m->outer, layout_, 0, 0, &x, &y)) continue;
    GtkAllocation a{};
    gtk_widget_get_allocation(m->outer, &a);
    const LONG width = r.right - r.left;
    // What the control's text asks for: a label's text on one line and
    // wrapped at the control's width; a button's or a list's natural size.
    int need = 0, need_height = 0;
    std::string text = one_line(utf8(m->text));
    long lines = 0, current = -1;
    std::string more;
    switch (m->kind) {
      case Kind::kLabel:
        text = one_line(gtk_label_get_text(GTK_LABEL(m->inner)));
        text_size(m->inner, text.c_str(), static_cast<int>(width), &need, &need_height);
        break;
      case Kind::kPush:
      case Kind::kCheck:
      case Kind::kRadio:
      case Kind::kCombo: {
        // The natural size of the widget itself, without the size its place
        // asks for.
        int w = -1, h = -1;
        gtk_widget_get_size_request(m->outer, &w, &h);
        gtk_widget_set_size_request(m->outer, -1, -1);
        gtk_widget_get_preferred_width(m->inner, nullptr, &need);
        gtk_widget_get_preferred_height(m->inner, nullptr, &need_height);
        gtk_widget_set_size_request(m->outer, w, h);
        break;
      }
      case Kind::kEntry:
        if (GTK_IS_ENTRY(m->inner)) {
          int unused = 0;
          text_size(m->inner, gtk_entry_get_text(GTK_ENTRY(m->inner)), 1 << 20, &need, &unused);
          GtkBorder padding{}, border{};
          GtkStyleContext* style = gtk_widget_get_style_context(m->inner);
          gtk_style_context_get_padding(style, gtk_style_context_get_state(style), &padding);
          gtk_style_context_get_border(style, gtk_style_context_get_state(style), &border);
          need += padding.left + padding.right + border.left + border.right;
        }
        break;
      default:
        break;
    }
    // A check box or radio button: whether it shows checked.
    if (m->kind == Kind::kCheck || m->kind == Kind::kRadio)
      current = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m->inner)) != 0 ? 1 : 0;
    if (m->kind == Kind::kCombo || m->kind == Kind::kList || m->kind == Kind::kOwnerList) {
      const std::vector<std::u16string> all = detail::control_lines(h);
      lines = static_cast<long>(all.size());
      current = detail::list_current(h);
      text = current >= 0 && current < lines
                 ? one_line(utf8(all[static_cast<std::size_t>(current)]))
                 : std::string();
    }
    // A status bar's panes as they show, one after another.
    if (m->kind == Kind::kStatus) {
      text.clear();
      for (std::size_t i = 0; i < m->parts.size(); ++i)
        text += (i == 0 ? "" : "|") + one_line(gtk_label_get_text(GTK_LABEL(m->parts[i])));
    }
    // A list view's top line as the model keeps it, and its line height.
    if (m->kind == Kind::kList)
      more = "\t" + std::to_string(SendMessageW(h, LB_GETTOPINDEX, 0, 0)) + " " +
             std::to_string(m->line);
    line(GetDlgCtrlID(h), kind_name(m->kind), gtk_widget_is_sensitive(m->outer) != 0, r, x, y, a,
         need, need_height, lines, current, text, more);
    if (m->kind == Kind::kTabs) {
      // Each tab, by its index, where the user clicks it.
      GtkNotebook* notebook = GTK_NOTEBOOK(m->inner);
      for (int i = 0; i < gtk_notebook_get_n_pages(notebook); ++i) {
        GtkWidget* tab =
            gtk_notebook_get_tab_label(notebook, gtk_notebook_get_nth_page(notebook, i));
        int tx = 0, ty = 0;
        if (tab == nullptr || !gtk_widget_translate_coordinates(tab, layout_, 0, 0, &tx, &ty))
          continue;
        GtkAllocation t{};
        gtk_widget_get_allocation(tab, &t);
        const RECT none{};
        line(i, "tab", true, none, tx, ty, t, 0, 0, 0, -1,
             one_line(gtk_label_get_text(GTK_LABEL(tab))));
      }
    }
  }
}

SIZE font_base_units() {
  GtkWidget* label = gtk_label_new(nullptr);
  g_object_ref_sink(label);
  int width = 0, height = 0;
  PangoLayout* layout =
      gtk_widget_create_pango_layout(label, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  g_object_unref(label);
  // The average letter rounded up, so that a text the template's units
  // were made for is never cut.
  return SIZE{(width + 51) / 52, height};
}

int scroll_bar_thickness() {
  GtkWidget* bar = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, nullptr);
  g_object_ref_sink(bar);
  int natural = 0;
  gtk_widget_get_preferred_width(bar, nullptr, &natural);
  g_object_unref(bar);
  return natural;
}

void install_style() {
  // Widgets fit the small rectangles dialog units give them.
  static const char kCss[] =
      "* { font-size: 9pt; }"
      "button { padding: 0 4px; min-height: 0; min-width: 0; }"
      "button.flat, button image { padding: 0; min-height: 0; }"
      "button.krt-spin { padding: 0; min-height: 0; min-width: 0; }"
      "entry { padding: 0 3px; min-height: 0; }"
      "entry.krt-read-only { background: #e8e8e7; }"
      "combobox button, combobox entry { padding: 0 3px; min-height: 0; }"
      "checkbutton, radiobutton { padding: 0; min-height: 0; }"
      "notebook tab { padding: 2px 8px; min-height: 0; }"
      "scale { padding: 0; min-height: 0; }"
      "treeview { padding: 0; }";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace platform::gtk
