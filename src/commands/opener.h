#pragma once
// Opens an address with the system's default handler by trying launcher
// programs in order.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/launch.h"
#include "platform/result.h"

namespace tovrik::commands {

// The system whose launchers the list is made for.
enum class Target { Windows, Linux };

#if defined(_WIN32)
inline constexpr Target kBuildTarget = Target::Windows;
#else
inline constexpr Target kBuildTarget = Target::Linux;
#endif

// CREATE_NO_WINDOW: no console window for the launcher on Windows.
inline constexpr uint32_t kCreateNoWindow = 0x08000000;

// The environment variable that carries the address to PowerShell, so the
// address never appears on its command line.
inline constexpr std::string_view kUrlVariable = "TOVRIK_OPEN_URL";

struct Launcher {
  platform::ProcessSpec process;
  uint32_t creation_flags = kCreateNoWindow;
};

// Whether the host's environment holds a variable of that name.
using EnvLookup = std::function<bool(const std::string& name)>;
bool host_has_variable(const std::string& name);

// Prepends ".\" where a Windows launcher would read the argument as one of
// its options: a leading "-", and for explorer.exe also "/e", "/n",
// "/separate", "/root,..." and "/select,..." in any ASCII letter case.
std::string guard_launcher_argument(std::string_view argument, bool for_explorer);

// Prepends "./" to an argument that starts with "-", so a desktop opener
// takes it for a relative name and not for an option.
std::string guard_desktop_argument(std::string_view argument);

// The launchers to try, in order, for the given system.
// Windows: "winebrowser" (only when WINEPREFIX, WINELOADER or WINEDEBUG is
// set), then "powershell.exe" with the address in kUrlVariable, then
// "explorer.exe". Linux: "xdg-open", then "gio open".
std::vector<Launcher> launcher_list(Target target, std::string_view address, const EnvLookup& has_variable);

// The program and its arguments, each in double quotes, for error texts.
std::string launcher_text(const Launcher& launcher);

// "ExitStatus(ExitStatus(N))".
std::string exit_text(uint32_t code);

// Tries each launcher in turn. The first one that starts and can be waited
// for decides: exit code 0 is success, any other the error "Launcher ...
// failed with ...". When none could, the last launcher's error is returned.
platform::Status try_launchers(const std::vector<Launcher>& launchers);

// The URL opener: the address is handed over unchanged, not validated.
platform::Status open_with_default_handler(std::string_view address);

}  // namespace tovrik::commands
