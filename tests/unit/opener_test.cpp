// The URL opener: which launchers it builds, how it guards and shows their
// arguments, and the try-in-order rule with real programs on PATH.
#include "src/commands/opener.h"

#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "launch_fixture.h"

namespace tovrik::commands {
namespace {

using launch_fixture::ScopedEnv;
using launch_fixture::TempDir;
using Strings = std::vector<std::string>;
using Environment = std::vector<std::pair<std::string, std::string>>;

// An environment holding exactly the given names; records what was asked.
struct FakeEnvironment {
  // present holds the names the fake reports as set; asked records every lookup in call order,
  // duplicates kept, so a test can see where the search stopped.
  std::set<std::string> present;
  Strings asked;
  // The returned lookup captures this, so the FakeEnvironment must outlive every call; in the
  // tests it lives for the whole loop body.
  EnvLookup lookup() {
    return [this](const std::string& name) {
      asked.push_back(name);
      return present.count(name) > 0;
    };
  }
};

Strings programs(const std::vector<Launcher>& list) {
  Strings out;
  for (const auto& l : list) out.push_back(l.process.program);
  return out;
}

TEST(LauncherList, WindowsListFollowsTheWineVariables) {
  struct Case {
    std::set<std::string> present;
    Strings programs;
    Strings asked;
  };
  const Strings wine = {"winebrowser", "powershell.exe", "explorer.exe"};
  const Strings plain = {"powershell.exe", "explorer.exe"};
  // The lookups stop at the first variable found, in the order WINEPREFIX, WINELOADER, WINEDEBUG:
  // with only WINELOADER set two names are asked, with all three set only one; matching is exact
  // and case-sensitive, so "wineprefix" and "WINE" count for nothing.
  const Case cases[] = {
      {{}, plain, {"WINEPREFIX", "WINELOADER", "WINEDEBUG"}},
      {{"WINEPREFIX"}, wine, {"WINEPREFIX"}},
      {{"WINELOADER"}, wine, {"WINEPREFIX", "WINELOADER"}},
      {{"WINEDEBUG"}, wine, {"WINEPREFIX", "WINELOADER", "WINEDEBUG"}},
      {{"WINEPREFIX", "WINELOADER", "WINEDEBUG"}, wine, {"WINEPREFIX"}},
      {{"WINE", "wineprefix", "PATH"}, plain, {"WINEPREFIX", "WINELOADER", "WINEDEBUG"}},
  };
  for (const Case& c : cases) {
    // A fresh fake per case, so asked starts empty each time.
    FakeEnvironment env{c.present, {}};
    auto list = launcher_list(Target::Windows, "https://example.com", env.lookup());
    EXPECT_EQ(programs(list), c.programs) << ::testing::PrintToString(c.present);
    EXPECT_EQ(env.asked, c.asked) << ::testing::PrintToString(c.present);
  }
}

TEST(LauncherList, WindowsLaunchersCarryTheAddressAsDescribed) {
  // winebrowser takes only the hyphen guard; explorer.exe its switches too.
  struct Case {
    std::string address;
    std::string winebrowser;
    std::string explorer;
  };
  // "-x y" starts with a hyphen, so both launchers get ".\" in front; "/select,x" is one of
  // explorer's switches, so only explorer.exe guards it.
  const Case cases[] = {
      {"-x y", ".\\-x y", ".\\-x y"},
      {"/select,x", "/select,x", ".\\/select,x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // WINEDEBUG alone is enough to put winebrowser first in a three-launcher list.
    FakeEnvironment env{{"WINEDEBUG"}, {}};
    auto list = launcher_list(Target::Windows, c.address, env.lookup());
    ASSERT_EQ(programs(list), (Strings{"winebrowser", "powershell.exe", "explorer.exe"}));

    EXPECT_EQ(list[0].process.arguments, Strings{c.winebrowser});
    EXPECT_TRUE(list[0].process.added_environment.empty());

    // The address reaches PowerShell only through its variable, unguarded.
    EXPECT_EQ(list[1].process.arguments,
              (Strings{"-NoProfile", "-NonInteractive", "-Command", "Start-Process -FilePath $env:TOVRIK_OPEN_URL"}));
    EXPECT_EQ(list[1].process.added_environment, (Environment{{"TOVRIK_OPEN_URL", c.address}}));

    EXPECT_EQ(list[2].process.arguments, Strings{c.explorer});
    EXPECT_TRUE(list[2].process.added_environment.empty());

    // All three launchers carry the same creation_flags value, checked as a raw number.
    for (const auto& l : list) EXPECT_EQ(l.creation_flags, 0x08000000u) << l.process.program;
  }
}

// The host's own environment: a Wine variable counts when it is there at
// all, whatever its value, the empty text included.
TEST(LauncherList, HostEnvironmentDecidesOnWinebrowser) {
  struct Case {
    std::optional<std::string> prefix, loader, debug;
    size_t launchers;
  };
  // Each ScopedEnv sets its variable for one iteration or, with nullopt, removes it, so the first
  // case has none of the three and yields only the two plain launchers.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, 2},
      {"", std::nullopt, std::nullopt, 3},
      {std::nullopt, "", std::nullopt, 3},
      {std::nullopt, std::nullopt, "", 3},
      {std::nullopt, std::nullopt, "-all", 3},
      {"/home/u/.wine", "", "", 3},
  };
  for (const Case& c : cases) {
    ScopedEnv prefix("WINEPREFIX", c.prefix), loader("WINELOADER", c.loader), debug("WINEDEBUG", c.debug);
    // host_has_variable consults the real process environment; the cases with "" show that an
    // empty value still counts as present.
    auto list = launcher_list(Target::Windows, "https://example.com", &host_has_variable);
    EXPECT_EQ(list.size(), c.launchers) << ::testing::PrintToString(c.prefix) << ::testing::PrintToString(c.loader)
                                        << ::testing::PrintToString(c.debug);
    // explorer.exe closes the list whether or not winebrowser leads it.
    EXPECT_EQ(list.back().process.program, "explorer.exe");
    if (c.launchers == 3) {
      EXPECT_EQ(list.front().process.program, "winebrowser");
    }
  }
}

TEST(LauncherList, LinuxUsesTheDesktopOpenersWithOptionLikeAddressesGuarded) {
  // WINEPREFIX is present, yet the Linux list never consults the lookup, so asked must stay empty.
  FakeEnvironment env{{"WINEPREFIX"}, {}};
  // The space needs no quoting because the address travels as one element of the argument vector.
  auto list = launcher_list(Target::Linux, "https://example.com/a b", env.lookup());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].process.program, "xdg-open");
  EXPECT_EQ(list[0].process.arguments, Strings{"https://example.com/a b"});
  EXPECT_EQ(list[1].process.program, "gio");
  EXPECT_EQ(list[1].process.arguments, (Strings{"open", "https://example.com/a b"}));
  EXPECT_TRUE(env.asked.empty());

  // On Linux the guard prefix is "./" rather than ".\", turning an option-like address into a
  // relative path.
  auto guarded = launcher_list(Target::Linux, "--help", env.lookup());
  EXPECT_EQ(guarded[0].process.arguments, Strings{"./--help"});
  EXPECT_EQ(guarded[1].process.arguments, (Strings{"open", "./--help"}));
  // Explorer's switches mean nothing here.
  EXPECT_EQ(launcher_list(Target::Linux, "/select,x", env.lookup())[0].process.arguments, Strings{"/select,x"});
}

TEST(GuardLauncherArgument, Table) {
  struct Case {
    std::string argument;
    std::string plain;     // for_explorer false
    std::string explorer;  // for_explorer true
  };
  // A leading '-' gets ".\" in both modes; for explorer a leading '/' is guarded only when,
  // compared case-insensitively over ASCII, it is "/select," or "/root," followed by anything
  // (nothing included), or is exactly "/separate", "/e" or "/n". So "/select", "/e,", "/ex" and
  // "/separate " pass unchanged, as does anything starting with a space or a backslash, and ""
  // stays "".
  const Case cases[] = {
      {"https://example.com", "https://example.com", "https://example.com"},
      {"", "", ""},
      {"-", ".\\-", ".\\-"},
      {"-NoProfile", ".\\-NoProfile", ".\\-NoProfile"},
      {"--help", ".\\--help", ".\\--help"},
      {" -x", " -x", " -x"},
      {"/select,C:\\x", "/select,C:\\x", ".\\/select,C:\\x"},
      {"/SELECT,x", "/SELECT,x", ".\\/SELECT,x"},
      {"/Root,C:\\", "/Root,C:\\", ".\\/Root,C:\\"},
      {"/root,", "/root,", ".\\/root,"},
      {"/separate", "/separate", ".\\/separate"},
      {"/SePaRaTe", "/SePaRaTe", ".\\/SePaRaTe"},
      {"/e", "/e", ".\\/e"},
      {"/E", "/E", ".\\/E"},
      {"/n", "/n", ".\\/n"},
      {"/N", "/N", ".\\/N"},
      {"/select", "/select", "/select"},
      {"/select x", "/select x", "/select x"},
      {"/selectx,", "/selectx,", "/selectx,"},
      {"/root", "/root", "/root"},
      {"/e,", "/e,", "/e,"},
      {"/ex", "/ex", "/ex"},
      {"/nx", "/nx", "/nx"},
      {"/separate ", "/separate ", "/separate "},
      {" /e", " /e", " /e"},
      {"\\e", "\\e", "\\e"},
      {"/\xC4\xB0", "/\xC4\xB0", "/\xC4\xB0"},  // only ASCII letters fold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(guard_launcher_argument(c.argument, false), c.plain) << c.argument;
    EXPECT_EQ(guard_launcher_argument(c.argument, true), c.explorer) << c.argument;
  }
}

// Builds a launcher with no added environment; the rest of Launcher takes its default member
// values.
Launcher launcher(std::string program, Strings arguments) {
  return Launcher{platform::ProcessSpec{std::move(program), std::move(arguments), {}}};
}

TEST(LauncherText, QuotesAndEscapes) {
  struct Case {
    std::string argument;
    std::string shown;
  };
  const Case cases[] = {
      {"https://example.com/?q=1&r=2", R"("https://example.com/?q=1&r=2")"},
      {"", R"("")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir\\", R"("C:\\dir\\")"},
      {"it's", R"("it's")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"a\tb\nc\rd", R"("a\tb\nc\rd")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"\xC2\x85", R"("\u{85}")"},            // next line, a control
      {"a\xC2\xA0" "b", R"("a\u{a0}b")"},     // no-break space
      {"\xE2\x80\x8B", R"("\u{200b}")"},      // zero-width space, a format character
      {"\xE2\x80\xA8", R"("\u{2028}")"},      // line separator
      {"\xEE\x80\x80", R"("\u{e000}")"},      // private use
      {"e\xCC\x81", R"("e\u{301}")"},         // combining acute accent
      {"\xE2\x83\x9D", R"("\u{20dd}")"},      // enclosing circle
      // Spacing marks that extend the character before them.
      {"\xE0\xA6\x95\xE0\xA6\xBE", "\"\xE0\xA6\x95\\u{9be}\""},  // Bengali vowel sign aa
      {"\xE3\x80\xAE", R"("\u{302e}")"},                      // Hangul single dot tone mark
      {"\xF0\x9D\x85\xA5", R"("\u{1d165}")"},                  // musical symbol combining stem
      {"\xEF\xBE\x9E", R"("\u{ff9e}")"},                      // halfwidth voiced sound mark
      {"\xE0\xA4\x95\xE0\xA4\x83", "\"\xE0\xA4\x95\xE0\xA4\x83\""},  // visarga: a spacing mark that does not extend
      {"\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80", "\"\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80\""},
      {"\xFF" "a", R"("\xffa")"},              // not UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launcher_text(launcher("prog", {c.argument})), "\"prog\" " + c.shown) << c.shown;
  }
  EXPECT_EQ(launcher_text(launcher("powershell.exe", {"-NoProfile", "-NonInteractive", "-Command",
                                                      "Start-Process -FilePath $env:TOVRIK_OPEN_URL"})),
            R"("powershell.exe" "-NoProfile" "-NonInteractive" "-Command" )"
            R"("Start-Process -FilePath $env:TOVRIK_OPEN_URL")");
  // With no arguments only the quoted program is shown, with no trailing space.
  EXPECT_EQ(launcher_text(launcher("gio", {})), R"("gio")");
}

TEST(ExitText, NestsTheCodeTwice) {
  EXPECT_EQ(exit_text(1), "ExitStatus(ExitStatus(1))");
  EXPECT_EQ(exit_text(0), "ExitStatus(ExitStatus(0))");
  // The full unsigned 32-bit range prints as a plain decimal, with no sign.
  EXPECT_EQ(exit_text(4294967295u), "ExitStatus(ExitStatus(4294967295))");
}

// Real launchers: shell scripts in a folder that is the whole PATH. Each
// one appends its name to "ran", so the order of attempts can be read back.
class OpenerTest : public ::testing::Test {
 protected:
  // Each run appends its name to the shared "ran" file, so attempts accumulate in order,
  // overwrites NAME.args with one argument per line, and writes TOVRIK_OPEN_URL to NAME.env
  // without a newline, leaving it empty when unset; basename is given by full path because PATH
  // names only the test folder.
  void launcher_script(const std::string& name, int exit_code) {
    dir.script(name, "printf '%s\\n' \"$(/usr/bin/basename \"$0\")\" >> \"" + dir.file("ran") + "\"\n" +
                         "printf '%s\\n' \"$@\" > \"" + dir.file(name + ".args") + "\"\n" +
                         "printf '%s' \"$TOVRIK_OPEN_URL\" > \"" + dir.file(name + ".env") + "\"\n" +
                         "exit " + std::to_string(exit_code));
  }
  // No "ran" file means nothing ran, read as the empty text.
  std::string ran() { return dir.read("ran").value_or(""); }

  TempDir dir;
  ScopedEnv path{"PATH", dir.path().string()};
};

TEST_F(OpenerTest, FirstLauncherThatStartsDecides) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> scripts;  // exit code -1: not executable
    std::string ran;
    std::string error;  // empty: success
  };
  // A launcher that starts decides the result whether it exits 0 or not; only a start error passes
  // the turn, and when none start, the last start error is returned. With only a non-executable
  // "one", the missing "two" makes ENOENT last; with "one" missing and "two" not executable,
  // EACCES is last.
  const Case cases[] = {
      {"first succeeds, rest untried", {{"one", 0}, {"two", 0}}, "one\n", ""},
      {"first fails with its code, rest untried", {{"one", 3}, {"two", 0}}, "one\n",
       R"(Launcher "one" "addr" failed with ExitStatus(ExitStatus(3)))"},
      {"missing first passes the turn", {{"two", 0}}, "two\n", ""},
      {"missing first, failing second", {{"two", 1}}, "two\n",
       R"(Launcher "two" "addr" failed with ExitStatus(ExitStatus(1)))"},
      {"none can start: the last error counts", {{"one", -1}}, "", "No such file or directory (os error 2)"},
      {"the newer error replaces the older", {{"two", -1}}, "", "Permission denied (os error 13)"},
  };
  for (const Case& c : cases) {
    // Clears the previous case's scripts and log; removing a file that does not exist just returns
    // false.
    for (const char* name : {"one", "two", "ran"}) std::filesystem::remove(dir.file(name));
    for (const auto& [name, code] : c.scripts) {
      if (code < 0) {
        dir.script(name, "exit 0", /*executable=*/false);
      } else {
        launcher_script(name, code);
      }
    }
    // A failure text is "Launcher ", then launcher_text of the launcher, then " failed with ",
    // then exit_text of its code.
    auto status = try_launchers({launcher("one", {"addr"}), launcher("two", {"addr"})});
    EXPECT_EQ(ran(), c.ran) << c.what;
    if (c.error.empty()) {
      EXPECT_TRUE(status) << c.what << ": " << status.error().text;
    } else {
      ASSERT_FALSE(status) << c.what;
      EXPECT_EQ(status.error().text, c.error) << c.what;
    }
  }
}

TEST_F(OpenerTest, WindowsListRunsAsData) {
  FakeEnvironment env{{"WINEDEBUG"}, {}};
  // The leading hyphen exercises the guard, and the embedded quotes show PowerShell receives the
  // address raw through its variable.
  const std::string address = "-https://example.com/?a=\"b\"";

  // winebrowser cannot start; PowerShell fails: explorer is not tried.
  launcher_script("powershell.exe", 1);
  launcher_script("explorer.exe", 0);
  // With WINEDEBUG present winebrowser leads the list, but no script by that name exists, so it
  // cannot start and the turn passes to PowerShell.
  auto status = try_launchers(launcher_list(Target::Windows, address, env.lookup()));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text,
            R"(Launcher "powershell.exe" "-NoProfile" "-NonInteractive" "-Command" )"
            R"("Start-Process -FilePath $env:TOVRIK_OPEN_URL" failed with ExitStatus(ExitStatus(1)))");
  EXPECT_EQ(ran(), "powershell.exe\n");
  // The script wrote the value with no newline, so the file holds exactly the address.
  EXPECT_EQ(dir.read("powershell.exe.env"), address);

  // PowerShell cannot start: explorer gets the guarded address and decides.
  std::filesystem::remove(dir.file("powershell.exe"));
  std::filesystem::remove(dir.file("ran"));
  // A winebrowser script now exists, but the cleared environment drops winebrowser from the list,
  // so it is never tried.
  launcher_script("winebrowser", 0);
  env.present.clear();
  EXPECT_TRUE(try_launchers(launcher_list(Target::Windows, address, env.lookup())));
  EXPECT_EQ(ran(), "explorer.exe\n");
  EXPECT_EQ(dir.read("explorer.exe.args"), ".\\" + address + "\n");
  // explorer.exe adds no TOVRIK_OPEN_URL, so its script wrote an empty file.
  EXPECT_EQ(dir.read("explorer.exe.env"), "");
}

TEST_F(OpenerTest, OpensWithTheDesktopOpeners) {
  // kBuildTarget picks which list open_with_default_handler builds.
  if (kBuildTarget != Target::Linux) GTEST_SKIP() << "desktop openers are the Linux build's";
  // Only gio is there: it gets "open" and the address, guarded.
  launcher_script("gio", 0);
  // xdg-open has no script yet, so it cannot start and gio decides; "-rf" reaches it as "./-rf".
  EXPECT_TRUE(open_with_default_handler("-rf"));
  EXPECT_EQ(ran(), "gio\n");
  EXPECT_EQ(dir.read("gio.args"), "open\n./-rf\n");

  std::filesystem::remove(dir.file("ran"));
  // Now xdg-open exists and exits 4; gio's script is still there but is not tried, because
  // xdg-open started.
  launcher_script("xdg-open", 4);
  auto status = open_with_default_handler("https://example.com");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text, R"(Launcher "xdg-open" "https://example.com" failed with ExitStatus(ExitStatus(4)))");
  EXPECT_EQ(ran(), "xdg-open\n");
}

TEST_F(OpenerTest, NoOpenerAtAll) {
  // PATH's folder holds no scripts here, so every launcher fails to start and the last ENOENT is
  // reported.
  auto status = open_with_default_handler("https://example.com");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tovrik::commands
