/*
 * Turns a JSON object into WindowSettings through one overloaded read per value type; each checks
 * the JSON type, writes the value and returns a problem text, or none on success. A table built
 * once links each member's name to its reader. window_settings_from_json looks up each key in that
 * table, skips keys that match nothing and stops at the first value that fails.
 */
#include "platform/window_settings.h"

#include <cctype>
#include <functional>
#include <string_view>

namespace tovrik::platform {
namespace {

using Json = nlohmann::json;
using Problem = std::optional<std::string>;  // what is wrong with a value, if anything

// Only ASCII letters change; the cast to unsigned char keeps bytes above 127 from reaching tolower
// as negative values.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

Problem read(const Json& j, bool& out) {
  if (!j.is_boolean()) return "expected a boolean";
  out = j.get<bool>();
  return std::nullopt;
}

// Integers pass too and are read as doubles, so 800 and 800.0 both give 800.0.
Problem read(const Json& j, double& out) {
  if (!j.is_number()) return "expected a number";
  out = j.get<double>();
  return std::nullopt;
}

Problem read(const Json& j, std::string& out) {
  if (!j.is_string()) return "expected a string";
  out = j.get<std::string>();
  return std::nullopt;
}

// Only non-negative JSON integers pass, since nlohmann stores those as unsigned: -1 and 12.0 are
// refused, and 256 fails the range test.
Problem read(const Json& j, uint8_t& out) {
  if (!j.is_number_unsigned() || j.get<uint64_t>() > 255) return "expected an integer from 0 to 255";
  out = static_cast<uint8_t>(j.get<uint64_t>());
  return std::nullopt;
}

Problem read(const Json& j, WindowUrl& out) {
  if (!j.is_string()) return "expected a string";
  auto text = j.get<std::string>();
  auto colon = text.find(':');
  bool has_scheme = colon != std::string::npos && colon > 0 &&
                    std::isalpha(static_cast<unsigned char>(text[0])) &&
                    text.find_first_of("/?#") > colon;
  if (!has_scheme) {
    out = {WindowUrl::Kind::App, text};
  } else {
    auto scheme = ascii_lower(std::string_view(text).substr(0, colon));
    out = {scheme == "http" || scheme == "https" ? WindowUrl::Kind::External
                                                 : WindowUrl::Kind::CustomProtocol,
           text};
  }
  return std::nullopt;
}

// true or false stands as it is; an object needs width and height, both numbers, and any other
// keys in it are ignored.
Problem read(const Json& j, PreventOverflow& out) {
  if (j.is_boolean()) {
    out = j.get<bool>();
    return std::nullopt;
  }
  if (!j.is_object() || !j.contains("width") || !j.contains("height")) {
    return "expected a boolean or an object with width and height";
  }
  OverflowMargin m;
  if (auto p = read(j["width"], m.width)) return p;
  if (auto p = read(j["height"], m.height)) return p;
  out = m;
  return std::nullopt;
}

// Any string other than "dark", in any letter case, gives Light; only a non-string is refused. The
// title-bar style below falls back to Visible the same way.
Problem read(const Json& j, Theme& out) {
  if (!j.is_string()) return "expected a string";
  out = ascii_lower(j.get<std::string>()) == "dark" ? Theme::Dark : Theme::Light;
  return std::nullopt;
}

Problem read(const Json& j, TitleBarStyle& out) {
  if (!j.is_string()) return "expected a string";
  auto s = ascii_lower(j.get<std::string>());
  out = s == "transparent" ? TitleBarStyle::Transparent
        : s == "overlay"   ? TitleBarStyle::Overlay
                           : TitleBarStyle::Visible;
  return std::nullopt;
}

// Matched exactly and case-sensitively; comparing JSON with a string literal is false for any
// non-string, which then gets the error.
Problem read(const Json& j, BackgroundThrottling& out) {
  if (j == "disabled") out = BackgroundThrottling::Disabled;
  else if (j == "suspend") out = BackgroundThrottling::Suspend;
  else if (j == "throttle") out = BackgroundThrottling::Throttle;
  else return R"(expected "disabled", "suspend" or "throttle")";
  return std::nullopt;
}

Problem read(const Json& j, ScrollBarStyle& out) {
  if (j == "default") out = ScrollBarStyle::Default;
  else if (j == "fluentOverlay") out = ScrollBarStyle::FluentOverlay;
  else return R"(expected "default" or "fluentOverlay")";
  return std::nullopt;
}

Problem read(const Json& j, LogicalPosition& out) {
  if (!j.is_object() || !j.contains("x") || !j.contains("y")) return "expected an object with x and y";
  if (auto p = read(j["x"], out.x)) return p;
  return read(j["y"], out.y);
}

// In the array form each element is read as a byte, and alpha stays 255 when only three are given.
// In the string form each channel is two hex digits, so "#ff8000" gives 255, 128, 0 and alpha 255,
// and a three-digit "#f80" is refused.
Problem read(const Json& j, Color& out) {
  // [r, g, b], [r, g, b, a] or "#rrggbb" / "#rrggbbaa"
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    uint8_t* parts[] = {&out.red, &out.green, &out.blue, &out.alpha};
    out.alpha = 255;
    for (size_t i = 0; i < j.size(); ++i) {
      if (auto p = read(j[i], *parts[i])) return p;
    }
    return std::nullopt;
  }
  if (j.is_string()) {
    auto s = j.get<std::string>();
    if (s.size() == 7 || s.size() == 9) {
      if (s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        auto byte = [&](size_t at) { return static_cast<uint8_t>(std::stoul(s.substr(at, 2), nullptr, 16)); };
        out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : uint8_t{255}};
        return std::nullopt;
      }
    }
  }
  return "expected a colour";
}

Problem read(const Json& j, std::array<uint8_t, 16>& out) {
  if (!j.is_array() || j.size() != 16) return "expected 16 bytes";
  for (size_t i = 0; i < 16; ++i) {
    if (auto p = read(j[i], out[i])) return p;
  }
  return std::nullopt;
}

template <class T>
Problem read(const Json& j, std::vector<T>& out) {
  if (!j.is_array()) return "expected a sequence";
  out.clear();
  for (const auto& item : j) {
    T value{};
    if (auto p = read(item, value)) return p;
    out.push_back(std::move(value));
  }
  return std::nullopt;
}

// Declared here so that the WindowEffects reader can read its optional members. It is defined
// after that reader so that its inner call can find every non-template reader, that one included.
template <class T>
Problem read(const Json& j, std::optional<T>& out);

// Starts from an empty record, so absent keys leave their members empty.
Problem read(const Json& j, WindowEffects& out) {
  if (!j.is_object()) return "expected a map";
  out = {};
  if (j.contains("effects")) {
    if (auto p = read(j["effects"], out.effects)) return p;
  }
  if (j.contains("state")) {
    if (auto p = read(j["state"], out.state)) return p;
  }
  if (j.contains("radius")) {
    if (auto p = read(j["radius"], out.radius)) return p;
  }
  if (j.contains("color")) return read(j["color"], out.color);
  return std::nullopt;
}

// An optional field: null leaves it absent.
template <class T>
Problem read(const Json& j, std::optional<T>& out) {
  if (j.is_null()) {
    out.reset();
    return std::nullopt;
  }
  T value{};
  if (auto p = read(j, value)) return p;
  out = std::move(value);
  return std::nullopt;
}

// kebab says whether the hyphenated form of name is also accepted.
struct Field {
  std::string_view name;  // lower camel case
  std::function<Problem(WindowSettings&, const Json&)> read;
  std::string_view other_form;  // a third accepted spelling, if any
  bool kebab = true;
};

// Stringizing the member keeps each key spelled as the member is, so renaming a member changes the
// key that is accepted.
#define FIELD(member) Field{#member, [](WindowSettings& w, const Json& j) { return read(j, w.member); }, {}, true}

const std::vector<Field>& fields() {
  // Built once, on first use; the two exceptions to the usual spellings are patched in afterwards.
  static const std::vector<Field> table = [] {
    std::vector<Field> t = {
        FIELD(label), FIELD(create), FIELD(url), FIELD(userAgent), FIELD(dragDropEnabled), FIELD(center),
        FIELD(x), FIELD(y), FIELD(width), FIELD(height), FIELD(minWidth), FIELD(minHeight), FIELD(maxWidth),
        FIELD(maxHeight), FIELD(preventOverflow), FIELD(resizable), FIELD(maximizable), FIELD(minimizable),
        FIELD(closable), FIELD(title), FIELD(fullscreen), FIELD(focus), FIELD(focusable), FIELD(transparent),
        FIELD(maximized), FIELD(visible), FIELD(decorations), FIELD(alwaysOnBottom), FIELD(alwaysOnTop),
        FIELD(visibleOnAllWorkspaces), FIELD(contentProtected), FIELD(skipTaskbar), FIELD(windowClassname),
        FIELD(noRedirectionBitmap), FIELD(theme), FIELD(titleBarStyle), FIELD(trafficLightPosition),
        FIELD(hiddenTitle), FIELD(acceptFirstMouse), FIELD(tabbingIdentifier), FIELD(additionalBrowserArgs),
        FIELD(shadow), FIELD(windowEffects), FIELD(incognito), FIELD(parent), FIELD(proxyUrl),
        FIELD(zoomHotkeysEnabled), FIELD(browserExtensionsEnabled), FIELD(useHttpsScheme), FIELD(devtools),
        FIELD(backgroundColor), FIELD(backgroundThrottling), FIELD(javascriptDisabled), FIELD(allowLinkPreview),
        FIELD(disableInputAccessoryView), FIELD(dataDirectory), FIELD(dataStoreIdentifier),
        FIELD(scrollBarStyle), FIELD(limitNavigationsToAppBoundDomains), FIELD(activityName),
        FIELD(createdByActivityName), FIELD(requestedBySceneIdentifier), FIELD(generalAutofillEnabled),
    };
    for (auto& f : t) {
      if (f.name == "windowClassname") f.kebab = false;
      if (f.name == "disableInputAccessoryView") f.other_form = "disable_input_accessory_view";
    }
    return t;
  }();
  return table;
}

#undef FIELD

// Puts a hyphen before each capital and lower-cases it: "minWidth" gives "min-width",
// "useHttpsScheme" gives "use-https-scheme".
std::string kebab(std::string_view camel) {
  std::string out;
  for (char c : camel) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      out.push_back('-');
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The search is linear and case-sensitive. The hyphen test skips building kebab forms for keys
// that have no hyphen, so "minwidth" matches nothing.
const Field* find_field(std::string_view key) {
  for (const auto& f : fields()) {
    if (key == f.name || (!f.other_form.empty() && key == f.other_form)) return &f;
    if (f.kebab && key.find('-') != std::string_view::npos && key == kebab(f.name)) return &f;
  }
  return nullptr;
}

}  // namespace

// nlohmann's default object keeps its keys sorted, so a member given under two spellings is read
// twice and the later key wins: "min-width" sorts before "minWidth", so "minWidth" decides. A null
// for a non-optional member such as width is an error, not its default.
Result<WindowSettings> window_settings_from_json(const Json& object) {
  if (!object.is_object()) return Error{"a window record must be a JSON object"};
  WindowSettings settings;
  for (const auto& [key, value] : object.items()) {
    const Field* field = find_field(key);
    if (field == nullptr) continue;
    if (auto problem = field->read(settings, value)) {
      return Error{"invalid value for window key `" + key + "`: " + *problem};
    }
  }
  return settings;
}

}  // namespace tovrik::platform
