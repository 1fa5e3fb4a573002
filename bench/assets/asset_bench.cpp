// Times serving files from the embedded asset store: one lookup plus a full
// Brotli decompression per request (the store caches nothing), against the
// `brotli -d -c` command decompressing the very same stored stream.
//
//   asset_bench [path ...]     default: /index.html and the largest entry
//
// Prints plain lines; times are medians in milliseconds. With
// QUILLSPAN_BENCH_SMALL=1 each measurement takes a few runs only.
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "asset_store.h"
#include "embedded_assets.h"

// Measures the brotli command once on an empty stream, then hands each path to bench_path, which
// times in-process requests and the spawned command on the same stored bytes and prints their
// ratio. Timings are gathered by time_runs and reduced by median. The start-up figure must exist
// before the first path, because bench_path subtracts it from the command's median. Each path
// returns 0 or 1, and the sum decides the exit status.
extern char** environ;

namespace {

using quillspan::assets::AssetEntry;
using quillspan::assets::AssetTable;
using Clock = std::chrono::steady_clock;

// Each measurement runs at least this long and at least this many times.
struct RunBounds {
  double min_seconds;
  int min_runs;
  int max_runs;
};
// The cap wins over the minimum time: a 0.2 ms operation stops at 2000 runs after about 0.4 s,
// while a 100 ms one stops after 15 runs, at about 1.5 s.
constexpr RunBounds kFullRuns{1.0, 15, 2000};
constexpr RunBounds kSmallRuns{0.0, 3, 3};

RunBounds run_bounds() {
  const char* small = std::getenv("QUILLSPAN_BENCH_SMALL");
  // Only the exact value "1" selects the small bounds; unset, empty or any other text keeps the
  // full ones.
  return small && std::string_view(small) == "1" ? kSmallRuns : kFullRuns;
}

// Takes a copy so that sorting leaves the caller's samples in run order. The input must not be
// empty, since n / 2 - 1 would wrap at n = 0; time_runs returns at least three samples under
// either set of bounds.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Run>
std::vector<double> time_runs(Run run) {
  static const RunBounds bounds = run_bounds();
  std::vector<double> ms;
  const auto start = Clock::now();
  while (ms.size() < static_cast<std::size_t>(bounds.max_runs) &&
         (ms.size() < static_cast<std::size_t>(bounds.min_runs) ||
          std::chrono::duration<double>(Clock::now() - start).count() < bounds.min_seconds)) {
    const auto t0 = Clock::now();
    run();
    // The duration is computed before push_back is entered, so growth of the vector is not counted
    // in the sample.
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return ms;
}

// Runs `brotli -d -c file` with its output thrown away; false when it fails.
bool run_brotli(const std::string& file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child opens /dev/null as its own stdout before brotli starts, which keeps decompressed
  // bytes out of this program's printed lines.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("brotli"), const_cast<char*>("-d"), const_cast<char*>("-c"),
                  const_cast<char*>(file.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "brotli", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // Waiting for the exit puts the child's whole life inside the timed run and also reaps it, so
  // thousands of runs leave no zombies.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string write_temp(const std::string& name, const std::uint8_t* data, std::size_t size) {
  // The process id keeps two benchmarks running at once from overwriting each other's streams.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("quillspan-asset-bench-" + std::to_string(getpid()) + "-" + name + ".br"))
                               .string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before brotli is started on it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

const AssetEntry* largest_entry(const AssetTable& table) {
  const AssetEntry* best = nullptr;
  std::size_t best_size = 0;
  for (const AssetEntry& entry : table.entries) {
    // The stored size is the compressed one, so the real size is known only after decompressing.
    // Entries that fail to decompress are skipped, and a tie keeps the earlier entry.
    const auto contents = quillspan::assets::decompress_asset(entry);
    if (contents && (!best || contents->size() > best_size)) {
      best = &entry;
      best_size = contents->size();
    }
  }
  return best;
}

int bench_path(const AssetTable& table, std::string_view path, double startup_ms) {
  const AssetEntry* entry = quillspan::assets::find_asset(table, path);
  // Proving once that the path decompresses lets the timed lambda below dereference its result
  // unchecked.
  const auto contents = quillspan::assets::lookup_asset(table, path);
  if (!entry || !contents) {
    std::printf("asset-bench: %.*s: not in the table\n", int(path.size()), path.data());
    return 1;
  }
  std::printf("asset-bench: %.*s: %zu bytes, stored as %zu bytes\n", int(path.size()), path.data(), contents->size(),
              entry->size);

  // Adding up the sizes and reading the sum in the return value gives every timed request a
  // visible use, so its work cannot be dropped as dead.
  std::size_t sink = 0;
  const auto store = time_runs([&] { sink += quillspan::assets::lookup_asset(table, path)->size(); });
  const double store_ms = median(store);
  std::printf("asset-bench: %.*s: store lookup+decompress median %.3f ms per request over %zu runs\n", int(path.size()),
              path.data(), store_ms, store.size());

  const std::string file = write_temp("stream", entry->data, entry->size);
  bool ok = true;
  // run_brotli stands left of && so that it still runs after an earlier failure; the other way
  // round, later samples would time nothing.
  const auto command = time_runs([&] { ok = run_brotli(file) && ok; });
  // Removed before the check, so the failure return leaves no file behind.
  std::filesystem::remove(file);
  if (!ok) {
    std::printf("asset-bench: brotli -d -c failed on the stream of %.*s\n", int(path.size()), path.data());
    return 1;
  }
  const double command_ms = median(command);
  std::printf("asset-bench: %.*s: brotli -d -c median %.3f ms per run over %zu runs (%.3f ms without start-up)\n",
              int(path.size()), path.data(), command_ms, command.size(), std::max(0.0, command_ms - startup_ms));
  // With a command median of 3.0 ms, a start-up of 2.0 ms and a store median of 0.5 ms, this
  // prints 6.00 and 2.00. The clamp to zero covers noise that makes the start-up median the larger
  // one.
  std::printf("asset-bench: %.*s: ratio brotli command / store %.2f (%.2f without start-up)\n", int(path.size()),
              path.data(), command_ms / store_ms, std::max(0.0, command_ms - startup_ms) / store_ms);
  return sink == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const AssetTable& table = quillspan::assets::embedded_asset_table();
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) paths.emplace_back(argv[i]);
  if (paths.empty()) {
    paths.emplace_back("/index.html");
    if (const AssetEntry* largest = largest_entry(table)) paths.emplace_back(largest->path);
  }
  std::printf("asset-bench: table of %zu entries, %zu displacement pairs\n", table.entries.size(),
              table.displacements.size());

  // The command's fixed cost: brotli on an empty stream (one byte, 22-bit window).
  const std::uint8_t empty_stream[] = {0x3b};
  const std::string empty = write_temp("empty", empty_stream, sizeof empty_stream);
  const auto startup = time_runs([&] { run_brotli(empty); });
  std::filesystem::remove(empty);
  const double startup_ms = median(startup);
  std::printf("asset-bench: brotli -d -c start-up (empty stream) median %.3f ms over %zu runs\n", startup_ms,
              startup.size());

  int failures = 0;
  // A failing path does not stop the ones after it.
  for (const std::string& path : paths) failures += bench_path(table, path, startup_ms);
  return failures == 0 ? 0 : 1;
}
