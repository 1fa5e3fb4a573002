/*
 * Keeps file contents in whichever form they arrived, with `m_holds_bytes` choosing the form, and
 * converts only when the other one is asked for.
 */
#include "file_data.h"

#include "base64.h"

namespace quillspan::commands {

FileData FileData::view_of(const std::vector<std::uint8_t>& bytes) {
  FileData data;
  data.m_holds_bytes = true;
  data.m_bytes = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return data;
}

FileData FileData::of(platform::SharedBytes bytes) {
  FileData data;
  data.m_holds_bytes = true;
  // The view is taken before the move, after which `bytes` can no longer be relied on.
  data.m_bytes = bytes.view();
  data.m_shared = std::move(bytes);
  return data;
}

Outcome<std::string_view> FileData::bytes() const {
  if (m_holds_bytes) return Outcome<std::string_view>::success(m_bytes);
  auto decoded = base64_decode_canonical(m_text);
  if (!decoded.ok()) return Outcome<std::string_view>::failure(decoded.error());
  // Kept in the object so the returned view has an owner; each call on text decodes again and
  // replaces it, ending earlier views.
  m_decoded = std::move(decoded.value());
  return Outcome<std::string_view>::success(m_decoded);
}

std::string FileData::base64() const {
  if (!m_holds_bytes) return m_text;
  return base64_encode(m_bytes);
}

std::size_t FileData::size_at_most() const {
  if (m_holds_bytes) return m_bytes.size();
  // Padding is counted as data, so "QQ==" gives 3 though it decodes to 1 byte.
  return m_text.size() / 4 * 3 + m_text.size() % 4;  // three bytes per four characters
}

}  // namespace quillspan::commands
