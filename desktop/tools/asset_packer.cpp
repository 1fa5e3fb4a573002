// quillspan-asset-packer: turns the staged front-end folder into the
// generated sources of the embedded asset store.
//
//   quillspan-asset-packer --staged DIR --blob FILE --assembly FILE --source FILE
//       [--symbol NAME] [--function NAME] [--quality 0-11] [--font-quality 0-11]
//       [--threads N] [--seed N] [--cache DIR] [--summary]
//
// --quality (default 11) is the Brotli quality of every stream but fonts';
// fonts are made at --font-quality (default 7, never above --quality), which
// packs them many times faster for a few per cent more bytes.
//
// --cache keeps every stream made in DIR and reuses those whose contents come
// back unchanged (see stream_cache.h); the output is the same with or without.
//
// Exit status 0 on success, 1 when the folder cannot be packed (the message
// names the file), 2 for a usage error.
#include <charconv>
#include <cstdio>
#include <functional>
#include <map>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "asset_pack.h"
#include "pack_error.h"
#include "pack_writer.h"
#include "staged_folder.h"

namespace {

using namespace quillspan::packer;

constexpr int kExitPackError = 1;
constexpr int kExitUsage = 2;
constexpr std::string_view kProgram = "quillspan-asset-packer";

struct Arguments {
  std::string staged;
  OutputFiles out{{}, {}, {}, "quillspan_asset_blob", "embedded_asset_table"};
  PackOptions options;
  bool summary = false;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <typename Number>
Number parse_number(std::string_view flag, std::string_view text) {
  Number value{};
  int base = 10;
  if (text.starts_with("0x")) {
    text.remove_prefix(2);
    base = 16;
  }
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size())
    throw UsageError(std::string(flag) + " needs a number, not \"" + std::string(text) + "\"");
  return value;
}

Arguments parse_arguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--summary") {
      args.summary = true;
      continue;
    }
    if (i + 1 >= argc) throw UsageError("unknown option or missing value: " + std::string(flag));
    const std::string value = argv[++i];
    if (flag == "--staged")
      args.staged = value;
    else if (flag == "--blob")
      args.out.blob = value;
    else if (flag == "--assembly")
      args.out.assembly = value;
    else if (flag == "--source")
      args.out.source = value;
    else if (flag == "--symbol")
      args.out.symbol = value;
    else if (flag == "--function")
      args.out.function = value;
    else if (flag == "--quality")
      args.options.quality = parse_number<int>(flag, value);
    else if (flag == "--font-quality")
      args.options.font_quality = parse_number<int>(flag, value);
    else if (flag == "--threads")
      args.options.threads = parse_number<unsigned>(flag, value);
    else if (flag == "--seed")
      args.options.seed = parse_number<std::uint64_t>(flag, value);
    else if (flag == "--cache")
      args.options.cache = value;
    else
      throw UsageError("unknown option " + std::string(flag));
  }
  if (args.staged.empty() || args.out.blob.empty() || args.out.assembly.empty() || args.out.source.empty())
    throw UsageError("--staged, --blob, --assembly and --source are required");
  return args;
}

// "N at quality Q" for each quality used, highest first.
std::string quality_counts(const PackedAssets& packed) {
  std::map<int, std::size_t, std::greater<>> counts;
  for (const int quality : packed.stream_qualities) ++counts[quality];
  std::string text;
  for (const auto& [quality, count] : counts)
    text += (text.empty() ? "" : ", ") + std::to_string(count) + " at quality " + std::to_string(quality);
  return text.empty() ? "none" : text;
}

void print_summary(const PackedAssets& packed) {
  std::cout << kProgram << ": " << packed.entries.size() << " entries, " << packed.streams.size()
            << " distinct streams (" << packed.cached_streams << " from the cache), " << packed.displacements.size()
            << " displacement pairs, key 0x" << std::hex << packed.key << std::dec << "\n"
            << kProgram << ": " << packed.blob_size() << " bytes in the blob, " << packed.stored_bytes()
            << " stored bytes over all entries, " << packed.decompressed_bytes() << " decompressed bytes\n"
            << kProgram << ": streams " << quality_counts(packed) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  try {
    args = parse_arguments(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    return kExitUsage;
  }
  try {
    std::vector<InputFile> files;
    for (const StagedFile& staged : list_staged_files(args.staged))
      files.push_back(InputFile{staged.served_path, read_file(staged.source)});
    const PackedAssets packed = pack_assets(files, args.options);
    write_pack(packed, args.out);
    if (args.summary) print_summary(packed);
  } catch (const std::exception& e) {  // PackError, and file-system or allocation failures
    std::cerr << kProgram << ": error: " << e.what() << "\n";
    return kExitPackError;
  }
  return 0;
}
