// Times `perform_ocr` (decode, per-call image file, Tesseract, reply reading
// and the answer) against the same Tesseract run started directly on the same
// image file, and prints both medians and their ratio.
//   ocr_bench <image.png> [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/base64.h"
#include "commands/child_process.h"
#include "commands/ocr/tesseract_engine.h"
#include "commands/ocr_commands.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace commands = quillspan::commands;

template <typename Body>
double median_ms(int runs, Body body) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    body();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ocr_bench <image> [runs]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (bytes.empty()) {
    std::fprintf(stderr, "ocr_bench: cannot read %s\n", path.c_str());
    return 1;
  }

  commands::OcrArguments arguments;
  arguments.image_data = commands::base64_encode(bytes);
  std::size_t blocks = 0;
  bool failed = false;
  const double command = median_ms(runs, [&] {
    const auto result = commands::perform_ocr(arguments);
    if (!result.ok() || !result.value().at("success").get<bool>())
      failed = true;
    else
      blocks = result.value().at("text_blocks").size();
  });

  // The identical child request, run straight on the caller's file.
  const auto request = commands::ocr::recognition_request({}, path);
  const double alone = median_ms(runs, [&] {
    if (!commands::run_child(request).succeeded()) failed = true;
  });
  if (failed) {
    std::fprintf(stderr, "ocr_bench: a recognition failed\n");
    return 1;
  }

  std::printf("image: %s (%zu bytes), %d runs, medians\n", path.c_str(), bytes.size(), runs);
  std::printf("perform_ocr:     %8.1f ms  (%zu blocks)\n", command, blocks);
  std::printf("tesseract alone: %8.1f ms\n", alone);
  std::printf("ratio:           %8.3f\n", command / alone);
  return 0;
}
