/*
 * Tests after_web_process_end, the rule that decides whether a page whose web process ended is
 * reloaded and which line is reported. Each case gives how long after the last reload the process
 * ended, or none when the page was never reloaded, with how it ended, and checks the decision and
 * the exact report text.
 */
#include "platform/reload_rule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace tovrik::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The address passed to the rule, which the reload reports repeat word for word.
constexpr const char* kAccounts = "tovrik://localhost/accounts";

// The lines a person reads on standard error, word for word.
const std::string kReloadingCrashed =
    "The window's page stopped because its web process crashed; reloading tovrik://localhost/accounts\n";
const std::string kReloadingMemory =
    "The window's page stopped because its web process exceeded the memory limit; reloading "
    "tovrik://localhost/accounts\n";
const std::string kBlankCrashed =
    "The window's page stopped again because its web process crashed less than 10 seconds after it was"
    " reloaded; it is not reloaded again, and the window stays blank until it is closed\n";
const std::string kBlankMemory =
    "The window's page stopped again because its web process exceeded the memory limit less than 10 seconds"
    " after it was reloaded; it is not reloaded again, and the window stays blank until it is closed\n";

struct EndCase {
  const char* name;
  std::optional<Clock::duration> since_reload;  // none: the page was never loaded again
  WebProcessEnd how;
  bool reload;
  std::string report;
};

// The boundary sits at exactly 10 s: 9999 ms blocks the reload while 10 s and 10001 ms allow it.
// An end of kind asked_for never reloads and reports nothing, however long after.
const EndCase kEnds[] = {
    {"first_crash", std::nullopt, WebProcessEnd::crashed, true, kReloadingCrashed},
    {"first_over_memory", std::nullopt, WebProcessEnd::exceeded_memory_limit, true, kReloadingMemory},
    {"first_asked_for", std::nullopt, WebProcessEnd::asked_for, false, ""},
    {"crash_at_the_reload", 0s, WebProcessEnd::crashed, false, kBlankCrashed},
    {"crash_just_inside", 9999ms, WebProcessEnd::crashed, false, kBlankCrashed},
    {"crash_at_ten_seconds", 10s, WebProcessEnd::crashed, true, kReloadingCrashed},
    {"crash_just_past", 10001ms, WebProcessEnd::crashed, true, kReloadingCrashed},
    {"over_memory_just_inside", 9999ms, WebProcessEnd::exceeded_memory_limit, false, kBlankMemory},
    {"over_memory_at_ten_seconds", 10s, WebProcessEnd::exceeded_memory_limit, true, kReloadingMemory},
    {"asked_for_just_inside", 1s, WebProcessEnd::asked_for, false, ""},
    {"asked_for_long_after", 1h, WebProcessEnd::asked_for, false, ""},
};

TEST(ReloadRule, AnEndReloadsUnlessItCameLessThanTenSecondsAfterTheReloadOrWasAskedFor) {
  // Any point of the clock: the rule only looks at the span between.
  const Clock::time_point reloaded = Clock::time_point{} + 1234s;
  for (const EndCase& c : kEnds) {
    SCOPED_TRACE(c.name);
    std::optional<Clock::time_point> reloaded_at;
    // With no earlier reload the end time is set five minutes on anyway; the expected results show
    // it does not count while reloaded_at is empty.
    Clock::time_point ended = reloaded + 5min;
    if (c.since_reload) {
      reloaded_at = reloaded;
      ended = reloaded + *c.since_reload;
    }
    const AfterWebProcessEnd after = after_web_process_end(reloaded_at, ended, c.how, kAccounts);
    EXPECT_EQ(after.reload, c.reload);
    EXPECT_EQ(after.report, c.report);
  }
}

}  // namespace
}  // namespace tovrik::platform
