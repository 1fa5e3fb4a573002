#include "file_data.h"

#include "base64.h"

namespace quillspan::commands {

FileData FileData::view_of(const std::vector<std::uint8_t>& bytes) {
  FileData data;
  data.m_bytes = &bytes;
  return data;
}

Outcome<std::string_view> FileData::bytes() const {
  if (m_bytes)
    return Outcome<std::string_view>::success(
        std::string_view(reinterpret_cast<const char*>(m_bytes->data()), m_bytes->size()));
  auto decoded = base64_decode_canonical(m_text);
  if (!decoded.ok()) return Outcome<std::string_view>::failure(decoded.error());
  m_decoded = std::move(decoded.value());
  return Outcome<std::string_view>::success(m_decoded);
}

std::string FileData::base64() const {
  if (!m_bytes) return m_text;
  return base64_encode(std::string_view(reinterpret_cast<const char*>(m_bytes->data()), m_bytes->size()));
}

}  // namespace quillspan::commands
