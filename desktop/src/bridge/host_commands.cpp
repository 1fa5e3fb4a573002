/*
 * Stores host commands by full name and reads channel ids, strings and numbers out of JSON
 * arguments, giving an empty result when a value is missing or of another type.
 */
#include "host_commands.h"

namespace quillspan::bridge {
namespace {
constexpr const char* k_channel_key = "__quillspanChannel";
}  // namespace

void HostCommandRegistry::add(const std::string& name, HostCommand command) {
  m_commands[name] = std::move(command);
}

const HostCommand* HostCommandRegistry::find(const std::string& name) const {
  const auto it = m_commands.find(name);
  // The pointer refers to the map's own entry: adding other names leaves it valid, adding the same
  // name replaces the command behind it.
  return it == m_commands.end() ? nullptr : &it->second;
}

std::optional<std::uint64_t> channel_id(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find(k_channel_key);
  // Fractions and negative numbers are refused. An unsigned value above 2^63 - 1 turns negative in
  // the signed read and is refused too.
  if (it == value.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0) return std::nullopt;
  return it->get<std::uint64_t>();
}

std::optional<std::string> string_argument(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<double> number_argument(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find(key);
  if (it == args.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

}  // namespace quillspan::bridge
