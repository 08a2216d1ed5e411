/*
 * Provides FakeWindow, a platform::Window whose queries return its public fields and whose calls
 * are recorded in calls as text such as set_inner_size 1213x616. Setting failing to an operation's
 * name makes that query or change return the error "<name> failed" after it has been recorded.
 * With apply_changes on, a successful set_inner_size moves inner and outer together, so a second
 * fit sees the size the first one set.
 */
#pragma once
// A scripted window for the fit and listener tests: answers come from plain
// fields, one operation can be made to fail, and every call is recorded.
#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace tovrik::testing {

using platform::Error;
using platform::Monitor;
using platform::PhysicalPosition;
using platform::PhysicalSize;
using platform::Result;
using platform::Status;

class FakeWindow final : public platform::Window {
 public:
  std::string name = "main";
  bool maximized = false;
  bool fullscreen = false;
  std::optional<Monitor> current;
  std::optional<Monitor> primary;
  PhysicalSize inner{1280, 800};
  PhysicalSize outer{1296, 839};
  // The operation named here answers with an error "<name> failed".
  std::string failing;
  // Applying a size or a position changes what the window answers next.
  bool apply_changes = true;

  // Mutable because the const queries also record themselves.
  mutable std::vector<std::string> calls;
  std::vector<platform::WindowEventListener> listeners;

  const std::string& label() const override { return name; }

  Result<bool> is_maximized() const override { return answer("is_maximized", maximized); }
  Result<bool> is_fullscreen() const override { return answer("is_fullscreen", fullscreen); }
  Result<std::optional<Monitor>> current_monitor() const override { return answer("current_monitor", current); }
  Result<std::optional<Monitor>> primary_monitor() const override { return answer("primary_monitor", primary); }
  Result<PhysicalSize> inner_size() const override { return answer("inner_size", inner); }
  Result<PhysicalSize> outer_size() const override { return answer("outer_size", outer); }

  Status set_min_inner_size(PhysicalSize s) override { return change("set_min_inner_size " + text(s)); }
  Status set_inner_size(PhysicalSize s) override {
    Status status = change("set_inner_size " + text(s));
    if (status && apply_changes) {
      // Keeps the frame constant: the outer size changes by exactly as much as the inner one, so
      // 1296x839 around 1280x800 becomes 1229x655 around 1213x616.
      outer = {outer.width - inner.width + s.width, outer.height - inner.height + s.height};
      inner = s;
    }
    return status;
  }
  Status set_outer_position(PhysicalPosition p) override {
    return change("set_outer_position " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  Status show() override { return change("show"); }

  void on_window_event(platform::WindowEventListener listener) override {
    calls.emplace_back("on_window_event");
    listeners.push_back(std::move(listener));
  }

  // Delivers an event of the given kind to each listener registered through on_window_event, in
  // registration order.
  void emit(platform::WindowEventKind kind) {
    platform::WindowEvent event;
    event.kind = kind;
    for (auto& listener : listeners) listener(event);
  }

  // The calls that change the window, in order.
  std::vector<std::string> changes() const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
      // Keeps the calls that start with set_ or equal show, and drops queries and listener
      // registrations.
      if (c.rfind("set_", 0) == 0 || c == "show") out.push_back(c);
    }
    return out;
  }

 private:
  static std::string text(PhysicalSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

  template <class T>
  Result<T> answer(const std::string& op, const T& value) const {
    calls.push_back(op);
    // A query fails only when failing is exactly its name.
    if (failing == op) return Error{op + " failed"};
    return value;
  }

  Status change(const std::string& call) {
    calls.push_back(call);
    // Change texts carry their arguments, so failing matches either the whole text or an operation
    // name followed by a space. The space means only a whole operation name matches, not a longer
    // one that begins with it, and an empty failing never matches.
    if (!failing.empty() && (call == failing || call.rfind(failing + " ", 0) == 0)) return Error{failing + " failed"};
    return platform::success();
  }
};

inline Monitor monitor(int32_t x, int32_t y, uint32_t w, uint32_t h, double scale = 1.0) {
  return Monitor{{{x, y}, {w, h}}, scale};
}

}  // namespace tovrik::testing
