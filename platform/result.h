#pragma once
// A value or the shell's error text. The shell never throws across its
// interfaces: every query and change answers with one of these.
#include <string>
#include <utility>
#include <variant>

namespace tovrik::platform {

struct Error {
  std::string text;
  bool operator==(const Error&) const = default;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

struct Done {
  bool operator==(const Done&) const = default;
};
using Status = Result<Done>;
inline Status success() { return Done{}; }

}  // namespace tovrik::platform
