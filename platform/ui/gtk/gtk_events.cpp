#include "platform/ui/gtk/gtk_events.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/text/wide_string.h"
#include "platform/ui/accelerator.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gtk/gtk_frame.h"
#include "platform/ui/gtk/gtk_mirror.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/program_window.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/window_table.h"

namespace platform::gtk {

std::string utf8(const std::u16string& text) { return utf16_to_utf8(text); }

std::u16string model_text(HWND window) {
  std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The model's scroll code for a GTK scroll (trackbar codes have the same
// values).
int scroll_code(GtkScrollType scroll) {
  switch (scroll) {
    case GTK_SCROLL_STEP_BACKWARD:
    case GTK_SCROLL_STEP_UP:
    case GTK_SCROLL_STEP_LEFT:
      return SB_LINEUP;
    case GTK_SCROLL_STEP_FORWARD:
    case GTK_SCROLL_STEP_DOWN:
    case GTK_SCROLL_STEP_RIGHT:
      return SB_LINEDOWN;
    case GTK_SCROLL_PAGE_BACKWARD:
    case GTK_SCROLL_PAGE_UP:
    case GTK_SCROLL_PAGE_LEFT:
      return SB_PAGEUP;
    case GTK_SCROLL_PAGE_FORWARD:
    case GTK_SCROLL_PAGE_DOWN:
    case GTK_SCROLL_PAGE_RIGHT:
      return SB_PAGEDOWN;
    case GTK_SCROLL_START:
      return SB_TOP;
    case GTK_SCROLL_END:
      return SB_BOTTOM;
    default:
      return SB_THUMBPOSITION;
  }
}

// ------------------------------------------------------------ user actions

namespace {

void on_focus(HWND window) {
  if (MirroredWindow::muted() || !IsWindow(window) || GetFocus() == window) return;
  focus_dialog_control(window);
}
}  // namespace

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  on_focus(window_of(data));
  return FALSE;
}

gboolean on_label_letter(GtkWidget*, gboolean, gpointer data) {
  // The control the label names takes the focus, through the dialog
  // manager (an edit gets its text selected), when it can.
  HWND target = label_target(window_of(data));
  if (!MirroredWindow::muted() && target != nullptr && IsWindowVisible(target) &&
      IsWindowEnabled(target))
    on_focus(target);
  return TRUE;
}

void on_clicked(GtkButton*, gpointer data) {
  if (!MirroredWindow::muted()) detail::user_click(window_of(data));
}

namespace {

bool high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Offsets into a model text (UTF-16 units, line breaks "\r\n") from the
// widget's (characters, line breaks "\n"), and back.
std::size_t model_offset(const std::u16string& text, long shown) {
  std::size_t i = 0;
  for (long g = 0; i < text.size() && g < shown; ++g) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    i += high_surrogate(text[i]) && i + 1 < text.size() ? 2 : 1;
  }
  return std::min(i, text.size());
}

long shown_offset(const std::u16string& text, std::size_t model) {
  long g = 0;
  for (std::size_t i = 0; i < text.size() && i < model; ++g) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    i += high_surrogate(text[i]) && i + 1 < text.size() ? 2 : 1;
  }
  return g;
}
}  // namespace

// A model text as a widget shows it, and a widget's text for the model.
std::string shown_text(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) out += text[i];
  return utf8(out);
}

namespace {

std::u16string text_for_model(const char* shown) {
  std::u16string out;
  for (char16_t c : utf8_to_utf16(shown)) {
    if (c == u'\n') out += u'\r';
    out += c;
  }
  return out;
}

// The selection of an entry or a text view, in the widget's offsets.
void widget_selection(GtkWidget* widget, long* start, long* end) {
  if (GTK_IS_TEXT_VIEW(widget)) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
    GtkTextIter a, b;
    if (!gtk_text_buffer_get_selection_bounds(buffer, &a, &b)) {
      gtk_text_buffer_get_iter_at_mark(buffer, &a, gtk_text_buffer_get_insert(buffer));
      b = a;
    }
    *start = gtk_text_iter_get_offset(&a);
    *end = gtk_text_iter_get_offset(&b);
    return;
  }
  gint s = 0, e = 0;
  if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(widget), &s, &e))
    s = e = gtk_editable_get_position(GTK_EDITABLE(widget));
  *start = s;
  *end = e;
}

void set_widget_selection(GtkWidget* widget, long start, long end) {
  if (GTK_IS_TEXT_VIEW(widget)) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_offset(buffer, &a, static_cast<gint>(start));
    gtk_text_buffer_get_iter_at_offset(buffer, &b, static_cast<gint>(end));
    gtk_text_buffer_select_range(buffer, &b, &a);
    return;
  }
  gtk_editable_select_region(GTK_EDITABLE(widget), static_cast<gint>(start),
                             static_cast<gint>(end));
}
}  // namespace

// The model's selection shown on the widget.
void show_selection(HWND window, GtkWidget* widget) {
  DWORD start = 0, end = 0;
  const bool combo = equal_no_case(window_class(window), WC_COMBOBOXW);
  SendMessageW(window, combo ? CB_GETEDITSEL : EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  const std::u16string text = model_text(window);
  set_widget_selection(widget, shown_offset(text, start), shown_offset(text, end));
}

namespace {

// The text an entry or a text view shows.
std::string widget_text(GtkWidget* widget) {
  gchar* chars = nullptr;
  if (GTK_IS_TEXT_VIEW(widget)) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(buffer, &a, &b);
    chars = gtk_text_buffer_get_text(buffer, &a, &b, FALSE);
  } else {
    chars = gtk_editable_get_chars(GTK_EDITABLE(widget), 0, -1);
  }
  std::string text = chars != nullptr ? chars : "";
  g_free(chars);
  return text;
}

// The edit part's selection as the widget has it (the user may have moved
// the cursor), given to the model before a typed key changes the text. A
// widget that does not show the model's text yet (keys that came together
// are handled before the next sync shows what the first ones typed) has a
// stale caret: the model keeps its own, after the last typed character.
void take_selection(HWND window, GtkWidget* widget, bool combo) {
  const std::u16string text = model_text(window);
  if (widget_text(widget) != shown_text(text)) return;
  long start = 0, end = 0;
  widget_selection(widget, &start, &end);
  const auto from = static_cast<long>(model_offset(text, start));
  const auto to = static_cast<long>(model_offset(text, end));
  if (combo) {
    SendMessageW(window, CB_SETEDITSEL, 0, MAKELONG(from, to));
  } else {
    SendMessageW(window, EM_SETSEL, static_cast<WPARAM>(from), to);
  }
}
}  // namespace

// Keys typed in an entry or a text view go to the model's edit; the sync
// shows the text it made.
gboolean on_entry_key(GtkWidget* widget, GdkEventKey* key, gpointer data) {
  if (MirroredWindow::muted()) return FALSE;
  HWND window = window_of(data);
  if ((key->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0) return FALSE;
  const bool combo = equal_no_case(window_class(window), WC_COMBOBOXW);
  switch (key->keyval) {
    case GDK_KEY_BackSpace:
      take_selection(window, widget, combo);
      detail::user_type_char(window, u'\b');
      return TRUE;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      if (combo) return FALSE;
      take_selection(window, widget, combo);
      SendMessageW(window, WM_KEYDOWN, VK_DELETE, 1);
      if (IsWindow(window)) SendMessageW(window, WM_KEYUP, VK_DELETE, 1);
      return TRUE;
    default:
      break;
  }
  const gunichar c = gdk_keyval_to_unicode(key->keyval);
  if (c < 0x20 || c == 0x7F) return FALSE;
  take_selection(window, widget, combo);
  char buffer[8] = {};
  g_unichar_to_utf8(c, buffer);
  const std::u16string units = utf8_to_utf16(buffer);
  for (char16_t unit : units)
    if (!IsWindow(window) || !detail::user_type_char(window, unit)) break;
  return TRUE;
}

namespace {

// Text the widget got another way (pasted, from an input method) is set on
// the model as a whole.
void take_text(HWND window, const char* shown) {
  const std::u16string now = text_for_model(shown);
  if (IsWindow(window) && now != model_text(window)) SetWindowTextW(window, now.c_str());
}
}  // namespace

void on_entry_changed(GtkEditable* editable, gpointer data) {
  if (MirroredWindow::muted()) return;
  gchar* text = gtk_editable_get_chars(editable, 0, -1);
  take_text(window_of(data), text);
  g_free(text);
}

void on_buffer_changed(GtkTextBuffer* buffer, gpointer data) {
  if (MirroredWindow::muted()) return;
  GtkTextIter a, b;
  gtk_text_buffer_get_bounds(buffer, &a, &b);
  gchar* text = gtk_text_buffer_get_text(buffer, &a, &b, FALSE);
  take_text(window_of(data), text);
  g_free(text);
}

int selected_row(GtkTreeSelection* selection) {
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return -1;
  GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
  const int row = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return row;
}

void on_list_selection(GtkTreeSelection* selection, gpointer data) {
  if (MirroredWindow::muted()) return;
  HWND window = window_of(data);
  const int row = selected_row(selection);
  if (row >= 0 && row != detail::list_current(window)) detail::user_choose_line(window, row);
}

void on_list_activated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer data) {
  if (MirroredWindow::muted()) return;
  detail::user_double_click_line(window_of(data), gtk_tree_path_get_indices(path)[0]);
}

void on_combo_changed(GtkComboBox* combo, gpointer data) {
  if (MirroredWindow::muted()) return;
  const int line = gtk_combo_box_get_active(combo);
  if (line >= 0) detail::user_choose_line(window_of(data), line);
}

void on_switch_page(GtkNotebook*, GtkWidget*, guint page, gpointer data) {
  if (MirroredWindow::muted()) return;
  // A page that refuses to be left keeps its tab: the next sync turns the
  // notebook back.
  detail::user_choose_tab(window_of(data), static_cast<int>(page));
}

gboolean on_change_value(GtkRange*, GtkScrollType scroll, gdouble value, gpointer data) {
  if (MirroredWindow::muted()) return FALSE;
  HWND window = window_of(data);
  const auto code = static_cast<WORD>(scroll_code(scroll));
  const int position = static_cast<int>(value + 0.5);
  if (equal_no_case(window_class(window), TRACKBAR_CLASSW)) {
    detail::user_track(window, code, position);
  } else {
    detail::user_scroll(window, code, position);
  }
  return TRUE;  // the model decides the position; the sync shows it
}

void on_spin_up(GtkButton*, gpointer data) {
  if (!MirroredWindow::muted()) detail::user_spin(window_of(data), 1);
}

void on_spin_down(GtkButton*, gpointer data) {
  if (!MirroredWindow::muted()) detail::user_spin(window_of(data), -1);
}

namespace {

// The colour a window surface starts from: what is still of this colour
// was never painted by the window, and the toolkit's background shows
// through it.
constexpr std::uint32_t kUnpainted = 0x00FE01FE;

// Paints a bitmap of the device (0x00RRGGBB words) at the top left, `y`
// pixels down; with `keyed`, its unpainted pixels are left out.
void show_bitmap(cairo_t* cr, const gdi::AppBitmap& bitmap, int y, bool keyed = false) {
  if (bitmap.bits_per_pixel != 32) return;
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(image);
    unsigned char* bits = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    {
      std::lock_guard<std::recursive_mutex> lock(gdi::gdi_mutex());
      for (LONG row = 0; row < bitmap.height; ++row) {
        const std::uint32_t* from = bitmap.row(row);
        auto* to = reinterpret_cast<std::uint32_t*>(bits + std::ptrdiff_t(row) * stride);
        for (LONG x = 0; x < bitmap.width; ++x) {
          const std::uint32_t p = from[x] & 0x00FFFFFF;
          to[x] = keyed && p == kUnpainted ? 0 : 0xFF000000 | p;
        }
      }
    }
    cairo_surface_mark_dirty(image);
    cairo_set_source_surface(cr, image, 0, y);
    cairo_paint(cr);
  }
  cairo_surface_destroy(image);
}

// The invalidations of its window (window_invalidations) a widget shows.
constexpr char kDrawnInvalidations[] = "krt-invalidations";

unsigned drawn_invalidations(GtkWidget* widget) {
  return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), kDrawnInvalidations));
}

// After a widget's drawing, or once it is queued: the window's
// invalidations until now are shown, those its own drawing made among
// them. (The sync runs between the toolkit's dispatches: one made before a
// drawing has had its widget queued whole.)
void drawn(GtkWidget* widget, HWND window) {
  g_object_set_data(G_OBJECT(widget), kDrawnInvalidations,
                    GUINT_TO_POINTER(window_invalidations(window)));
}

// An owner-drawn item (a list line, a button, a static) drawn by the
// parent's WM_DRAWITEM into a bitmap of the item's size, shown `y` pixels
// down.
void draw_item(cairo_t* cr, HWND control, UINT type, UINT index, int width, int height, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return;
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT rect{0, 0, width, height};
    FillRect(dc, &rect, GetSysColorBrush(type == ODT_LISTBOX ? COLOR_WINDOW : COLOR_BTNFACE));
    DRAWITEMSTRUCT d{};
    d.CtlType = type;
    d.CtlID = static_cast<UINT>(detail::id_of(control));
    d.itemID = index;
    d.itemAction = ODA_DRAWENTIRE;
    const bool current =
        type == ODT_LISTBOX && static_cast<int>(index) == detail::list_current(control);
    d.itemState = (current ? ODS_SELECTED : 0) | (detail::enabled(control) ? 0 : ODS_DISABLED) |
                  (GetFocus() == control && (current || type != ODT_LISTBOX) ? ODS_FOCUS : 0);
    d.hwndItem = control;
    d.hDC = dc;
    d.rcItem = rect;
    if (type == ODT_LISTBOX)
      d.itemData = static_cast<ULONG_PTR>(SendMessageW(control, LB_GETITEMDATA, index, 0));
    SendMessageW(detail::parent_of(control), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
    SelectObject(dc, old);
    if (auto b = gdi::find_as<gdi::AppBitmap>(bitmap, gdi::GdiKind::kBitmap))
      show_bitmap(cr, *b, y);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
}
}  // namespace

gboolean on_owner_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  HWND control = window_of(data);
  if (!IsWindow(control)) return FALSE;
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  if (equal_no_case(window_class(control), WC_LISTBOXW)) {
    const int line = std::max(1, static_cast<int>(SendMessageW(control, LB_GETITEMHEIGHT, 0, 0)));
    const int count = static_cast<int>(SendMessageW(control, LB_GETCOUNT, 0, 0));
    const int top = std::max(0, static_cast<int>(SendMessageW(control, LB_GETTOPINDEX, 0, 0)));
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (int i = top; i < count && (i - top) * line < height; ++i)
      draw_item(cr, control, ODT_LISTBOX, static_cast<UINT>(i), width, line, (i - top) * line);
  } else {
    const bool button = equal_no_case(window_class(control), WC_BUTTONW);
    draw_item(cr, control, button ? ODT_BUTTON : ODT_STATIC, 0, width, height, 0);
  }
  // Drawn: the control is painted, whatever the drawing invalidated.
  if (IsWindow(control)) {
    ValidateRect(control, nullptr);
    drawn(widget, control);
  }
  return TRUE;
}

void redraw_if_invalidated(GtkWidget* widget, HWND window) {
  if (drawn_invalidations(widget) == window_invalidations(window)) return;
  drawn(widget, window);
  gtk_widget_queue_draw(widget);
}

// A click on an owner-drawn control: the line under the pointer of a list
// (a double click activates it), else the control's click.
gboolean on_owner_press(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  if (MirroredWindow::muted() || event->button != 1) return FALSE;
  HWND control = window_of(data);
  gtk_widget_grab_focus(widget);
  if (!equal_no_case(window_class(control), WC_LISTBOXW)) {
    if (event->type == GDK_BUTTON_PRESS) detail::user_click(control);
    return TRUE;
  }
  const int line = std::max(1, static_cast<int>(SendMessageW(control, LB_GETITEMHEIGHT, 0, 0)));
  const int index = static_cast<int>(SendMessageW(control, LB_GETTOPINDEX, 0, 0)) +
                    static_cast<int>(event->y) / line;
  if (index >= static_cast<int>(SendMessageW(control, LB_GETCOUNT, 0, 0))) return TRUE;
  if (event->type == GDK_2BUTTON_PRESS) {
    detail::user_double_click_line(control, index);
  } else if (event->type == GDK_BUTTON_PRESS && index != detail::list_current(control)) {
    detail::user_choose_line(control, index);
  }
  return TRUE;
}

gboolean on_list_wheel(GtkWidget*, GdkEventScroll* event, gpointer data) {
  if (MirroredWindow::muted()) return FALSE;
  HWND control = window_of(data);
  if (!equal_no_case(window_class(control), WC_LISTBOXW)) return FALSE;
  const int top = static_cast<int>(SendMessageW(control, LB_GETTOPINDEX, 0, 0));
  int step = 0;
  if (event->direction == GDK_SCROLL_UP) step = -1;
  if (event->direction == GDK_SCROLL_DOWN) step = 1;
  if (event->direction == GDK_SCROLL_SMOOTH) step = event->delta_y < 0 ? -1 : event->delta_y > 0;
  if (step != 0)
    SendMessageW(control, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(0, top + step)), 0);
  return TRUE;
}

gboolean on_list_scroll(GtkRange* range, GtkScrollType, gdouble value, gpointer data) {
  if (MirroredWindow::muted()) return FALSE;
  const int line = std::max(1, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(range), kListLine)));
  const int top = std::max(0, static_cast<int>(value / line + 0.5));
  SendMessageW(window_of(data), LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  return TRUE;  // the model decides the top line; the sync shows it
}

void start_surface(GtkWidget* widget, HWND window) {
  std::shared_ptr<gdi::AppBitmap> surface = gdi::window_surface(window);
  if (!surface) return;
  if (HDC dc = GetDC(window)) {
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH unpainted = CreateSolidBrush(gdi::colour_of(kUnpainted));
    FillRect(dc, &client, unpainted);
    DeleteObject(unpainted);
    ReleaseDC(window, dc);
  }
  InvalidateRect(window, nullptr, TRUE);
  g_object_set_data_full(G_OBJECT(widget), "krt-surface",
                         new std::weak_ptr<gdi::AppBitmap>(std::move(surface)),
                         [](gpointer p) { delete static_cast<std::weak_ptr<gdi::AppBitmap>*>(p); });
}

// A window that paints itself: WM_ERASEBKGND and WM_PAINT draw on its
// window surface, which is shown as it is.
gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  HWND window = window_of(data);
  if (!IsWindow(window)) return FALSE;
  // A surface made anew (the window changed its size) starts over.
  const auto* started = static_cast<std::weak_ptr<gdi::AppBitmap>*>(
      g_object_get_data(G_OBJECT(widget), "krt-surface"));
  if (started == nullptr || started->lock() != gdi::window_surface(window))
    start_surface(widget, window);
  // Painting validates the whole window, while the toolkit may be drawing
  // only a part of the widget (a scroll bar over it moved): what was
  // painted outside that part is shown in the next frame.
  RECT invalid{};
  bool erase = false;
  const bool painted = window_invalid(window, &invalid, &erase);
  {
    // What the painting posts (a dialog's first erase may post a message
    // box) runs from the loop, once the drawing is done.
    const PostedMessagesHeld held;
    UpdateWindow(window);
  }
  std::shared_ptr<gdi::AppBitmap> surface = gdi::window_surface(window);
  if (surface) show_bitmap(cr, *surface, 0, true);
  drawn(widget, window);
  GdkRectangle clip{};
  if (painted &&
      (!gdk_cairo_get_clip_rectangle(cr, &clip) || invalid.left < clip.x || invalid.top < clip.y ||
       invalid.right > clip.x + clip.width || invalid.bottom > clip.y + clip.height))
    gtk_widget_queue_draw_area(widget, invalid.left, invalid.top, invalid.right - invalid.left,
                               invalid.bottom - invalid.top);
  return TRUE;
}

// A window scroll bar used (the bar says which it is).
gboolean on_window_scroll(GtkRange* range, GtkScrollType scroll, gdouble value, gpointer data) {
  if (MirroredWindow::muted()) return FALSE;
  const bool vertical = g_object_get_data(G_OBJECT(range), "krt-vertical") != nullptr;
  std::string why;
  user_scroll_window(window_of(data), vertical, static_cast<WORD>(scroll_code(scroll)),
                     static_cast<int>(value + 0.5), &why);
  return TRUE;
}

gboolean on_files_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                       gpointer) {
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void on_files_dropped(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                      guint, guint time, gpointer window) {
  std::vector<std::u16string> files;
  if (!MirroredWindow::muted() && data != nullptr) {
    gchar** uris = gtk_selection_data_get_uris(data);
    for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
      // The file system's own name (a URI's escapes undone), whatever its
      // bytes; a URI of another kind names no file here.
      gchar* name = g_filename_from_uri(*uri, nullptr, nullptr);
      if (name != nullptr) files.push_back(name_to_utf16(name));
      g_free(name);
    }
    g_strfreev(uris);
  }
  std::string why;
  const bool taken = !files.empty() && user_drop_files(window_of(window), files, &why);
  gtk_drag_finish(context, taken ? TRUE : FALSE, FALSE, time);
}

gboolean on_paint_wheel(GtkWidget*, GdkEventScroll* event, gpointer data) {
  if (MirroredWindow::muted()) return FALSE;
  HWND window = window_of(data);
  if (!IsWindow(window)) return FALSE;
  int delta = 0;
  if (event->direction == GDK_SCROLL_UP) delta = WHEEL_DELTA;
  if (event->direction == GDK_SCROLL_DOWN) delta = -WHEEL_DELTA;
  // A smooth turn of at most a hundred notches either way.
  if (event->direction == GDK_SCROLL_SMOOTH)
    delta = static_cast<int>(std::clamp(-event->delta_y, -100.0, 100.0) * WHEEL_DELTA);
  if (delta == 0) return FALSE;
  const int x = static_cast<int>(event->x_root), y = static_cast<int>(event->y_root);
  SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
               MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  return TRUE;
}

void on_tool_button(GtkButton* button, gpointer data) {
  if (MirroredWindow::muted()) return;
  std::string why;
  user_click_toolbar_button(window_of(data),
                            GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "krt-id")), &why);
}

gboolean on_tool_crossing(GtkWidget* button, GdkEventCrossing* event, gpointer data) {
  if (MirroredWindow::muted()) return FALSE;
  const int id = event->type == GDK_ENTER_NOTIFY
                     ? GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "krt-id"))
                     : 0;
  std::string why;
  user_hover_toolbar_button(window_of(data), id, &why);
  return FALSE;
}

namespace {

// A point of the gripper's widget in the toolbar's client area.
LPARAM gripper_point(GtkWidget* grip, double x, double y) {
  const int left = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(grip), "krt-x"));
  const int top = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(grip), "krt-y"));
  const auto px = static_cast<SHORT>(std::clamp(left + static_cast<int>(x), -32768, 32767));
  const auto py = static_cast<SHORT>(std::clamp(top + static_cast<int>(y), -32768, 32767));
  return MAKELPARAM(static_cast<WORD>(px), static_cast<WORD>(py));
}

}  // namespace

gboolean on_gripper_button(GtkWidget* grip, GdkEventButton* event, gpointer data) {
  if (MirroredWindow::muted() || event->button != 1) return FALSE;
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
  const bool down = event->type == GDK_BUTTON_PRESS;
  SendMessageW(window_of(data), down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0,
               gripper_point(grip, event->x, event->y));
  return TRUE;
}

gboolean on_gripper_motion(GtkWidget* grip, GdkEventMotion* event, gpointer data) {
  if (MirroredWindow::muted()) return FALSE;
  SendMessageW(window_of(data), WM_MOUSEMOVE, MK_LBUTTON, gripper_point(grip, event->x, event->y));
  return TRUE;
}

gboolean on_gripper_draw(GtkWidget* grip, cairo_t* cr, gpointer) {
  const int width = gtk_widget_get_allocated_width(grip);
  const int height = gtk_widget_get_allocated_height(grip);
  const bool across = width > height;  // the gripper of a column lies across its top
  cairo_set_line_width(cr, 1);
  for (int ridge = 0; ridge < 2; ++ridge) {
    const double at = 2.5 + 3 * ridge;
    cairo_set_source_rgb(cr, 1, 1, 1);
    if (across) {
      cairo_move_to(cr, 2, at);
      cairo_line_to(cr, width - 2, at);
    } else {
      cairo_move_to(cr, at, 2);
      cairo_line_to(cr, at, height - 2);
    }
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    if (across) {
      cairo_move_to(cr, 2, at + 1);
      cairo_line_to(cr, width - 2, at + 1);
    } else {
      cairo_move_to(cr, at + 1, 2);
      cairo_line_to(cr, at + 1, height - 2);
    }
    cairo_stroke(cr);
  }
  return FALSE;
}

// A key pressed in a program window goes to its message loop (to the
// focused window); entries keep theirs but Enter, which a program may take
// in its loop (a field in a toolbar ends its editing so), and the keys of the
// window's own keyboard table, which the loop translates before the focused
// control; Alt opens the menus.
gboolean on_frame_key(GtkWidget* top, GdkEventKey* key, gpointer data) {
  if (MirroredWindow::muted() || (key->state & GDK_MOD1_MASK) != 0) return FALSE;
  const UINT vk = virtual_key(key->keyval);
  if (vk == 0) return FALSE;
  HWND window = window_of(data);
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
  if (focus != nullptr && GTK_IS_EDITABLE(focus) && vk != VK_RETURN &&
      !is_window_accelerator(window, vk, key_modifiers(key->state)))
    return FALSE;
  HWND target = GetFocus();
  if (target == nullptr || (target != window && !IsChild(window, target))) target = window;
  queue_key(target, vk, key_modifiers(key->state));
  return TRUE;
}

// The user resized a program window: the model's window follows.
void on_client_size(GtkWidget*, GdkRectangle* area, gpointer data) {
  if (MirroredWindow::muted()) return;
  HWND window = window_of(data);
  RECT r{};
  if (!GetWindowRect(window, &r)) return;
  if (r.right - r.left != area->width || r.bottom - r.top != area->height)
    SetWindowPos(window, nullptr, 0, 0, area->width, area->height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace platform::gtk
