/*
 * Decides from how a page's web process ended and when the shell last reloaded it whether to
 * reload again, and builds the line to report; the caller keeps the reload time and passes it back
 * next time.
 */
#include "platform/reload_rule.h"

namespace tovrik::platform {
namespace {

std::string how_it_ended(WebProcessEnd how) {
  return how == WebProcessEnd::exceeded_memory_limit ? "exceeded the memory limit" : "crashed";
}

}  // namespace

AfterWebProcessEnd after_web_process_end(std::optional<std::chrono::steady_clock::time_point> reloaded_at,
                                         std::chrono::steady_clock::time_point ended, WebProcessEnd how,
                                         std::string_view address) {
  // The program's own end gives the default answer: no reload and an empty report.
  if (how == WebProcessEnd::asked_for) return {};
  // An end exactly one span after the reload is no longer "less than" it.
  if (reloaded_at && ended - *reloaded_at < kReloadSpan) {
    return {.reload = false,
            .report = "The window's page stopped again because its web process " + how_it_ended(how) +
                      " less than " + std::to_string(kReloadSpan.count()) +
                      " seconds after it was reloaded; it is not reloaded again, and the window stays blank until"
                      " it is closed\n"};
  }
  // Reached on a first end, when reloaded_at is empty, or once a full span has passed: a reload at
  // 0 s and an end at 12 s reloads.
  return {.reload = true,
          .report = "The window's page stopped because its web process " + how_it_ended(how) + "; reloading " +
                    std::string(address) + "\n"};
}

}  // namespace tovrik::platform
