// Reads a command's named arguments from the page's JSON argument object,
// producing the bridge's argument error texts.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/file_data.h"
#include "commands/signing_commands.h"
#include "platform/shared_bytes.h"

namespace quillspan::bridge {

// Thrown by `ArgumentReader` for the first argument that does not fit; its
// what() is the whole text that rejects the call.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the keys of one command call. Keys the command does not read are
// ignored; a null value of an optional key reads as a missing key. The text
// of a failure is "invalid args `<key>` for command `<command>`: <reason>",
// the reason being "command <command> missing required key <key>" for a
// missing key, else a description of the type mismatch.
class ArgumentReader {
 public:
  // `args` is the page's argument object; any other JSON value has no keys.
  // `parts` are the call's byte parts, which markers in `args` name
  // (byte_call.h); both must outlive the reader and what it reads.
  ArgumentReader(std::string command, const nlohmann::json& args,
                 const std::vector<platform::SharedBytes>& parts = k_no_parts);

  std::string required_string(const std::string& key) const;
  // File contents: base64 text, or the bytes themselves when the call came
  // with bytes (a part's marker, or a binary value, which the value views: it
  // must not outlive the arguments).
  commands::FileData required_file_data(const std::string& key) const;
  std::optional<std::string> optional_string(const std::string& key) const;
  std::optional<std::vector<std::string>> optional_string_list(const std::string& key) const;
  std::vector<std::string> required_string_list(const std::string& key) const;
  double required_number(const std::string& key) const;
  std::optional<double> optional_number(const std::string& key) const;
  // The raw value under `key`, or null when missing.
  const nlohmann::json& value(const std::string& key) const;
  commands::SigningOptions required_signing_options(const std::string& key) const;

 private:
  const nlohmann::json* find(const std::string& key) const;
  const nlohmann::json& require(const std::string& key) const;
  [[noreturn]] void fail(const std::string& key, const std::string& reason) const;

  static const std::vector<platform::SharedBytes> k_no_parts;

  std::string m_command;
  const nlohmann::json& m_args;
  const std::vector<platform::SharedBytes>& m_parts;
};

// "a string", "null", "an array", ...: the JSON kind of `value` in the words
// the mismatch reasons use.
std::string describe_json_kind(const nlohmann::json& value);

}  // namespace quillspan::bridge
