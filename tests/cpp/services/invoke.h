// Runs a registered host command as the bridge would and hands back its one
// answer, as the JSON text the page would get or the error text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "bridge/host_commands.h"

namespace quillspan::services::testing {

struct Answer {
  bool ok = false;
  std::string text;  // the answer's JSON text, or the error text
  int replies = 0;

  bool operator==(const Answer&) const = default;
};

inline Answer good(std::string json) {
  return {true, std::move(json), 1};
}
inline Answer bad(std::string error) {
  return {false, std::move(error), 1};
}

inline std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << (a.ok ? "ok " : "error ") << a.text << " (" << a.replies << " replies)";
}

// Calls `name` with `args` from the window "main"; the answer fills in when
// the command replies (replies stays 0 until then). The arguments travel as
// JSON text, as the page's do: whole numbers read back unsigned.
inline std::shared_ptr<Answer> start(const bridge::HostCommandRegistry& registry, const std::string& name,
                                     nlohmann::json args = nlohmann::json::object()) {
  auto answer = std::make_shared<Answer>();
  const bridge::HostCommand* command = registry.find(name);
  if (!command) {
    answer->text = "not registered: " + name;
    return answer;
  }
  (*command)(bridge::HostCall{name, nlohmann::json::parse(args.dump()), "main",
                              [answer](commands::CommandResult result) {
                                answer->replies++;
                                answer->ok = result.ok();
                                answer->text = result.ok() ? result.value().dump() : result.error();
                              },
                              [](std::uint64_t, nlohmann::ordered_json) {}});
  return answer;
}

// The answer of a command that replies during the call.
inline Answer invoke(const bridge::HostCommandRegistry& registry, const std::string& name,
                     nlohmann::json args = nlohmann::json::object()) {
  return *start(registry, name, std::move(args));
}

}  // namespace quillspan::services::testing
