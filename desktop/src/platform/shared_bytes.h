// Bytes that several holders read without copying them: a mapped memory
// file, or a buffer moved in. Copies share the storage and keep it alive;
// the bytes never change while any copy holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace quillspan::platform {

class SharedBytes {
 public:
  SharedBytes() = default;
  // `size` bytes at `data`, which `owner` keeps valid as long as it lives.
  SharedBytes(std::shared_ptr<const void> owner, const std::uint8_t* data, std::size_t size)
      : m_owner(std::move(owner)), m_data(data), m_size(size) {}

  static SharedBytes of(std::vector<std::uint8_t> bytes) {
    auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return SharedBytes(owner, owner->data(), owner->size());
  }

  const std::uint8_t* data() const { return m_data; }
  std::size_t size() const { return m_size; }
  std::string_view view() const { return {reinterpret_cast<const char*>(m_data), m_size}; }

  // `size` bytes from `at` on, sharing this storage; the caller keeps the
  // range inside these bytes.
  SharedBytes slice(std::size_t at, std::size_t size) const { return SharedBytes(m_owner, m_data + at, size); }

 private:
  std::shared_ptr<const void> m_owner;
  const std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
};

}  // namespace quillspan::platform
