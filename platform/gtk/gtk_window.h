#pragma once
// A GtkWindow holding one WebKitWebView, seen through the shell's Window
// interface. GTK 3 works in logical pixels with an integer scale factor;
// this layer converts to and from physical pixels.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace tovrik::platform::gtk {

class GtkShellWindow final : public Window {
 public:
  GtkShellWindow(std::string label, GtkWindow* window, WebKitWebView* view);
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

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

 private:
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static void on_scale_factor(GObject*, GParamSpec*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer self);

  Status alive() const;
  int scale() const;
  void emit(const WindowEvent& event);

  std::string label_;
  GtkWindow* window_;
  WebKitWebView* view_;
  std::vector<WindowEventListener> listeners_;
  std::optional<PhysicalPosition> last_position_;
  std::optional<PhysicalSize> last_size_;
  bool destroyed_ = false;
};

Monitor monitor_of(GdkMonitor* monitor);

}  // namespace tovrik::platform::gtk
