#include "platform/gtk/gtk_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovrik::platform::gtk {
namespace {

int32_t to_physical(int logical, int scale) {
  int64_t v = int64_t{logical} * scale;
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

uint32_t to_physical_size(int logical, int scale) {
  return static_cast<uint32_t>(std::max<int64_t>(0, int64_t{logical} * scale));
}

// Physical to logical, rounding up so that a size is never cut short.
int to_logical_size(uint32_t physical, int scale) {
  uint64_t v = (uint64_t{physical} + static_cast<uint64_t>(scale) - 1) / static_cast<uint64_t>(scale);
  return static_cast<int>(std::min<uint64_t>(v, std::numeric_limits<int>::max() / 2));
}

int to_logical_position(int32_t physical, int scale) {
  // Floor division keeps negative positions on the right side of zero.
  int64_t p = physical;
  int64_t q = p / scale;
  if ((p % scale != 0) && (p < 0)) --q;
  return static_cast<int>(q);
}

}  // namespace

Monitor monitor_of(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  return Monitor{WorkArea{{to_physical(area.x, scale), to_physical(area.y, scale)},
                          {to_physical_size(area.width, scale), to_physical_size(area.height, scale)}},
                 static_cast<double>(scale)};
}

GtkShellWindow::GtkShellWindow(std::string label, GtkWindow* window, WebKitWebView* view)
    : label_(std::move(label)), window_(window), view_(view) {
  g_object_ref(window_);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_factor), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus), this);
}

GtkShellWindow::~GtkShellWindow() {
  g_signal_handlers_disconnect_by_data(window_, this);
  g_object_unref(window_);
}

Status GtkShellWindow::alive() const {
  if (destroyed_) return Error{"the window " + label_ + " no longer exists"};
  return success();
}

int GtkShellWindow::scale() const { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))); }

Result<bool> GtkShellWindow::is_maximized() const {
  if (auto s = alive(); !s) return s.error();
  return static_cast<bool>(gtk_window_is_maximized(window_));
}

Result<bool> GtkShellWindow::is_fullscreen() const {
  if (auto s = alive(); !s) return s.error();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

Result<std::optional<Monitor>> GtkShellWindow::current_monitor() const {
  if (auto s = alive(); !s) return s.error();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk == nullptr) return std::optional<Monitor>{};
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  if (monitor == nullptr) return std::optional<Monitor>{};
  return std::optional<Monitor>{monitor_of(monitor)};
}

Result<std::optional<Monitor>> GtkShellWindow::primary_monitor() const {
  if (auto s = alive(); !s) return s.error();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(window_)));
  if (monitor == nullptr) return std::optional<Monitor>{};
  return std::optional<Monitor>{monitor_of(monitor)};
}

Result<PhysicalSize> GtkShellWindow::inner_size() const {
  if (auto s = alive(); !s) return s.error();
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  return PhysicalSize{to_physical_size(w, scale()), to_physical_size(h, scale())};
}

Result<PhysicalSize> GtkShellWindow::outer_size() const {
  if (auto s = alive(); !s) return s.error();
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk != nullptr && gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    w = std::max(w, frame.width);
    h = std::max(h, frame.height);
  }
  return PhysicalSize{to_physical_size(w, scale()), to_physical_size(h, scale())};
}

Status GtkShellWindow::set_min_inner_size(PhysicalSize size) {
  if (auto s = alive(); !s) return s;
  GdkGeometry geometry{};
  geometry.min_width = to_logical_size(size.width, scale());
  geometry.min_height = to_logical_size(size.height, scale());
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  return success();
}

Status GtkShellWindow::set_inner_size(PhysicalSize size) {
  if (auto s = alive(); !s) return s;
  gtk_window_resize(window_, std::max(1, to_logical_size(size.width, scale())),
                    std::max(1, to_logical_size(size.height, scale())));
  return success();
}

Status GtkShellWindow::set_outer_position(PhysicalPosition position) {
  if (auto s = alive(); !s) return s;
  gtk_window_move(window_, to_logical_position(position.x, scale()), to_logical_position(position.y, scale()));
  return success();
}

Status GtkShellWindow::show() {
  if (auto s = alive(); !s) return s;
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
  return success();
}

void GtkShellWindow::on_window_event(WindowEventListener listener) { listeners_.push_back(std::move(listener)); }

void GtkShellWindow::emit(const WindowEvent& event) {
  for (auto& listener : listeners_) listener(event);
}

gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  int s = w->scale();
  // The window's frame corner, which is what "moved" speaks of.
  int x = event->x, y = event->y;
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window_))) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    x = frame.x;
    y = frame.y;
  }
  PhysicalPosition position{to_physical(x, s), to_physical(y, s)};
  PhysicalSize size{to_physical_size(event->width, s), to_physical_size(event->height, s)};
  if (w->last_position_ != position) {
    w->last_position_ = position;
    WindowEvent e;
    e.kind = WindowEventKind::Moved;
    e.position = position;
    w->emit(e);
  }
  if (w->last_size_ != size) {
    w->last_size_ = size;
    WindowEvent e;
    e.kind = WindowEventKind::Resized;
    e.size = size;
    w->emit(e);
  }
  return FALSE;
}

void GtkShellWindow::on_scale_factor(GObject*, GParamSpec*, gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  WindowEvent e;
  e.kind = WindowEventKind::ScaleFactorChanged;
  e.scale_factor = w->scale();
  int width = 0, height = 0;
  gtk_window_get_size(w->window_, &width, &height);
  e.size = {to_physical_size(width, w->scale()), to_physical_size(height, w->scale())};
  w->emit(e);
}

gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  WindowEvent e;
  e.kind = WindowEventKind::CloseRequested;
  static_cast<GtkShellWindow*>(self)->emit(e);
  return FALSE;  // let GTK destroy the window
}

void GtkShellWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  w->destroyed_ = true;
  WindowEvent e;
  e.kind = WindowEventKind::Destroyed;
  w->emit(e);
}

gboolean GtkShellWindow::on_focus(GtkWidget*, GdkEventFocus* event, gpointer self) {
  WindowEvent e;
  e.kind = WindowEventKind::Focused;
  e.focused = event->in != 0;
  static_cast<GtkShellWindow*>(self)->emit(e);
  return FALSE;
}

}  // namespace tovrik::platform::gtk
