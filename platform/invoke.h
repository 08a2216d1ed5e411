#pragma once
// One call from the page over the script bridge, with its one-shot answer path.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovrik::platform {

// Answers: objects keep the order their members were written in, as the page sees them.
using Json = nlohmann::ordered_json;
// Arguments as read from the page: a map-based document, so that reading an
// object costs no more than sorting its members, however many there are.
using Arguments = nlohmann::json;
using Bytes = std::vector<uint8_t>;

// The body of a call: JSON (normally an object of named arguments) or raw bytes.
using InvokeBody = std::variant<Arguments, Bytes>;

// Where an answer goes. Implementations may be called from any thread and
// receive at most one of the two calls.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void resolve(Json value) = 0;
  virtual void reject(std::string error) = 0;
};

// Move-only; answering consumes it, so a call is answered at most once.
class Reply {
 public:
  Reply() = default;
  explicit Reply(std::unique_ptr<ReplySink> sink) : sink_(std::move(sink)) {}
  Reply(Reply&&) noexcept = default;
  Reply& operator=(Reply&&) noexcept = default;

  bool pending() const { return sink_ != nullptr; }
  void resolve(Json value) {
    if (auto sink = std::move(sink_)) sink->resolve(std::move(value));
  }
  void reject(std::string error) {
    if (auto sink = std::move(sink_)) sink->reject(std::move(error));
  }

 private:
  std::unique_ptr<ReplySink> sink_;
};

struct Invoke {
  std::string command;
  InvokeBody body;
  Reply reply;
  // Which load of which page made the call (0: none). Work that the call
  // leaves waiting is for that page only: tasks started for it are pushed
  // with it as their owner, and are dropped if the page goes first.
  std::uint64_t page = 0;
};

// Returns whether it took the call. On false the shell answers
// "Command <name> not found". Plain function: a handler keeps no state.
using InvokeHandler = bool (*)(Invoke& call);

}  // namespace tovrik::platform
