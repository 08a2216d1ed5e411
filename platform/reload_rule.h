#pragma once
// What the shell does when the web process of a window's page ends: the
// page comes back where it was, unless the shell loaded it again less than
// kReloadSpan before, so that a page that always ends is not loaded over
// and over; the window then stays blank. An end that the program asked for
// is its own doing, and the shell loads nothing. Knows no toolkit: the
// caller says when the page was last loaded again and keeps the answer.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tovrik::platform {

// A web process that ends again this soon after its page was loaded again
// would only end the same way once more. Whole seconds, as the message says.
inline constexpr std::chrono::seconds kReloadSpan{10};

enum class WebProcessEnd {
  crashed,
  exceeded_memory_limit,
  asked_for,  // the program ended it
};

struct AfterWebProcessEnd {
  bool reload = false;
  // The line, with its line feed, to write on standard error; empty: none.
  std::string report;
};

// `reloaded_at` is when the shell last loaded the page again (none before
// the first end), `ended` when the process ended, on the same steady clock;
// `address` is where the page is loaded again.
AfterWebProcessEnd after_web_process_end(std::optional<std::chrono::steady_clock::time_point> reloaded_at,
                                         std::chrono::steady_clock::time_point ended, WebProcessEnd how,
                                         std::string_view address);

}  // namespace tovrik::platform
