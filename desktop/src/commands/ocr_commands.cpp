#include "ocr_commands.h"

#include <cstdlib>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace quillspan::commands {

bool program_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    std::string candidate;
    candidate.reserve(folder.size() + program.size() + 2);
    candidate.append(folder.empty() ? std::string_view(".") : folder).append("/").append(program);
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

CommandResult is_ocr_available() {
  nlohmann::ordered_json answer;
  answer["available"] = program_on_path("tesseract");
  answer["platform"] = "linux";
  answer["engine"] = "tesseract";
  return CommandResult::success(std::move(answer));
}

CommandResult perform_ocr(const OcrArguments&) {
  return CommandResult::failure("perform_ocr is not available in this build");
}

} // namespace quillspan::commands
