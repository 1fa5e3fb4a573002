// File contents as a command receives them: the bytes themselves, when the
// page sent them as bytes, or their standard base64 text, when it sent JSON
// text. Text is decoded only when the command needs the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"
#include "platform/shared_bytes.h"

namespace quillspan::commands {

class FileData {
 public:
  FileData(std::string base64_text = {}) : m_text(std::move(base64_text)) {}
  FileData(const char* base64_text) : m_text(base64_text) {}
  // A view of `bytes`, which must outlive every use of the value.
  static FileData view_of(const std::vector<std::uint8_t>& bytes);
  // The shared bytes themselves, kept alive by the value.
  static FileData of(platform::SharedBytes bytes);

  bool holds_bytes() const { return m_holds_bytes; }
  // The bytes: as given, or decoded from canonical base64 text (failing with
  // the decoder's description of the fault). The view lives as long as this
  // value.
  Outcome<std::string_view> bytes() const;
  // Standard base64 text: the text as given, or the bytes encoded.
  std::string base64() const;
  // At least the number of bytes `bytes()` gives, found without decoding:
  // exact for bytes, the most that text of this length can decode to.
  std::size_t size_at_most() const;

 private:
  std::string m_text;
  bool m_holds_bytes = false;
  std::string_view m_bytes;
  platform::SharedBytes m_shared;
  mutable std::string m_decoded;
};

}  // namespace quillspan::commands
