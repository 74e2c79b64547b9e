/*
 * Turns a window's menu into GTK widgets and sends what the user does there back to the window.
 * MenuBar::sync takes a flat snapshot of the menu, compares it with the last one, and either
 * updates the existing items or rebuilds the bar. The signal handlers work from the window handle
 * passed as signal data and the command id stored on each item, and do nothing while
 * MirroredWindow is muted. The toolbar image and key translation functions stand apart from this
 * and keep no state between calls.
 */
#include "platform/ui/gtk/gtk_frame.h"

#include <string>

#include "platform/gdi/gdi_api.h"
#include "platform/modules/resource_file.h"
#include "platform/ui/gtk/gtk_mirror.h"
#include "platform/ui/message_loop.h"

namespace platform::gtk {
namespace {

constexpr char kIdKey[] = "krt-menu-id";

// Gives 0 for an item that carries no id. Popups and separators never get one, so callers read 0
// as "not a command".
UINT item_id(GtkWidget* item) {
  return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kIdKey));
}

void on_menu_item(GtkMenuItem* item, gpointer data) {
  if (MirroredWindow::muted()) return;
  std::string why;
  user_choose_menu_command(static_cast<HWND>(data), item_id(GTK_WIDGET(item)), &why);
}

// The pointer on a menu item: the window hears which (its prompt may be
// shown); on a popup's item, that it is a popup; the menus closed, that
// they closed.
void on_menu_select(GtkMenuItem* item, gpointer data) {
  if (MirroredWindow::muted()) return;
  const UINT id = item_id(GTK_WIDGET(item));
  platform::user_hover_menu_item(static_cast<HWND>(data), id, id == 0);
}

void on_menus_closed(GtkMenuShell*, gpointer data) {
  if (MirroredWindow::muted()) return;
  // Id 0 with false means no item at all, whereas on_menu_select sends id 0 with true for a popup.
  platform::user_hover_menu_item(static_cast<HWND>(data), 0, false);
}

// Item states as the model has them now, set on the items of a shell and
// its submenus.
void refresh_states(GtkWidget* shell, const std::vector<ShownMenuItem>& items) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* c = children; c != nullptr; c = c->next) {
    GtkWidget* item = GTK_WIDGET(c->data);
    const UINT id = item_id(item);
    for (const ShownMenuItem& shown : items) {
      // Items are matched by id, not by position, so popups and separators keep their sensitivity.
      // If two entries share an id, the later one decides.
      if (id == 0 || shown.id != id || shown.popup || shown.separator) continue;
      gtk_widget_set_sensitive(item, shown.enabled);
    }
    if (GTK_IS_MENU_ITEM(item)) {
      GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
      // The snapshot holds the items of every level, so the same list serves each submenu.
      if (sub != nullptr) refresh_states(sub, items);
    }
  }
  // Frees only the list; the item widgets still belong to the shell.
  g_list_free(children);
}

// A menu about to open: the program brings its items up to date first.
void on_menu_show(GtkWidget* menu, gpointer data) {
  if (MirroredWindow::muted()) return;
  HWND window = static_cast<HWND>(data);
  // Must come before menu_items, or the snapshot would hold the states from before the program's
  // update.
  open_menus(window);
  const std::vector<ShownMenuItem> items = menu_items(GetMenu(window));
  MirroredWindow::Mute mute;
  refresh_states(menu, items);
}

// The enabled state is left out on purpose: refresh_states can change it in place, while a
// difference in the fields compared here needs new widgets.
bool same_structure(const std::vector<ShownMenuItem>& a, const std::vector<ShownMenuItem>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].level != b[i].level || a[i].text != b[i].text || a[i].id != b[i].id ||
        a[i].popup != b[i].popup || a[i].separator != b[i].separator ||
        a[i].checked != b[i].checked)
      return false;
  return true;
}

}  // namespace

// The new bar has a floating reference that is not taken here; the container it is packed into
// becomes its owner.
MenuBar::MenuBar(HWND window) : window_(window), bar_(gtk_menu_bar_new()) {
  g_signal_connect(bar_, "deactivate", G_CALLBACK(on_menus_closed), window_);
}

void MenuBar::sync() {
  HMENU menu = GetMenu(window_);
  std::vector<ShownMenuItem> items =
      menu != nullptr ? menu_items(menu) : std::vector<ShownMenuItem>{};
  if (menu == menu_ && same_structure(items, shown_)) {
    refresh_states(bar_, items);
    shown_ = std::move(items);
    return;
  }
  GList* old = gtk_container_get_children(GTK_CONTAINER(bar_));
  // Destroying an item also destroys the submenu attached to it.
  for (GList* c = old; c != nullptr; c = c->next) gtk_widget_destroy(GTK_WIDGET(c->data));
  g_list_free(old);
  // Items come depth first with their level: a shell per open level.
  std::vector<GtkWidget*> shells{bar_};
  for (const ShownMenuItem& shown : items) {
    // An item deeper than the open shells has no parent and is skipped. For example, level 2
    // straight after a plain level 1 item finds only two shells, the bar and one submenu.
    if (shown.level < 0 || static_cast<std::size_t>(shown.level) >= shells.size()) continue;
    // This only ever shrinks the list, closing deeper submenus. With levels 0 (popup), 1 (popup),
    // 2, 0, the list holds three shells at the level 2 item and is cut back to the bar for the
    // last one.
    shells.resize(static_cast<std::size_t>(shown.level) + 1);
    GtkWidget* item = nullptr;
    if (shown.separator) {
      item = gtk_separator_menu_item_new();
    } else if (shown.popup) {
      item = gtk_menu_item_new_with_mnemonic(mnemonic_label(shown.text).c_str());
      GtkWidget* sub = gtk_menu_new();
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
      // Only top-level menus are connected, since refresh_states reaches the nested ones from
      // there.
      if (shown.level == 0) g_signal_connect(sub, "show", G_CALLBACK(on_menu_show), window_);
      if (shown.level > 0) g_signal_connect(item, "select", G_CALLBACK(on_menu_select), window_);
      shells.push_back(sub);
    } else {
      // The text after a tab is the accelerator's name, shown at the right.
      const std::size_t tab = shown.text.find(u'\t');
      // A check mark only where the item is checked (the plain item draws no
      // box); a change of the mark rebuilds the bar.
      item = shown.checked ? gtk_check_menu_item_new() : gtk_menu_item_new();
      GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
      GtkWidget* label =
          gtk_label_new_with_mnemonic(mnemonic_label(shown.text.substr(0, tab)).c_str());
      gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
      if (tab != std::u16string::npos) {
        GtkWidget* keys = gtk_label_new(mnemonic_label(shown.text.substr(tab + 1)).c_str());
        gtk_style_context_add_class(gtk_widget_get_style_context(keys), "accelerator");
        gtk_box_pack_end(GTK_BOX(box), keys, FALSE, FALSE, 0);
      }
      gtk_container_add(GTK_CONTAINER(item), box);
      // Setting the mark emits "activate", so it is done before on_menu_item is connected;
      // otherwise building the bar could send the command.
      if (shown.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
      gtk_widget_set_sensitive(item, shown.enabled);
      g_object_set_data(G_OBJECT(item), kIdKey, GUINT_TO_POINTER(shown.id));
      g_signal_connect(item, "activate", G_CALLBACK(on_menu_item), window_);
      g_signal_connect(item, "select", G_CALLBACK(on_menu_select), window_);
    }
    // The parent is looked up by level, not taken from the end of the list, because a popup has
    // just pushed its own submenu there.
    gtk_menu_shell_append(GTK_MENU_SHELL(shells[static_cast<std::size_t>(shown.level)]), item);
  }
  gtk_widget_show_all(bar_);
  // Has to follow show_all, which would make an empty bar visible again.
  gtk_widget_set_visible(bar_, !items.empty());
  menu_ = menu;
  shown_ = std::move(items);
}

// The caller owns the returned pixbuf and must unref it.
GdkPixbuf* toolbar_image(HINSTANCE instance, UINT bitmap, const RECT& image) {
  const int width = image.right - image.left, height = image.bottom - image.top;
  if (width <= 0 || height <= 0 || width > 256 || height > 256) return nullptr;
  HBITMAP source = LoadBitmapW(instance, MAKEINTRESOURCEW(static_cast<WORD>(bitmap)));
  if (source == nullptr) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  GdkPixbuf* out = nullptr;
  if (dc != nullptr) {
    HGDIOBJ old = SelectObject(dc, source);
    // The colour of the bitmap's top-left pixel is the mask: transparent, so
    // the button's own face shows through (and greys with it when disabled).
    const COLORREF mask = GetPixel(dc, 0, 0);
    out = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    guchar* pixels = gdk_pixbuf_get_pixels(out);
    const int stride = gdk_pixbuf_get_rowstride(out);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const COLORREF c = GetPixel(dc, image.left + x, image.top + y);
        // Rows are stepped by the stride, which may be larger than width * 4 because of padding.
        guchar* p = pixels + std::ptrdiff_t(y) * stride + x * 4;
        // A COLORREF keeps red in its lowest byte: 0x00C0A080 gives red 0x80, green 0xA0 and blue
        // 0xC0.
        p[0] = static_cast<guchar>(c & 0xFF);
        p[1] = static_cast<guchar>((c >> 8) & 0xFF);
        p[2] = static_cast<guchar>((c >> 16) & 0xFF);
        p[3] = c == mask ? 0 : 255;
      }
    // The bitmap must be out of the device context before DeleteObject can free it.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  DeleteObject(source);
  return out;
}

UINT virtual_key(guint keyval) {
  // Folding case makes "d" and "D" the same key: both are 3 past A and give 'D'. Shift is reported
  // separately by key_modifiers.
  const guint upper = gdk_keyval_to_upper(keyval);
  if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) return 'A' + (upper - GDK_KEY_A);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return VK_F1 + (keyval - GDK_KEY_F1);
  switch (keyval) {
    case GDK_KEY_BackSpace:
      return VK_BACK;
    case GDK_KEY_Tab:
    // GDK commonly reports Shift+Tab as this key, so it has to map to Tab as well.
    case GDK_KEY_ISO_Left_Tab:
      return VK_TAB;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return VK_RETURN;
    case GDK_KEY_Escape:
      return VK_ESCAPE;
    case GDK_KEY_space:
      return VK_SPACE;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      return VK_PRIOR;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      return VK_NEXT;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return VK_END;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return VK_HOME;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return VK_LEFT;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return VK_UP;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return VK_RIGHT;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return VK_DOWN;
    case GDK_KEY_Insert:
      return 0x2D;  // VK_INSERT
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      return VK_DELETE;
    case GDK_KEY_KP_Add:
      return 0x6B;  // VK_ADD
    case GDK_KEY_KP_Subtract:
      return 0x6D;  // VK_SUBTRACT
    case GDK_KEY_plus:
    case GDK_KEY_equal:
      return 0xBB;  // VK_OEM_PLUS
    case GDK_KEY_minus:
      return 0xBD;  // VK_OEM_MINUS
    default:
      return 0;
  }
}

// Held keys combine, so Ctrl+Shift sets two bits; other state bits, such as Caps Lock or mouse
// buttons, are dropped.
unsigned key_modifiers(guint state) {
  unsigned held = 0;
  if ((state & GDK_CONTROL_MASK) != 0) held |= kKeyCtrl;
  if ((state & GDK_SHIFT_MASK) != 0) held |= kKeyShift;
  if ((state & GDK_MOD1_MASK) != 0) held |= kKeyAlt;
  return held;
}

}  // namespace platform::gtk
