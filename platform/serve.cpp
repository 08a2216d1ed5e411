#include "platform/serve.h"

namespace tovrik::platform {

ServedResponse serve_request(const AssetProvider& assets, std::string_view uri) {
  std::string_view path = uri.starts_with(kOrigin) ? uri.substr(kOrigin.size()) : "/";
  path = path.substr(0, path.find_first_of("?#"));
  std::string key = path == "/" || path.empty() ? "/index.html" : std::string(path);
  for (const std::string& candidate : {key, std::string("/index.html")}) {
    if (auto body = assets.asset_get(candidate)) {
      bool js = candidate.ends_with(".js");
      bool css = candidate.ends_with(".css");
      return {200, js ? "text/javascript" : css ? "text/css" : "text/html", std::move(*body)};
    }
  }
  std::string text = "asset not found: " + std::string(path);
  return {500, "text/plain", std::vector<uint8_t>(text.begin(), text.end())};
}

}  // namespace tovrik::platform
