/*
 * Checks that map_sealed_memory_file maps only memory files whose content can no longer change and
 * whose size is within the caller's limit. Each test makes a descriptor, maps it and closes it
 * itself, as the function leaves it open.
 */
#include "memory_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace quillspan::host {
namespace {

// F_SEAL_SEAL also stops further seals from being added.
constexpr int k_sealed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

// A memory file holding `text`, with `seals` added.
int memory_file(const std::string& text, int seals) {
  // Without MFD_ALLOW_SEALING the file starts out sealed against new seals, and F_ADD_SEALS would
  // fail.
  const int fd = memfd_create("memory-file-test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  EXPECT_GE(fd, 0);
  // Written before sealing, because F_SEAL_WRITE refuses any later write.
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  if (seals) EXPECT_EQ(fcntl(fd, F_ADD_SEALS, seals), 0);
  return fd;
}

TEST(MemoryFile, ASealedFileIsReadInPlaceAndOutlivesItsDescriptor) {
  // The length is explicit because of the zero byte: 9 + 1 + 6 = 16. Without it the string would
  // end after the header line.
  const std::string text("%PDF-1.7\n\0binary", 16);
  const int fd = memory_file(text, k_sealed);
  auto mapped = map_sealed_memory_file(fd, 1 << 20);
  close(fd);
  ASSERT_TRUE(mapped.ok()) << mapped.error();
  EXPECT_EQ(mapped.value().view(), text);

  const int empty = memory_file("", k_sealed);
  // mmap refuses a length of zero, so an empty file cannot take the ordinary path.
  auto nothing = map_sealed_memory_file(empty, 1 << 20);
  close(empty);
  ASSERT_TRUE(nothing.ok()) << nothing.error();
  EXPECT_EQ(nothing.value().size(), 0u);
}

TEST(MemoryFile, FilesItsSenderCouldStillChangeOrThatAreTooLargeAreRefused) {
  struct Case {
    const char* what;
    int seals;
    std::uint64_t max_bytes;
    std::string reason;
  };
  const Case cases[] = {
      {"no seal", 0, 1 << 20, "the call's memory file is not sealed"},
      {"still writable", F_SEAL_SHRINK | F_SEAL_GROW, 1 << 20, "the call's memory file is not sealed"},
      {"still shrinkable", F_SEAL_WRITE, 1 << 20, "the call's memory file is not sealed"},
      {"past the bound", k_sealed, 4, "the call's bytes are larger than 4 bytes"},
  };
  for (const Case& c : cases) {
    const int fd = memory_file("12345", c.seals);
    auto mapped = map_sealed_memory_file(fd, c.max_bytes);
    close(fd);
    ASSERT_FALSE(mapped.ok()) << c.what;
    EXPECT_EQ(mapped.error(), c.reason) << c.what;
  }
  int ends[2];
  // A pipe is a valid descriptor but takes no seals, and it gets its own reason.
  ASSERT_EQ(pipe(ends), 0);
  auto piped = map_sealed_memory_file(ends[0], 1 << 20);
  close(ends[0]);
  close(ends[1]);
  ASSERT_FALSE(piped.ok());
  EXPECT_EQ(piped.error(), "the call's bytes are not in a memory file");
}

}  // namespace
}  // namespace quillspan::host
