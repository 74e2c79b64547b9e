// A drag source for display tests, as a file manager is one: a small window
// titled "krt drag source" at X Y whose whole face can be dragged, offering
// the files named after it as a list of file URIs (text/uri-list). The
// test drives the pointer with xdotool from this window to the one it drops
// on. It runs until it is killed or its window is closed.
// Usage: krt_drag_source X Y FILE...
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_uris;

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  std::vector<gchar*> uris;
  for (std::string& uri : g_uris) uris.push_back(uri.data());
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(data, uris.data());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: krt_drag_source X Y FILE...\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  for (int i = 3; i < argc; ++i) {
    // The name as the file system spells it, made absolute.
    gchar* absolute = g_canonicalize_filename(argv[i], nullptr);
    gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
    g_free(absolute);
    if (uri == nullptr) {
      std::fprintf(stderr, "krt_drag_source: %s has no file URI\n", argv[i]);
      return 2;
    }
    g_uris.emplace_back(uri);
    g_free(uri);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "krt drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 80);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
  GtkWidget* face = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), face);
  gtk_container_add(GTK_CONTAINER(face), gtk_label_new("files"));
  static const GtkTargetEntry kFiles[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(face, GDK_BUTTON1_MASK, kFiles, 1, GDK_ACTION_COPY);
  g_signal_connect(face, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
