// What the user does to the widgets of the display backend, turned into the
// model's user actions (controls.h, program_window.h, bars.h), which send the
// same messages the user agent's steps send; and the painting of windows
// that draw themselves (WM_ERASEBKGND and WM_PAINT on their window surface,
// WM_DRAWITEM into a bitmap for owner-drawn items), shown with cairo. Each
// handler takes the model's window as its data and does nothing while a
// sync pass sets the widgets (MirroredWindow::muted).
#pragma once

#include <string>

#include "platform/ui/gtk/gtk_headers.h"
#include "platform/ui/window.h"

namespace platform::gtk {

inline HWND window_of(gpointer data) { return static_cast<HWND>(data); }
inline gpointer data_of(HWND window) { return static_cast<gpointer>(window); }

std::string utf8(const std::u16string& text);
// The text of a model window (WM_GETTEXT).
std::u16string model_text(HWND window);
// A model text as a widget shows it (line breaks "\n").
std::string shown_text(const std::u16string& text);
// The model edit's selection (a combo box's edit part's) shown on its entry
// or text view.
void show_selection(HWND window, GtkWidget* widget);
// The selected row of a list view, -1 for none.
int selected_row(GtkTreeSelection* selection);
// The model's scroll code of a GTK scroll (trackbar codes are the same).
int scroll_code(GtkScrollType scroll);

// Controls.
gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data);
// A label's underlined letter pressed: the control the label names takes the
// focus (label_target).
gboolean on_label_letter(GtkWidget*, gboolean, gpointer data);
void on_clicked(GtkButton*, gpointer data);
gboolean on_entry_key(GtkWidget* widget, GdkEventKey* key, gpointer data);
void on_entry_changed(GtkEditable* editable, gpointer data);
void on_buffer_changed(GtkTextBuffer* buffer, gpointer data);
void on_list_selection(GtkTreeSelection* selection, gpointer data);
void on_list_activated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer data);
void on_combo_changed(GtkComboBox* combo, gpointer data);
void on_switch_page(GtkNotebook*, GtkWidget*, guint page, gpointer data);
gboolean on_change_value(GtkRange*, GtkScrollType scroll, gdouble value, gpointer data);
void on_spin_up(GtkButton*, gpointer data);
void on_spin_down(GtkButton*, gpointer data);

// Painting: windows that paint themselves, and owner-drawn controls (with
// their clicks and wheel).
gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data);
// Starts the window surface `widget` shows from the unpainted colour (where
// the window does not paint, the toolkit's background shows) and asks the
// window to paint. Done when the widget is made, before anything paints:
// what a window's painting draws into another window's surface (through
// that window's device context) stays there.
void start_surface(GtkWidget* widget, HWND window);
gboolean on_owner_draw(GtkWidget* widget, cairo_t* cr, gpointer data);
// The program's invalidations of a window (InvalidateRect, whether it was
// painted at once or not) reach the widget that draws it: the sync queues a
// redraw of the widget when the window was invalidated since the widget
// last drew it or was queued. What the drawing itself invalidates counts as
// drawn, so that such a window is not drawn over and over.
void redraw_if_invalidated(GtkWidget* widget, HWND window);
gboolean on_owner_press(GtkWidget* widget, GdkEventButton* event, gpointer data);
// The wheel over a list box (drawn by its parent or a list view): its top
// line one line up or down.
gboolean on_list_wheel(GtkWidget*, GdkEventScroll* event, gpointer data);
// A list view's scroll bar moved by the user: the line nearest to where it
// was moved becomes the list's top line (the sync shows it whole). The bar
// carries the view's line height under kListLine.
inline constexpr char kListLine[] = "krt-list-line";
gboolean on_list_scroll(GtkRange* range, GtkScrollType, gdouble value, gpointer data);

// Program windows: window scroll bars, toolbar buttons, keys to the message
// loop, and the user's resizing.
gboolean on_window_scroll(GtkRange* range, GtkScrollType scroll, gdouble value, gpointer data);
// A drop of files let go over a window that paints itself: their names are
// asked for (a list of file URIs).
gboolean on_files_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                       gpointer);
// Files dropped on a window that paints itself (a list of file URIs): the
// model's drop of their names on the window, which its nearest window that
// takes dropped files gets (WM_DROPFILES); refused when none does or no URI
// names a local file.
void on_files_dropped(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                      guint, guint time, gpointer window);
// The wheel turned over a window that paints itself: WM_MOUSEWHEEL to it.
gboolean on_paint_wheel(GtkWidget*, GdkEventScroll* event, gpointer data);
void on_tool_button(GtkButton* button, gpointer data);
// The pointer came onto a toolbar button or left it: the toolbar's hot
// button (its prompt may be shown).
gboolean on_tool_crossing(GtkWidget* button, GdkEventCrossing* event, gpointer data);
// A toolbar's gripper: pressed and let go, dragged, and drawn as two ridges
// along the bar's length.
gboolean on_gripper_button(GtkWidget* grip, GdkEventButton* event, gpointer data);
gboolean on_gripper_motion(GtkWidget* grip, GdkEventMotion* event, gpointer data);
gboolean on_gripper_draw(GtkWidget* grip, cairo_t* cr, gpointer);
gboolean on_frame_key(GtkWidget* top, GdkEventKey* key, gpointer data);
void on_client_size(GtkWidget*, GdkRectangle* area, gpointer data);

}  // namespace platform::gtk
