/*
 * Finds Tesseract's language data, builds its command line and judges both its input and its error
 * text. Nothing here starts a process or keeps state; the functions look at the file system, the
 * environment or the bytes they are given. A caller checks the image signature before it builds a
 * request, and searches the error text once a run has failed.
 */
#include "tesseract_engine.h"

#include <array>
#include <cstdlib>

#include <sys/stat.h>

namespace quillspan::commands::ocr {
namespace {

constexpr std::array<const char*, 4> k_data_folders{"/usr/share/tesseract-ocr/5/tessdata",
                                                    "/usr/share/tesseract-ocr/4.00/tessdata", "/usr/share/tessdata",
                                                    "/usr/local/share/tessdata"};
constexpr const char* k_data_extension = ".traineddata";
constexpr std::array<std::string_view, 2> k_unreadable_markers{"Error in pixRead", "cannot be read"};

bool regular_file(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link to a regular file counts, while a folder or a dangling
  // link does not.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool starts_with(std::string_view bytes, std::string_view signature) {
  // Searching backwards from position 0 tests the start alone and does not scan the whole image.
  // Input shorter than the signature gives false.
  return bytes.rfind(signature, 0) == 0;
}

}  // namespace

std::optional<std::string> find_language_data(const std::string& language) {
  const std::string file = language + k_data_extension;
  if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) {
    const std::string path = std::string(prefix) + "/" + file;
    // A set TESSDATA_PREFIX decides alone: when the file is missing there, the usual folders are
    // not tried.
    return regular_file(path) ? std::optional(path) : std::nullopt;
  }
  for (const char* folder : k_data_folders) {
    const std::string path = std::string(folder) + "/" + file;
    if (regular_file(path)) return path;
  }
  return std::nullopt;
}

ChildRequest recognition_request(const RecognitionEngine& engine, const std::string& image_path) {
  ChildRequest request;
  // Tesseract takes the image first and the output name second, where "stdout" means standard
  // output. The trailing "tsv" selects the table format.
  request.argv = {engine.program, image_path, "stdout", "-l", engine.language, "tsv"};
  request.environment = {"LC_ALL=C"};
  // A limit already present in this process's environment, even an empty one, is not replaced.
  if (!std::getenv("OMP_THREAD_LIMIT")) request.environment.emplace_back("OMP_THREAD_LIMIT=1");
  request.time_limit = engine.time_limit;
  return request;
}

bool reports_unreadable_image(std::string_view errors) {
  for (const auto marker : k_unreadable_markers)
    if (errors.find(marker) != std::string_view::npos) return true;
  return false;
}

bool has_image_signature(std::string_view bytes) {
  using namespace std::string_view_literals;
  constexpr std::size_t k_riff_form_offset = 8;
  // The sv suffix keeps the full length of signatures that hold a zero byte. As a plain C string,
  // "II*\0" would end after three characters and match too much.
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv) || starts_with(bytes, "\xff\xd8\xff"sv) ||
      starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv) || starts_with(bytes, "II*\0"sv) ||
      starts_with(bytes, "MM\0*"sv) || starts_with(bytes, "BM"sv))
    return true;
  // Other formats share the RIFF start, so the form name at bytes 8 to 11 decides. The size test
  // asks for at least 13 bytes, which means a bare 12-byte header is refused.
  if (starts_with(bytes, "RIFF"sv) && bytes.size() > k_riff_form_offset + 4 &&
      bytes.substr(k_riff_form_offset, 4) == "WEBP"sv)
    return true;
  // Netpbm: "P1" to "P6" followed by white space.
  return bytes.size() > 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
         (bytes[2] == ' ' || bytes[2] == '\n' || bytes[2] == '\r' || bytes[2] == '\t');
}

}  // namespace quillspan::commands::ocr
