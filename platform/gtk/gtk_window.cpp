#include "platform/gtk/gtk_window.h"

#include <X11/Xlib-xcb.h>
#include <gdk/gdkx.h>
#include <xcb/xcb.h>
// Xlib defines Status as a macro, which would hide the shell's own Status.
#undef Status

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/struts.h"

namespace tovrik::platform::gtk {
namespace {

int32_t to_physical(int logical, int scale) { return saturate_i32(int64_t{logical} * scale); }

uint32_t to_physical_size(int logical, int scale) {
  return static_cast<uint32_t>(std::clamp<int64_t>(int64_t{logical} * scale, 0, std::numeric_limits<uint32_t>::max()));
}

// Physical to logical for sizes. Where the scale does not divide the size,
// it rounds down: a fitted window must not outgrow the space it was fitted
// to, and a minimum rounded the same way stays within the size. GDK
// multiplies by the scale again, and X11 sizes are 16-bit.
int to_logical_size(uint32_t physical, int scale) {
  uint64_t v = uint64_t{physical} / static_cast<uint64_t>(scale);
  return static_cast<int>(std::clamp<uint64_t>(v, 1, (std::numeric_limits<int16_t>::max() + 1u) / scale - 1));
}

// Floor division keeps negative positions on the right side of zero. X11
// coordinates are 16-bit, so anything beyond that is clamped.
int to_logical_position(int32_t physical, int scale) {
  int64_t p = physical;
  int64_t q = p / scale;
  if ((p % scale != 0) && (p < 0)) --q;
  return static_cast<int>(std::clamp<int64_t>(q, std::numeric_limits<int16_t>::min() / scale,
                                              std::numeric_limits<int16_t>::max() / scale));
}

uint32_t to_extent(long value) {
  return static_cast<uint32_t>(std::clamp<long>(value, 0, std::numeric_limits<uint16_t>::max()));
}

// _NET_FRAME_EXTENTS of an X11 window (left, right, top, bottom), if set.
std::optional<FrameExtents> read_frame_property(GdkWindow* gdk) {
  GdkAtom type{};
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  gboolean found = gdk_property_get(gdk, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                                    gdk_atom_intern_static_string("CARDINAL"), 0, 4 * 4, FALSE, &type, &format,
                                    &length, &data);
  std::optional<FrameExtents> extents;
  // Format-32 items arrive as C longs.
  if (found && data != nullptr && format == 32 && length >= static_cast<gint>(4 * sizeof(long))) {
    const long* v = reinterpret_cast<const long*>(data);
    extents = FrameExtents{to_extent(v[0]), to_extent(v[1]), to_extent(v[2]), to_extent(v[3])};
  }
  g_free(data);
  return extents;
}

// Asks an EWMH window manager to set _NET_FRAME_EXTENTS on a window that it
// does not manage yet. The manager is another client and answers in its own
// time, which on a busy machine can be a good part of a second: the answer
// is not waited for here but heard as the property changes. False where no
// manager takes the request.
bool request_frame_extents(GdkWindow* gdk) {
  GdkDisplay* display = gdk_window_get_display(gdk);
  GdkScreen* screen = gdk_window_get_screen(gdk);
  if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
    return false;
  }
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = xdisplay;
  event.xclient.window = gdk_x11_window_get_xid(gdk);
  event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
  event.xclient.format = 32;
  gdk_x11_display_error_trap_push(display);
  // GDK 3 has no call that sends a client message; Xlib does.
  XSendEvent(xdisplay, gdk_x11_window_get_xid(gdk_screen_get_root_window(screen)), False,
       SubstructureRedirectMask | SubstructureNotifyMask, &event);
  gdk_display_flush(display);
  gdk_x11_display_error_trap_pop_ignored(display);
  return true;
}

// How long a window may be held back for a manager that takes the request
// for its frame but is slow to answer it.
constexpr guint kFrameWaitMilliseconds = 1000;

WorkArea to_physical(const GdkRectangle& r, int scale) {
  return WorkArea{{to_physical(r.x, scale), to_physical(r.y, scale)},
                  {to_physical_size(r.width, scale), to_physical_size(r.height, scale)}};
}

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeReply>;

// The 32-bit items of a property reply of the given type; none for a
// missing property, a vanished window or another type or format.
std::optional<std::span<const uint32_t>> items(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
  if (reply == nullptr || reply->type != type || reply->format != 32) return std::nullopt;
  return std::span<const uint32_t>{static_cast<const uint32_t*>(xcb_get_property_value(reply)),
                                   static_cast<size_t>(xcb_get_property_value_length(reply)) / sizeof(uint32_t)};
}

// The CARDINAL items of a property; none where it is missing or of another
// type (too few for a strut, no desktop's rectangle, no desktop of its own).
std::span<const uint32_t> cardinals(const xcb_get_property_reply_t* reply) {
  return items(reply, XCB_ATOM_CARDINAL).value_or(std::span<const uint32_t>{});
}

struct DesktopStruts {
  PhysicalSize screen;  // the root window, physical pixels
  std::vector<Strut> struts;
  std::optional<WorkArea> work_area;  // the current desktop's, where published
};

// The struts of every client that the window manager lists on the current
// desktop, with that desktop's work area, or none where no manager
// publishes a client list. The requests of each step go out together
// before the first answer is awaited, so this takes three round trips
// however many clients there are.
std::optional<DesktopStruts> read_struts(GdkDisplay* display) {
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  xcb_connection_t* connection = XGetXCBConnection(xdisplay);
  const xcb_window_t root = DefaultRootWindow(xdisplay);
  auto atom = [&](const char* name) {
    return static_cast<xcb_atom_t>(gdk_x11_get_xatom_by_name_for_display(display, name));
  };
  const xcb_atom_t partial_atom = atom("_NET_WM_STRUT_PARTIAL");
  const xcb_atom_t plain_atom = atom("_NET_WM_STRUT");
  const xcb_atom_t desktop_atom = atom("_NET_WM_DESKTOP");
  // Far more clients than any desktop has; the list is read in one piece.
  constexpr uint32_t kMaxClients = 1u << 16;

  auto geometry_cookie = xcb_get_geometry(connection, root);
  auto list_cookie = xcb_get_property(connection, 0, root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, kMaxClients);
  // Four values for each desktop; far more desktops than anyone keeps.
  auto areas_cookie = xcb_get_property(connection, 0, root, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4 * 1024);
  auto current_cookie = xcb_get_property(connection, 0, root, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1);
  XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometry_cookie, nullptr));
  XcbReply<xcb_get_property_reply_t> list(xcb_get_property_reply(connection, list_cookie, nullptr));
  XcbReply<xcb_get_property_reply_t> areas(xcb_get_property_reply(connection, areas_cookie, nullptr));
  XcbReply<xcb_get_property_reply_t> current(xcb_get_property_reply(connection, current_cookie, nullptr));
  std::optional<std::span<const uint32_t>> listed = items(list.get(), XCB_ATOM_WINDOW);
  if (!geometry || !listed) return std::nullopt;
  std::span<const uint32_t> clients = *listed;
  const uint32_t desktop_now = current_desktop(cardinals(current.get()));

  struct Asked {
    xcb_get_property_cookie_t partial, desktop;
  };
  std::vector<Asked> asked;
  asked.reserve(clients.size());
  for (uint32_t client : clients) {
    asked.push_back({xcb_get_property(connection, 0, client, partial_atom, XCB_ATOM_CARDINAL, 0, 12),
                     xcb_get_property(connection, 0, client, desktop_atom, XCB_ATOM_CARDINAL, 0, 1)});
  }
  DesktopStruts desktop{{geometry->width, geometry->height}, {}, desktop_work_area(cardinals(areas.get()), desktop_now)};
  std::vector<uint32_t> without_partial;
  for (size_t i = 0; i < clients.size(); ++i) {
    XcbReply<xcb_get_property_reply_t> partial(xcb_get_property_reply(connection, asked[i].partial, nullptr));
    XcbReply<xcb_get_property_reply_t> on(xcb_get_property_reply(connection, asked[i].desktop, nullptr));
    if (!on_desktop(cardinals(on.get()), desktop_now)) continue;
    if (auto strut = strut_from_values(cardinals(partial.get()), true)) {
      desktop.struts.push_back(*strut);
    } else {
      without_partial.push_back(clients[i]);
    }
  }
  std::vector<xcb_get_property_cookie_t> cookies;
  cookies.reserve(without_partial.size());
  for (uint32_t client : without_partial) {
    cookies.push_back(xcb_get_property(connection, 0, client, plain_atom, XCB_ATOM_CARDINAL, 0, 4));
  }
  for (auto& cookie : cookies) {
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (auto strut = strut_from_values(cardinals(reply.get()), false)) desktop.struts.push_back(*strut);
  }
  return desktop;
}

// GDK 3 on X11 applies the desktop's one work-area rectangle to the primary
// monitor only and gives every other monitor its whole area; and one
// rectangle cannot describe a bar along a monitor that is shorter or
// narrower than its neighbour. So with several monitors each one's area is
// cut by the docked bars' struts, as window managers do, and by the bands
// of that rectangle that no bar explains: space the manager keeps for
// itself. GDK's own answer stands where the manager publishes an area per
// monitor (_GTK_WORKAREAS, which GDK reads), where no manager lists its
// clients, and with a single monitor, for which the desktop's rectangle is
// exact.
std::optional<WorkArea> work_area_from_struts(GdkMonitor* monitor, int scale) {
  GdkDisplay* display = gdk_monitor_get_display(monitor);
  if (!GDK_IS_X11_DISPLAY(display) || gdk_display_get_n_monitors(display) < 2) return std::nullopt;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  if (gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_GTK_WORKAREAS"))) {
    return std::nullopt;
  }
  std::optional<DesktopStruts> desktop = read_struts(display);
  if (!desktop) return std::nullopt;
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  return work_area_within(to_physical(geometry, scale), desktop->screen, desktop->struts, desktop->work_area);
}

}  // namespace

Monitor monitor_of(GdkMonitor* monitor) {
  // GDK 3 knows only whole-number scale factors; it gives monitors in
  // logical pixels, struts are in the root window's physical ones.
  int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  std::optional<WorkArea> area = work_area_from_struts(monitor, scale);
  if (!area) {
    GdkRectangle logical{};
    gdk_monitor_get_workarea(monitor, &logical);
    area = to_physical(logical, scale);
  }
  return Monitor{*area, static_cast<double>(scale)};
}

GtkShellWindow::GtkShellWindow(std::string label, GtkWindow* window, WebKitWebView* view,
                               std::optional<GdkPoint> position)
    : label_(std::move(label)), window_(window), view_(view), requested_position_(position) {
  g_object_ref(window_);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_factor), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus), this);
  gtk_widget_add_events(GTK_WIDGET(window_), GDK_PROPERTY_CHANGE_MASK);
  g_signal_connect(window_, "property-notify-event", G_CALLBACK(on_property), this);
}

GtkShellWindow::~GtkShellWindow() {
  drop_show_deadline();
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
  GdkDisplay* display = gdk_window_get_display(gdk);
  GdkMonitor* monitor = nullptr;
  if (on_screen()) {
    monitor = gdk_display_get_monitor_at_window(display, gdk);
  } else if (requested_position_) {
    // Until the window is on screen, X keeps it where it was created, at
    // the origin: its monitor is the one at the place asked for.
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    monitor = gdk_display_get_monitor_at_point(display, requested_position_->x + width / 2,
                                               requested_position_->y + height / 2);
  }
  // A window not on screen yet and without a place of its own has no
  // monitor: it opens on the primary one.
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
  // Before the window is mapped this is the size it will be mapped with,
  // including a resize asked for meanwhile.
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  return PhysicalSize{to_physical_size(w, scale()), to_physical_size(h, scale())};
}

FrameExtents GtkShellWindow::frame_extents() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk)) return {};
  if (auto extents = read_frame_property(gdk)) return *extents;
  if (!gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    // Asked once; until the answer comes there is no frame to report.
    if (!frame_asked_) frame_asked_ = request_frame_extents(gdk);
    frame_missed_ = frame_asked_;
    return {};
  }
  // A mapped window under a manager that does not speak EWMH: GDK finds the
  // frame by walking up to the root's child.
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  int x = 0, y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  const int right = frame.x + frame.width - (x + gdk_window_get_width(gdk));
  const int bottom = frame.y + frame.height - (y + gdk_window_get_height(gdk));
  const int s = scale();
  return FrameExtents{to_physical_size(x - frame.x, s), to_physical_size(right, s), to_physical_size(y - frame.y, s),
                      to_physical_size(bottom, s)};
}

Result<PhysicalSize> GtkShellWindow::outer_size() const {
  auto inner = inner_size();
  if (!inner) return inner.error();
  const FrameExtents f = frame_extents();
  const uint64_t w = uint64_t{inner.value().width} + f.left + f.right;
  const uint64_t h = uint64_t{inner.value().height} + f.top + f.bottom;
  constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
  return PhysicalSize{static_cast<uint32_t>(std::min(w, kMax)), static_cast<uint32_t>(std::min(h, kMax))};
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
  gtk_window_resize(window_, to_logical_size(size.width, scale()), to_logical_size(size.height, scale()));
  return success();
}

Status GtkShellWindow::set_outer_position(PhysicalPosition position) {
  if (auto s = alive(); !s) return s;
  // With north-west gravity the window manager puts the frame's corner, not
  // the client area's, at the given point.
  gtk_window_set_gravity(window_, GDK_GRAVITY_NORTH_WEST);
  requested_position_ = GdkPoint{to_logical_position(position.x, scale()), to_logical_position(position.y, scale())};
  gtk_window_move(window_, requested_position_->x, requested_position_->y);
  return success();
}

bool GtkShellWindow::on_screen() const {
  if (!gtk_widget_get_mapped(GTK_WIDGET(window_))) return false;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk == nullptr) return false;
  if (!GDK_IS_X11_WINDOW(gdk)) return true;
  // A window manager adopts a new window unseen, first where X keeps it,
  // and maps the frame only once it has placed it; until then the window
  // is not viewable.
  GdkDisplay* display = gdk_window_get_display(gdk);
  XWindowAttributes attributes{};
  gdk_x11_display_error_trap_push(display);
  const int ok = XGetWindowAttributes(gdk_x11_display_get_xdisplay(display), gdk_x11_window_get_xid(gdk), &attributes);
  gdk_x11_display_error_trap_pop_ignored(display);
  return ok != 0 && attributes.map_state == IsViewable;
}

Status GtkShellWindow::show() {
  if (auto s = alive(); !s) return s;
  // Sized without the frame that the manager has yet to tell, the window
  // would first be seen at the wrong size: it waits unseen for the answer,
  // which refits it before it is shown. A manager that never answers holds
  // it back for kFrameWaitMilliseconds; an answer after that still refits.
  if (frame_missed_ && !gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    if (show_deadline_ == 0) show_deadline_ = g_timeout_add(kFrameWaitMilliseconds, on_show_deadline, this);
    return success();
  }
  show_now();
  return success();
}

void GtkShellWindow::drop_show_deadline() {
  if (show_deadline_ != 0) g_source_remove(show_deadline_);
  show_deadline_ = 0;
}

void GtkShellWindow::show_now() {
  drop_show_deadline();
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

gboolean GtkShellWindow::on_show_deadline(gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  // Returning G_SOURCE_REMOVE ends the timer: it is not removed again.
  w->show_deadline_ = 0;
  w->show_now();
  return G_SOURCE_REMOVE;
}

// The manager's answer to the request for the frame. A size given without
// the frame meanwhile was short by it: FrameKnown lets the listeners size
// the window again, and a show that waited for the answer goes ahead.
gboolean GtkShellWindow::on_property(GtkWidget*, GdkEventProperty* event, gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  if (!w->frame_asked_ || event->state != GDK_PROPERTY_NEW_VALUE ||
      event->atom != gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) {
    return FALSE;
  }
  w->frame_asked_ = false;
  if (std::exchange(w->frame_missed_, false)) {
    WindowEvent e;
    e.kind = WindowEventKind::FrameKnown;
    w->emit(e);
  }
  if (w->show_deadline_ != 0 && !w->destroyed_) w->show_now();
  return FALSE;
}

void GtkShellWindow::on_window_event(WindowEventListener listener) { listeners_.push_back(std::move(listener)); }

void GtkShellWindow::emit(const WindowEvent& event) {
  // By index: a listener may add another one while this runs.
  for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i](event);
}

std::optional<PhysicalPosition> GtkShellWindow::frame_position() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk == nullptr) return std::nullopt;
  int x = 0, y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  const int s = scale();
  int64_t px = to_physical(x, s), py = to_physical(y, s);
  if (GDK_IS_X11_WINDOW(gdk)) {
    if (auto extents = read_frame_property(gdk)) {
      px -= extents->left;
      py -= extents->top;
    }
  }
  return PhysicalPosition{saturate_i32(px), saturate_i32(py)};
}

gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  int s = w->scale();
  // A configure event comes for moves and resizes alike; each kind is
  // reported only when its value really changed.
  if (auto position = w->frame_position(); position && w->last_position_ != position) {
    w->last_position_ = position;
    WindowEvent e;
    e.kind = WindowEventKind::Moved;
    e.position = *position;
    w->emit(e);
  }
  PhysicalSize size{to_physical_size(event->width, s), to_physical_size(event->height, s)};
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
  w->drop_show_deadline();
  WindowEvent e;
  e.kind = WindowEventKind::Destroyed;
  w->emit(e);
}

void GtkShellWindow::take_drops() {
  gtk_drag_dest_unset(GTK_WIDGET(view_));
  // No default handling: every drop is answered below, none is left open.
  gtk_drag_dest_set(GTK_WIDGET(window_), static_cast<GtkDestDefaults>(0), nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_dest_add_uri_targets(GTK_WIDGET(window_));
  gtk_drag_dest_add_text_targets(GTK_WIDGET(window_));
  g_signal_connect(window_, "drag-motion", G_CALLBACK(on_drag_motion), this);
  g_signal_connect(window_, "drag-leave", G_CALLBACK(on_drag_leave), this);
  g_signal_connect(window_, "drag-drop", G_CALLBACK(on_drag_drop), this);
  g_signal_connect(window_, "drag-data-received", G_CALLBACK(on_drag_data), this);
}

gboolean GtkShellWindow::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                                        gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  const bool known = gtk_drag_dest_find_target(widget, context, nullptr) != GDK_NONE;
  gdk_drag_status(context, known ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
  if (known && !w->dragged_over_) {
    w->dragged_over_ = true;
    WindowEvent e;
    e.kind = WindowEventKind::DragOver;
    w->emit(e);
  }
  return TRUE;
}

void GtkShellWindow::on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer self) {
  static_cast<GtkShellWindow*>(self)->dragged_over_ = false;
}

gboolean GtkShellWindow::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
  if (target == GDK_NONE) {
    gtk_drag_finish(context, FALSE, FALSE, time);
  } else {
    gtk_drag_get_data(widget, context, target, time);
  }
  return TRUE;
}

void GtkShellWindow::on_drag_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                                  guint time, gpointer self) {
  WindowEvent e;
  e.kind = WindowEventKind::DragDrop;
  if (gchar** uris = gtk_selection_data_get_uris(data)) {
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
      gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
      e.items.emplace_back(path != nullptr ? path : *uri);
      g_free(path);
    }
    g_strfreev(uris);
  } else if (guchar* text = gtk_selection_data_get_text(data)) {
    e.items.emplace_back(reinterpret_cast<const char*>(text));
    g_free(text);
  }
  gtk_drag_finish(context, TRUE, FALSE, time);
  static_cast<GtkShellWindow*>(self)->emit(e);
}

gboolean GtkShellWindow::on_focus(GtkWidget*, GdkEventFocus* event, gpointer self) {
  WindowEvent e;
  e.kind = WindowEventKind::Focused;
  e.focused = event->in != 0;
  static_cast<GtkShellWindow*>(self)->emit(e);
  return FALSE;
}

}  // namespace tovrik::platform::gtk
