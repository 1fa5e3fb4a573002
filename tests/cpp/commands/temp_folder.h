// A fresh folder under the temporary directory, removed with its contents.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quillspan::commands::testing {

class TempFolder {
 public:
  // mkdtemp replaces the X's in place, so it needs a writable buffer; the finished name is copied
  // into m_path before that buffer goes away.
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillspan-test-XXXXXX").string();
    m_path = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(m_path); }
  // A copy would remove the same folder a second time, possibly while the other owner still uses
  // it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string file(const std::string& name) const { return m_path + "/" + name; }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// Returns the bytes unchanged, and an empty string when the file cannot be opened.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces earlier content. The parent folder must already exist, since the stream does not create
// it and reports nothing here.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace quillspan::commands::testing
