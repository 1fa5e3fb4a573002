// The per-call image file that the recognition engine reads.
#pragma once

#include <string>
#include <string_view>

#include "commands/outcome.h"

namespace quillspan::commands::ocr {

// A file "quillspan_ocr_<pid>_<n>.png" in the temporary directory ($TMPDIR,
// else /tmp), <n> never used twice by this process. Removed when the object
// goes (errors of the removal are ignored).
class TempImageFile {
 public:
  // Creates the file new (never opening an existing one), readable by this
  // user only, and writes `bytes` into it. Fails with the system's
  // description of the error; a file that was created is removed again.
  static Outcome<TempImageFile> create(std::string_view bytes);

  TempImageFile(TempImageFile&& other) noexcept;
  TempImageFile& operator=(TempImageFile&& other) noexcept;
  TempImageFile(const TempImageFile&) = delete;
  TempImageFile& operator=(const TempImageFile&) = delete;
  ~TempImageFile();

  const std::string& path() const { return m_path; }
  // Removes the file now.
  void remove();

 private:
  explicit TempImageFile(std::string path) : m_path(std::move(path)) {}
  std::string m_path;
};

// The folder new temporary files go to.
std::string temporary_folder();

}  // namespace quillspan::commands::ocr
