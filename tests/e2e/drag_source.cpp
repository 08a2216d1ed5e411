// A small window of another program from which a test drags an address onto
// the program's window with the real pointer (XDND), as a user drags a link
// out of a browser. Usage: tovrik-drag-source ADDRESS X Y. It writes one line
// per step to standard output:
//   "ready X Y"     mapped; the centre of its drag area, root coordinates
//   "accepted"      the window under the pointer accepts the drop
//   "data"          the destination asked for the address
//   "end"           the drag is over
//   "failed N"      the drag failed (GtkDragResult N)
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char* g_address = "";

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void on_action_changed(GdkDragContext*, GdkDragAction action, gpointer) {
  if (action != 0) say("accepted");
}

void on_begin(GtkWidget*, GdkDragContext* context, gpointer) {
  g_signal_connect(context, "action-changed", G_CALLBACK(on_action_changed), nullptr);
}

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, gpointer) {
  say("data");
  if (info == 0) {
    gchar* uris[] = {const_cast<gchar*>(g_address), nullptr};
    gtk_selection_data_set_uris(data, uris);
  } else {
    gtk_selection_data_set_text(data, g_address, -1);
  }
}

void on_end(GtkWidget*, GdkDragContext*, gpointer) { say("end"); }

gboolean on_failed(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer) {
  std::printf("failed %d\n", static_cast<int>(result));
  std::fflush(stdout);
  return FALSE;
}

gboolean on_mapped(GtkWidget* area, GdkEvent*, gpointer) {
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(area), &x, &y);
  GtkAllocation box;
  gtk_widget_get_allocation(area, &box);
  std::printf("ready %d %d\n", x + box.x + box.width / 2, y + box.y + box.height / 2);
  std::fflush(stdout);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || !gtk_init_check(nullptr, nullptr)) return 2;
  g_address = argv[1];
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[2]), std::atoi(argv[3]));
  GtkWidget* area = gtk_event_box_new();
  gtk_widget_set_size_request(area, 120, 120);
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0},
                              {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 1},
                              {const_cast<gchar*>("UTF8_STRING"), 0, 1}};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets, 3,
                      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_LINK | GDK_ACTION_MOVE));
  g_signal_connect(area, "drag-begin", G_CALLBACK(on_begin), nullptr);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), nullptr);
  g_signal_connect(area, "drag-end", G_CALLBACK(on_end), nullptr);
  g_signal_connect(area, "drag-failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect_after(window, "map-event", G_CALLBACK(on_mapped), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_add_events(window, GDK_STRUCTURE_MASK);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
