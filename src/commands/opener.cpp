/*
 * Builds the launcher programs that can open an address on the target system and runs them in
 * order until one can be started and waited for. A nonzero exit from that launcher becomes an
 * error text. Arguments that a launcher would read as an option get a "./" or ".\" prefix. On
 * Windows the address also reaches PowerShell through an environment variable. For error texts,
 * each program and argument is quoted with escapes, so that control, invisible and combining
 * characters, invalid UTF-8 and embedded quotes show as escape sequences.
 */
#include "src/commands/opener.h"

#include <glib.h>
#include <unicode/uchar.h>

#include <cstdio>
#include <cstdlib>

namespace tovrik::commands {
namespace {

// Only ASCII letters change; bytes from 0x80 up stay as they are, so matching ignores case for
// ASCII only.
std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = g_ascii_tolower(c);
  return out;
}

// "/e" must match whole ("/ex" does not), while "/ROOT,C:\x" matches by its prefix.
bool is_explorer_switch(std::string_view argument) {
  std::string lower = ascii_lowercase(argument);
  return lower == "/e" || lower == "/n" || lower == "/separate" || lower.starts_with("/root,") ||
         lower.starts_with("/select,");
}

// Not printable: controls, format characters, separators other than the
// plain space, private use, surrogates and unassigned code points.
bool is_printable(gunichar c) {
  // Checked first, since the space falls under SPACE_SEPARATOR and would otherwise be escaped.
  if (c == ' ') return true;
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
    case G_UNICODE_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

// Characters that join the one before them into a single visible glyph
// (Unicode's Grapheme_Extend, spacing marks among them); written out so that
// an escaped quote or a quote mark can't be hidden.
bool extends_previous(gunichar c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND); }

void append_hex_escape(std::string& out, gunichar c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
  out += buffer;
}

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // Written as \0 before decoding, one byte at a time.
    if (*p == '\0') {  // GLib's decoder treats NUL as malformed
      out += "\\0";
      ++p;
      continue;
    }
    gunichar c = g_utf8_get_char_validated(p, end - p);
    // -1 and -2 are the decoder's invalid and incomplete results. One byte is escaped and decoding
    // restarts at the next, so the bytes C3 28 give \xc3 followed by "(".
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      // Not UTF-8: show the byte itself.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned char>(*p));
      out += buffer;
      ++p;
      continue;
    }
    const char* next = g_utf8_next_char(p);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (!is_printable(c) || extends_previous(c)) {
          append_hex_escape(out, c);
        } else {
          // Printable characters keep their original UTF-8 bytes.
          out.append(p, next);
        }
    }
    p = next;
  }
  out += '"';
}

Launcher make(std::string program, std::vector<std::string> arguments,
              std::vector<std::pair<std::string, std::string>> environment = {}) {
  // Every launcher gets the no-window flag.
  return Launcher{platform::ProcessSpec{std::move(program), std::move(arguments), std::move(environment)},
                  kCreateNoWindow};
}

}  // namespace

bool host_has_variable(const std::string& name) { return std::getenv(name.c_str()) != nullptr; }

std::string guard_launcher_argument(std::string_view argument, bool for_explorer) {
  // "-x" becomes ".\-x"; for explorer.exe "/select,a" also becomes ".\/select,a", while "a/e" is
  // left unchanged.
  bool guard = argument.starts_with('-') || (for_explorer && is_explorer_switch(argument));
  return guard ? ".\\" + std::string(argument) : std::string(argument);
}

std::string guard_desktop_argument(std::string_view argument) {
  return argument.starts_with('-') ? "./" + std::string(argument) : std::string(argument);
}

std::vector<Launcher> launcher_list(Target target, std::string_view address, const EnvLookup& has_variable) {
  std::vector<Launcher> list;
  if (target == Target::Linux) {
    std::string guarded = guard_desktop_argument(address);
    list.push_back(make("xdg-open", {guarded}));
    list.push_back(make("gio", {"open", guarded}));
    return list;
  }
  // Any one of the three variables puts winebrowser first, once; the break keeps it from being
  // added twice.
  for (const char* name : {"WINEPREFIX", "WINELOADER", "WINEDEBUG"}) {
    if (has_variable(name)) {
      list.push_back(make("winebrowser", {guard_launcher_argument(address, false)}));
      break;
    }
  }
  std::string variable(kUrlVariable);
  // The -Command text is the same for every address; the address itself travels only in the
  // launcher's environment.
  list.push_back(make("powershell.exe",
                      {"-NoProfile", "-NonInteractive", "-Command", "Start-Process -FilePath $env:" + variable},
                      {{variable, std::string(address)}}));
  list.push_back(make("explorer.exe", {guard_launcher_argument(address, true)}));
  return list;
}

std::string launcher_text(const Launcher& launcher) {
  std::string out;
  append_quoted(out, launcher.process.program);
  for (const auto& argument : launcher.process.arguments) {
    out += ' ';
    append_quoted(out, argument);
  }
  return out;
}

// Exit code 1 gives "ExitStatus(ExitStatus(1))".
std::string exit_text(uint32_t code) { return "ExitStatus(ExitStatus(" + std::to_string(code) + "))"; }

platform::Status try_launchers(const std::vector<Launcher>& launchers) {
  // Returned as it is when the list is empty.
  platform::Error last{"no launcher to open the address with"};
  for (const auto& launcher : launchers) {
    auto exit = platform::run_to_exit(launcher.process);
    // A launcher that could not be started or waited for is skipped, and its error is kept.
    if (!exit) {
      last = exit.error();
      continue;
    }
    if (exit.value() == 0) return platform::success();
    // A nonzero exit ends the search; later launchers are not tried.
    return platform::Error{"Launcher " + launcher_text(launcher) + " failed with " + exit_text(exit.value())};
  }
  return last;
}

platform::Status open_with_default_handler(std::string_view address) {
  // Only _WIN32 builds get the Windows list; all other builds use the Linux one.
  return try_launchers(launcher_list(kBuildTarget, address, &host_has_variable));
}

}  // namespace tovrik::commands
