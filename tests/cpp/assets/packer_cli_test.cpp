// Runs the quillspan-asset-packer binary on tiny temporary folders.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// Owns a fresh temporary folder with an "in" subfolder for the packer's input. The destructor
// deletes the whole tree, so helpers take the object by reference: a copy would delete the folder
// while the test still uses it.
struct TempFolder {
  fs::path root;
  TempFolder() {
    // mkdtemp replaces the trailing X characters in place, so it needs a writable string rather
    // than a literal.
    std::string pattern = (fs::temp_directory_path() / "quillspan-packer-XXXXXX").string();
    root = mkdtemp(pattern.data());
    fs::create_directories(root / "in");
  }
  ~TempFolder() {
    // With an error_code, a failed removal is dropped instead of being thrown out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // Creates missing parent folders and replaces a file that already exists, which the cache test
  // uses to change an input between runs.
  void add(const std::string& relative, const std::string& contents = "x") const {
    const fs::path file = root / "in" / relative;
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the contents are on disk before
    // the packer starts.
    std::ofstream(file, std::ios::binary) << contents;
  }
};

// The status is the exit code, or -1 if the pipe could not be opened or the process did not exit
// normally. The output holds stdout and stderr together.
struct PackerRun {
  int status;
  std::string output;
};

// Wraps text in single quotes for the shell. A quote inside closes the quoting, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the packer on the "in" folder and waits for it to end. The extra text reaches the shell
// unquoted so that it can carry several flags, which means callers must quote paths in it
// themselves. The "out" folder is not created here, so a successful run depends on the packer
// creating it.
PackerRun run_packer(const TempFolder& t, const std::string& extra = "") {
  const std::string command =
      shell_quoted(QUILLSPAN_ASSET_PACKER) + " --staged " + shell_quoted((t.root / "in").string()) + " --blob " +
      shell_quoted((t.root / "out/a.blob").string()) + " --assembly " + shell_quoted((t.root / "out/a.s").string()) +
      " --source " + shell_quoted((t.root / "out/a.cpp").string()) + " " + extra + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  std::string output;
  char buffer[4096];
  // Reads until end of file before pclose, because a child with much to print would otherwise
  // block on a full pipe or lose its reader.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Returns the whole file as bytes; the empty braces become the end-of-stream iterator. A file that
// cannot be opened gives an empty string, not an error.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PackerCli, RefusesNamesThatNeedPercentEncoding) {
  for (const std::string& bad :
       std::initializer_list<std::string>{"bad name.js", "caf\xc3\xa9.css", "100%.txt", "a#b.js", "q?.js", "x:y.js",
                                          "semi;colon.js", "it's.js", "fonts/Noto Sans/regular.ttf"}) {
    // A new folder for each name, with one acceptable file beside it, ties the refusal to the bad
    // name alone.
    TempFolder t;
    t.add("index.html");
    t.add(bad);
    const PackerRun run = run_packer(t);
    EXPECT_NE(run.status, 0) << bad;
    EXPECT_NE(run.output.find("error"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("percent-encoding"), std::string::npos) << run.output;
    // The message names the file (or, for a folder, the folder) at fault.
    const std::string named = bad.starts_with("fonts/") ? "fonts/Noto Sans" : bad;
    EXPECT_NE(run.output.find(named), std::string::npos) << run.output;
    // A refused run must not leave a generated source behind that a later build step could pick
    // up.
    EXPECT_FALSE(fs::exists(t.root / "out/a.cpp")) << bad;
  }
}

TEST(PackerCli, AcceptsUrlSafeNamesIncludingAt) {
  TempFolder t;
  t.add("index.html", "<p>page</p>");
  t.add("icons/128x128@2x.png", "\x89PNG");
  t.add("js/a+b,c=d~e_f-g.min.js", "x()");
  t.add(".well-known/x.json", "{}");
  const PackerRun run = run_packer(t, "--summary --quality 5");
  ASSERT_EQ(run.status, 0) << run.output;
  // Four files with different contents make four streams. The pair count is the number of entries
  // divided by 5 and rounded up, here (4 + 4) / 5 = 1. No cache folder is given, so none can come
  // from it.
  EXPECT_NE(run.output.find("4 entries, 4 distinct streams (0 from the cache), 1 displacement pairs"),
            std::string::npos)
      << run.output;
  // The names must appear unescaped in the source, as quoted strings with a leading slash.
  const std::string source = read(t.root / "out/a.cpp");
  EXPECT_NE(source.find("\"/icons/128x128@2x.png\""), std::string::npos);
  EXPECT_NE(source.find("\"/js/a+b,c=d~e_f-g.min.js\""), std::string::npos);
  EXPECT_NE(read(t.root / "out/a.s").find(".incbin"), std::string::npos);
  EXPECT_GT(fs::file_size(t.root / "out/a.blob"), 0u);
}

// Packs 40 files with different contents on one thread and then on eight, so output that depended
// on which thread finished first would show up as a difference.
TEST(PackerCli, SameInputSameOutput) {
  TempFolder t;
  for (int i = 0; i < 40; ++i) t.add("web/cmaps/map" + std::to_string(i) + ".bcmap", "map " + std::to_string(i));
  ASSERT_EQ(run_packer(t, "--threads 1").status, 0);
  // Kept in memory because the second run writes to the same paths.
  const std::string first = read(t.root / "out/a.cpp") + read(t.root / "out/a.blob");
  ASSERT_EQ(run_packer(t, "--threads 8").status, 0);
  EXPECT_EQ(read(t.root / "out/a.cpp") + read(t.root / "out/a.blob"), first);
}

TEST(PackerCli, CacheGivesTheSameOutputAndIgnoresDamagedEntries) {
  TempFolder t;
  // The letter differs from file to file, so there are six distinct streams and the cache counts
  // below are out of 6.
  for (int i = 0; i < 6; ++i) t.add("fonts/f" + std::to_string(i) + ".ttf", std::string(3000, char('a' + i)) + "tail");
  const std::string cache = "--summary --cache " + shell_quoted((t.root / "cache").string());
  const PackerRun first = run_packer(t, cache);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("(0 from the cache)"), std::string::npos) << first.output;
  // Reference output; the later runs with the same input must reproduce it whether streams come
  // from the cache or are compressed again.
  const std::string output = read(t.root / "out/a.cpp") + read(t.root / "out/a.blob");

  const PackerRun second = run_packer(t, cache);
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_NE(second.output.find("(6 from the cache)"), std::string::npos) << second.output;
  EXPECT_EQ(read(t.root / "out/a.cpp") + read(t.root / "out/a.blob"), output);

  // A changed file: its old stream leaves the cache, the others stay, and so
  // does a file the cache did not make.
  std::ofstream(t.root / "cache/notes.txt") << "keep";
  t.add("fonts/f0.ttf", "changed");
  const PackerRun changed = run_packer(t, cache);
  ASSERT_EQ(changed.status, 0) << changed.output;
  EXPECT_NE(changed.output.find("(5 from the cache)"), std::string::npos) << changed.output;
  // Five kept streams, one new stream for the changed f0.ttf and notes.txt make 7. An old stream
  // left behind would make it 8.
  EXPECT_EQ(std::distance(fs::directory_iterator(t.root / "cache"), fs::directory_iterator()), 7);
  EXPECT_TRUE(fs::exists(t.root / "cache/notes.txt"));
  // Puts the first contents back, so that the last run can be compared with the saved output. The
  // run also stores that stream again, since the previous one dropped it.
  t.add("fonts/f0.ttf", std::string(3000, 'a') + "tail");
  ASSERT_EQ(run_packer(t, cache).status, 0);

  // Overwrites the .br entries with one byte and leaves notes.txt alone. The names stay the same,
  // so the packer has to notice the damage from the contents.
  for (const auto& entry : fs::directory_iterator(t.root / "cache"))
    if (entry.path().extension() == ".br") std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << "x";
  const PackerRun third = run_packer(t, cache);
  ASSERT_EQ(third.status, 0) << third.output;
  EXPECT_NE(third.output.find("(0 from the cache)"), std::string::npos) << third.output;
  EXPECT_EQ(read(t.root / "out/a.cpp") + read(t.root / "out/a.blob"), output);
}

TEST(PackerCli, FontsArePackedAtTheFontQuality) {
  // Told apart by their signature, not their name: a ".ttf" of text is text.
  TempFolder t;
  // The explicit length of 5 is needed because the literal starts with a zero byte and would
  // otherwise give an empty string.
  t.add("fonts/a.ttf", std::string("\x00\x01\x00\x00\x00", 5) + std::string(4000, 'g'));
  t.add("fonts/b.otf", "OTTO" + std::string(1, '\0') + std::string(4000, 'o'));
  t.add("fonts/c.woff2", "wOF2" + std::string(4000, 'w'));
  // With a.js this makes the two streams that are not fonts; the other three files carry a font
  // signature. The five filler letters differ, so no streams are shared.
  t.add("fonts/not-a-font.ttf", std::string(4000, 't'));
  t.add("js/a.js", std::string(4000, 'j'));
  const std::string cache = " --cache " + shell_quoted((t.root / "cache").string());
  // The first row shows the defaults, 11 in general and 7 for fonts. In the third row the general
  // quality of 5 is below the font default, so the fonts drop to 5 too and the five streams are
  // counted together.
  const struct {
    std::string flags;
    std::string counts;
    std::map<int, int> cached;  // cache entries by the quality in their name
  } cases[] = {
      {"", "streams 2 at quality 11, 3 at quality 7", {{11, 2}, {7, 3}}},
      {"--font-quality 2", "streams 2 at quality 11, 3 at quality 2", {{11, 2}, {2, 3}}},
      {"--quality 5", "streams 5 at quality 5", {{5, 5}}},  // fonts never above the others
      {"--quality 9 --font-quality 4", "streams 2 at quality 9, 3 at quality 4", {{9, 2}, {4, 3}}},
  };
  // The rows share one cache folder, so the exact counts also show that a run removes entries of a
  // quality it no longer uses: after the second row the three entries at 7 must be gone.
  for (const auto& c : cases) {
    const PackerRun run = run_packer(t, "--summary " + c.flags + cache);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.counts), std::string::npos) << c.flags << "\n" << run.output;
    std::map<int, int> cached;
    for (const auto& entry : fs::directory_iterator(t.root / "cache")) {
      const std::string name = entry.path().filename().string();
      const std::size_t q = name.find("-q");
      // Skips the two characters of "-q" and lets stoi stop at the first non-digit, so a name
      // containing "-q11" followed by a dot counts under 11.
      if (q != std::string::npos) ++cached[std::stoi(name.substr(q + 2))];
    }
    EXPECT_EQ(cached, c.cached) << c.flags;
  }
}

// The "in" folder exists but holds nothing, which is valid input, unlike the missing folder tested
// further down.
TEST(PackerCli, EmptyFolderPacks) {
  TempFolder t;
  const PackerRun run = run_packer(t, "--summary");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("0 entries"), std::string::npos) << run.output;
}

// Two exit codes are told apart: 2 for a command line that cannot be parsed, such as an unknown
// flag or a word in place of a number, and 1 for a value that parses but is refused, such as
// quality 12 or a symbol starting with a digit.
TEST(PackerCli, UsageErrors) {
  TempFolder t;
  t.add("index.html");
  EXPECT_EQ(run_packer(t, "--quality 12").status, 1);
  EXPECT_EQ(run_packer(t, "--quality eleven").status, 2);
  EXPECT_EQ(run_packer(t, "--font-quality 12").status, 1);
  EXPECT_EQ(run_packer(t, "--symbol 9bad").status, 1);
  EXPECT_EQ(run_packer(t, "--bogus 1").status, 2);
}

TEST(PackerCli, MissingFolderIsAnError) {
  TempFolder t;
  fs::remove_all(t.root / "in");
  const PackerRun run = run_packer(t);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("not a folder"), std::string::npos) << run.output;
}

}  // namespace
