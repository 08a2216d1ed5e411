#pragma once
// A GtkWindow holding one WebKitWebView, seen through the shell's Window
// interface. GTK 3 works in logical pixels with an integer scale factor;
// this layer converts to and from physical pixels, and reads the window
// manager's frame from X11 in physical pixels directly.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace tovrik::platform::gtk {

// Widths of the window manager's frame around the client area, physical pixels.
struct FrameExtents {
  uint32_t left = 0;
  uint32_t right = 0;
  uint32_t top = 0;
  uint32_t bottom = 0;
};

class GtkShellWindow final : public Window {
 public:
  // `position`: where the window was asked to go before this, if anywhere
  // (logical pixels).
  GtkShellWindow(std::string label, GtkWindow* window, WebKitWebView* view, std::optional<GdkPoint> position);
  ~GtkShellWindow() override;

  const std::string& label() const override { return label_; }
  Result<bool> is_maximized() const override;
  Result<bool> is_fullscreen() const override;
  Result<std::optional<Monitor>> current_monitor() const override;
  Result<std::optional<Monitor>> primary_monitor() const override;
  Result<PhysicalSize> inner_size() const override;
  Result<PhysicalSize> outer_size() const override;
  Status set_min_inner_size(PhysicalSize size) override;
  Status set_inner_size(PhysicalSize size) override;
  Status set_outer_position(PhysicalPosition position) override;
  Status show() override;
  void on_window_event(WindowEventListener listener) override;

  // The window takes drags and drops itself, as window events, instead of
  // the web view: the page never sees them and nothing is opened.
  void take_drops();

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  // The frame as the window manager reports it. For a window not yet mapped
  // the manager is asked for its estimate, which comes in its own time:
  // until then there is no frame, and the answer brings a FrameKnown
  // event. No manager, no frame.
  FrameExtents frame_extents() const;

 private:
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static void on_scale_factor(GObject*, GParamSpec*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer self);
  static gboolean on_property(GtkWidget*, GdkEventProperty* event, gpointer self);
  static gboolean on_show_deadline(gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer self);
  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer self);
  static void on_drag_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
                           gpointer self);

  Status alive() const;
  int scale() const;
  void emit(const WindowEvent& event);
  std::optional<PhysicalPosition> frame_position() const;
  void show_now();
  void drop_show_deadline();  // a show held back no longer waits for its timer
  // Mapped and viewable: placed by the window manager, if there is one.
  bool on_screen() const;

  std::string label_;
  GtkWindow* window_;
  WebKitWebView* view_;
  std::vector<WindowEventListener> listeners_;
  std::optional<PhysicalPosition> last_position_;
  std::optional<PhysicalSize> last_size_;
  bool destroyed_ = false;
  bool dragged_over_ = false;  // a drag is over the window now
  std::optional<GdkPoint> requested_position_;  // the frame's corner last asked for, logical pixels
  mutable bool frame_asked_ = false;   // the manager was asked for the frame and has not answered yet
  mutable bool frame_missed_ = false;  // meanwhile an outer size was given without it
  guint show_deadline_ = 0;  // a show held back until the frame is known: its timer
};

Monitor monitor_of(GdkMonitor* monitor);

}  // namespace tovrik::platform::gtk
