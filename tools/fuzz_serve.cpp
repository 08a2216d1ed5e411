// libFuzzer target for the request-path handling: the address is arbitrary
// bytes; the answer must come from the table alone and be well formed.
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTOVRIK_FUZZ=ON
//   cmake --build build-fuzz --target serve_fuzzer
//   build-fuzz/tools/serve_fuzzer -max_total_time=120 -max_len=4096
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serve.h"

namespace {

using namespace tovrik::platform;

// Knows two keys; checks every key it is asked for.
class CheckingProvider final : public AssetProvider {
 public:
  void setup(App&) override {}
  std::optional<std::vector<uint8_t>> asset_get(std::string_view key) const override {
    if (key.empty() || key.front() != '/' || key.find('\\') != std::string_view::npos) std::abort();
    if (key != "/" && key.find("//") != std::string_view::npos) std::abort();
    if (key.find("/./") != std::string_view::npos || key.ends_with("/.")) std::abort();
    if (utf8_lossy(key) != key) std::abort();
    if (key == "/index.html") return std::vector<uint8_t>{'<', 'p', '>', 0xE9};
    if (key == "/a.js") return std::vector<uint8_t>{'v', 'a', 'r'};
    return std::nullopt;
  }
  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> asset_iter() const override { return {}; }
  std::vector<ContentHash> asset_content_hashes(std::string_view) const override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckingProvider provider;
  const ServedResponse response = serve_request(provider, input);
  if (response.status != 200 || response.content_type.empty()) std::abort();
  const std::string path = request_path(input);
  if (utf8_lossy(path) != path) std::abort();
  const std::string key = asset_key(input);
  if (key.empty() || key.front() != '/') std::abort();
  const std::string_view type = content_type(input, std::span<const uint8_t>(data, size));
  if (type.empty()) std::abort();
  return 0;
}
