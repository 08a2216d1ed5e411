// The invoke handler and the three host commands, answered through a
// recording reply sink: what is answered, and on which thread and when.
#include "src/commands/commands.h"

#include <chrono>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "launch_fixture.h"
#include "platform/dispatch.h"
#include "src/commands/opener.h"

namespace tovrik::commands {
namespace {

using platform::Bytes;
using platform::Invoke;
using platform::InvokeBody;
using platform::Arguments;
using platform::Json;
using namespace std::chrono_literals;

// One reply as the sink saw it. ok tells resolve from reject, and only the matching one of value
// and error is filled. thread records where the answer was given, so tests can tell an inline
// answer from one given by a task.
struct Answer {
  bool ok = false;
  Json value;
  std::string error;
  std::thread::id thread;
};

// What the sink heard; shared because the reply owns the sink and drops it
// once it has answered.
struct Recording {
  std::mutex mutex;
  std::condition_variable heard;
  std::vector<Answer> answers;

  // Blocks until at least one answer is recorded or the timeout passes, then returns a copy of the
  // first answer; nullopt means nothing arrived in time. The predicate is checked before waiting,
  // so 0 ms only looks at what has already arrived.
  std::optional<Answer> wait(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(mutex);
    if (!heard.wait_for(lock, timeout, [&] { return !answers.empty(); })) return std::nullopt;
    return answers.front();
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return answers.size();
  }
};

class RecordingSink final : public platform::ReplySink {
 public:
  explicit RecordingSink(std::shared_ptr<Recording> r) : r_(std::move(r)) {}
  void resolve(Json value) override { add({true, std::move(value), {}, std::this_thread::get_id()}); }
  void reject(std::string error) override { add({false, {}, std::move(error), std::this_thread::get_id()}); }

 private:
  // Appends under the shared mutex and wakes every waiter, so a test blocked in Recording::wait
  // sees the answer as soon as it is added.
  void add(Answer a) {
    std::lock_guard lock(r_->mutex);
    r_->answers.push_back(std::move(a));
    r_->heard.notify_all();
  }
  std::shared_ptr<Recording> r_;
};

// Constructing a Call is the dispatch itself. recording must stay declared before invoke: members
// are built in declaration order, and the reply's sink is handed the recording while invoke is
// built.
struct Call {
  std::shared_ptr<Recording> recording = std::make_shared<Recording>();
  Invoke invoke;
  bool handled = false;
  size_t answers_when_returned = 0;

  Call(std::string command, InvokeBody body)
      : invoke{std::move(command), std::move(body),
               platform::Reply(std::make_unique<RecordingSink>(recording))} {
    handled = command_handler(invoke);
    // Sampled right after the handler returns: 1 means the call was answered inline, 0 that the
    // answer was left for later, as open_browser does.
    answers_when_returned = recording->count();
  }
};

// Answered once, on this thread, before the handler returned.
Answer answered_at_once(const Call& call) {
  EXPECT_TRUE(call.handled);
  EXPECT_EQ(call.answers_when_returned, 1u);
  EXPECT_EQ(call.recording->answers.size(), 1u);
  if (call.recording->answers.empty()) return {};
  const Answer& a = call.recording->answers.front();
  // The answer must carry the test thread's own id, meaning the handler answered before it
  // returned.
  EXPECT_EQ(a.thread, std::this_thread::get_id());
  return a;
}

TEST(CommandHandler, OnlyTheExactNamesAreHostCommands) {
  // These names differ from a host command by case, surrounding whitespace, separator or length,
  // or they are empty or carry a plugin prefix; none of them may be taken.
  for (std::string name : {"Greet", "GREET", " greet", "greet ", "greet\n", "get-system-info", "getsysteminfo",
                           "get_systeminfo", "Get_System_Info", "openbrowser", "open-browser", "open_browser ",
                           "", "greeting", "gree", "plugin:greet"}) {
    Call call(name, Arguments{{"name", "x"}, {"url", "x"}});
    EXPECT_FALSE(call.handled) << '"' << name << '"';
    // An unhandled call must leave its reply unanswered so it can be passed on, and the sink hears
    // nothing.
    EXPECT_TRUE(call.invoke.reply.pending()) << "left for the shell: " << name;
    EXPECT_EQ(call.recording->count(), 0u) << name;
  }
  // A six-byte name, greet followed by a NUL, shows that the comparison uses the whole length
  // rather than stopping at the NUL.
  Call with_nul(std::string("greet\0", 6), Arguments{{"name", "x"}});
  EXPECT_FALSE(with_nul.handled);
}

TEST(Greet, AnswersTheGreetingWithTheNameUnchanged) {
  struct Case {
    Arguments args;
    std::string greeting;
  };
  // The name is inserted verbatim between the fixed greeting parts: empty and padded names are not
  // trimmed, markup is not escaped, and extra keys, even nested ones, are ignored.
  const Case cases[] = {
      {Arguments{{"name", "Tovrik User"}}, "Hello, Tovrik User! Welcome to Tovrik Desktop."},
      {Arguments{{"name", ""}}, "Hello, ! Welcome to Tovrik Desktop."},
      {Arguments{{"name", "  x  "}}, "Hello,   x  ! Welcome to Tovrik Desktop."},
      {Arguments{{"name", "<b>\"ü\"</b>"}}, "Hello, <b>\"ü\"</b>! Welcome to Tovrik Desktop."},
      {Arguments{{"name", "A"}, {"url", 5}, {"nested", {{"deep", {1, {{"x", nullptr}}}}}}},
       "Hello, A! Welcome to Tovrik Desktop."},
  };
  for (const Case& c : cases) {
    Call call("greet", c.args);
    Answer a = answered_at_once(call);
    EXPECT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, Json(c.greeting));
  }
}

TEST(Greet, ArgumentErrorsAreAnsweredAtOnce) {
  const std::string prefix = "invalid args `name` for command `greet`: ";
  struct Case {
    InvokeBody body;
    std::string detail;
  };
  // Every problem is answered inline as a rejection made of the fixed prefix plus a detail: a
  // missing key (a null body and a key spelled Name count as missing), a bytes payload, or a name
  // of any non-string JSON type.
  const Case cases[] = {
      {Arguments::object(), "command greet missing required key name"},
      {Arguments(nullptr), "command greet missing required key name"},
      {Arguments{{"Name", "x"}}, "command greet missing required key name"},
      {Bytes{1, 2, 3}, "command greet expected a value for key name but the IPC call used a bytes payload"},
      {Arguments{{"name", 5}}, "invalid type: integer `5`, expected a borrowed string"},
      {Arguments{{"name", nullptr}}, "invalid type: null, expected a borrowed string"},
      {Arguments{{"name", true}}, "invalid type: boolean `true`, expected a borrowed string"},
      {Arguments{{"name", 2.5}}, "invalid type: floating point `2.5`, expected a borrowed string"},
      {Arguments{{"name", {"a"}}}, "invalid type: sequence, expected a borrowed string"},
      {Arguments{{"name", {{"first", "a"}}}}, "invalid type: map, expected a borrowed string"},
  };
  for (const Case& c : cases) {
    Call call("greet", c.body);
    Answer a = answered_at_once(call);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, prefix + c.detail);
  }
}

TEST(Greet, HugeAndMalformedNamesAreAnswered) {
  // A name of 1 << 20 = 1,048,576 bytes is echoed back whole inside the greeting.
  std::string huge(1 << 20, 'n');
  Call big("greet", Arguments{{"name", huge}});
  Answer a = answered_at_once(big);
  EXPECT_EQ(a.value.get<std::string>(), "Hello, " + huge + "! Welcome to Tovrik Desktop.");

  // Not UTF-8: answered, and the shell can still encode the answer.
  Call bad("greet", Arguments{{"name", std::string("\xff\xfe", 2)}});
  Answer b = answered_at_once(bad);
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.value.get<std::string>(), "Hello, \xff\xfe! Welcome to Tovrik Desktop.");
  EXPECT_NO_THROW((void)platform::encode_answer(b.value));
}

TEST(SystemInfo, CompactWithMembersInOrder) {
  // The version is fixed. os and arch depend on the build platform, so their exact text is checked
  // only on Linux x86_64.
  SystemInfo info = get_system_info();
  EXPECT_EQ(info.version, "0.0.2");
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(to_json_text(info), R"({"os":"linux","arch":"x86_64","version":"0.0.2"})");
#endif
  // A hand-built record pins the member order os, arch, version and the compact form without
  // spaces on every platform.
  EXPECT_EQ(to_json_text({"windows", "x86_64", "0.0.2"}), R"({"os":"windows","arch":"x86_64","version":"0.0.2"})");
}

TEST(SystemInfo, SameAnswerWhateverTheArguments) {
  const Json expected = Json::parse(to_json_text(get_system_info()));
  // Empty, null, unrelated, array and bytes bodies all get the same answer as the one built by
  // get_system_info.
  for (const InvokeBody& body : {InvokeBody(Arguments::object()), InvokeBody(Arguments(nullptr)), InvokeBody(Arguments{{"os", 1}}),
                                 InvokeBody(Arguments::array({1, 2})), InvokeBody(Bytes{0xff, 0x00})}) {
    Call call("get_system_info", body);
    Answer a = answered_at_once(call);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.value, expected);
  }
}

// open_browser with real openers on PATH (a folder the test writes).
class OpenBrowserTest : public ::testing::Test {
 protected:
  // The stub openers are shell scripts found through PATH, so the fixture skips itself unless the
  // build target is Linux.
  void SetUp() override {
    if (kBuildTarget != Target::Linux) GTEST_SKIP() << "the stubs stand in for the Linux openers";
  }
  launch_fixture::TempDir dir;
  // Declared after dir, so the folder already exists when PATH is set to it. With only that folder
  // on PATH, any opener the command starts is a script the test wrote there.
  launch_fixture::ScopedEnv path{"PATH", dir.path().string()};
};

// Answered later, from a pool worker, never on the calling thread.
Answer answered_from_task(const Call& call) {
  EXPECT_TRUE(call.handled);
  // Before the handler returns, the reply has been moved into the task, so the Call's own reply no
  // longer reports pending.
  EXPECT_FALSE(call.invoke.reply.pending()) << "the task owns the call";
  auto a = call.recording->wait();
  if (!a) {
    ADD_FAILURE() << "no answer";
    return {};
  }
  EXPECT_NE(a->thread, std::this_thread::get_id());
  return *a;
}

TEST_F(OpenBrowserTest, ArgumentErrorsComeFromTheTask) {
  const std::string prefix = "invalid args `url` for command `open_browser`: ";
  struct Case {
    InvokeBody body;
    std::string detail;
  };
  // Even argument errors are answered by the task rather than inline. The type detail here reads
  // expected a string, not greet's borrowed string.
  const Case cases[] = {
      {Arguments::object(), "command open_browser missing required key url"},
      {Arguments{{"url", nullptr}}, "invalid type: null, expected a string"},
      {Arguments{{"url", 5}}, "invalid type: integer `5`, expected a string"},
      {Bytes{}, "command open_browser expected a value for key url but the IPC call used a bytes payload"},
  };
  for (const Case& c : cases) {
    Call call("open_browser", c.body);
    Answer a = answered_from_task(call);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, prefix + c.detail);
  }
}

TEST_F(OpenBrowserTest, AnswersNullOnSuccessAndTheLauncherErrorOtherwise) {
  // The stub writes its first argument to a file beside itself ($0 is the script's path), so the
  // test can read what the opener got; an empty address arrives as an empty argument.
  dir.script("xdg-open", "printf '%s' \"$1\" > \"$0.arg\"; exit 0");
  Call ok("open_browser", Arguments{{"url", ""}});
  Answer a = answered_from_task(ok);
  EXPECT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, Json(nullptr));
  EXPECT_EQ(dir.read("xdg-open.arg"), "");

  // Rewriting the stub to exit with status 2 makes the launch fail. The rejection text names the
  // opener, the quoted address and the exit status.
  dir.script("xdg-open", "exit 2");
  Call failed("open_browser", Arguments{{"url", "not an address"}});
  Answer b = answered_from_task(failed);
  EXPECT_FALSE(b.ok);
  EXPECT_EQ(b.error, R"(Launcher "xdg-open" "not an address" failed with ExitStatus(ExitStatus(2)))");
}

TEST_F(OpenBrowserTest, ASlowOpenerHoldsNeitherTheHandlerNorOtherCalls) {
  // The opener waits until the test lets it go.
  std::string gate = dir.file("gate");
  // Both calls run this stub, which polls every 10 ms until the gate file exists, so neither call
  // can be answered before the test creates it.
  dir.script("xdg-open", "while [ ! -e '" + gate + "' ]; do /bin/sleep 0.01; done; exit 0");
  Call slow("open_browser", Arguments{{"url", "https://example.com"}});
  Call other("open_browser", Arguments{{"url", "https://example.org"}});
  EXPECT_EQ(slow.answers_when_returned, 0u);

  Call greeting("greet", Arguments{{"name", "meanwhile"}});
  EXPECT_TRUE(answered_at_once(greeting).ok);
  // While the opener is held, greet is still answered inline, and neither open_browser call has an
  // answer: the first is waited on for 100 ms, the second is only checked.
  EXPECT_FALSE(slow.recording->wait(100ms));
  EXPECT_FALSE(other.recording->wait(0ms));

  std::ofstream(gate) << "";
  EXPECT_TRUE(answered_from_task(slow).ok);
  EXPECT_TRUE(answered_from_task(other).ok);
}

TEST_F(OpenBrowserTest, OptionLikeAddressNeverReachesTheOpenerAsAnOption) {
  dir.script("xdg-open", "printf '%s\\n' \"$@\" > \"$0.args\"; exit 0");
  Call call("open_browser", Arguments{{"url", "--version"}});
  EXPECT_TRUE(answered_from_task(call).ok);
  // The stub prints one argument per line. The opener receives ./--version, so an address that
  // starts with a dash reaches it as a relative path, not as a flag.
  EXPECT_EQ(dir.read("xdg-open.args"), "./--version\n");
}

TEST_F(OpenBrowserTest, AddressWithNulIsRefusedNotCut) {
  dir.script("xdg-open", "touch \"$0.ran\"; exit 0");
  dir.script("gio", "touch \"$0.ran\"; exit 0");
  // 20 bytes with the NUL at index 17. The whole address is rejected with the system's
  // invalid-argument error instead of being cut at the NUL, and neither stub leaves its marker
  // file.
  Call call("open_browser", Arguments{{"url", std::string("https://a.example\0-x", 20)}});
  Answer a = answered_from_task(call);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, "Invalid argument (os error 22)");
  EXPECT_FALSE(dir.read("xdg-open.ran"));
  EXPECT_FALSE(dir.read("gio.ran"));
}

}  // namespace
}  // namespace tovrik::commands
