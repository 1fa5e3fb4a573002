/*
 * Opens shared libraries by file name and looks up functions in them, using the C library as one
 * that exists. A failed lookup sets the caller's pointer to null, and the error text keeps the
 * first failure.
 */
#include "system/dynamic_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quillspan::system {
namespace {

// The C library is always there to be opened by its file name.
constexpr const char* k_libc = "libc.so.6";

TEST(DynamicLibrary, FindsFunctionsThatWork) {
  DynamicLibrary library(k_libc);
  ASSERT_TRUE(library.is_open()) << library.error();
  decltype(&::strlen) length = nullptr;
  ASSERT_TRUE(library.find("strlen", length));
  EXPECT_EQ(length("quillspan"), 9u);
  EXPECT_EQ(library.error(), "");
}

TEST(DynamicLibrary, NamesTheFirstMissingFunctionAndKeepsLooking) {
  DynamicLibrary library(k_libc);
  // Starts as a valid pointer, so the null check below proves that a failed find() clears it.
  decltype(&::strlen) missing = &::strlen;
  decltype(&::strlen) other_missing = &::strlen;
  decltype(&::strlen) length = nullptr;
  EXPECT_FALSE(library.find("quillspan_no_such_function", missing));
  EXPECT_EQ(missing, nullptr);
  EXPECT_FALSE(library.find("quillspan_other_missing", other_missing));
  EXPECT_TRUE(library.find("strlen", length));
  // Neither the second failed lookup nor the successful one after it replaces the first message.
  EXPECT_EQ(library.error(), "libc.so.6 has no quillspan_no_such_function");
}

TEST(DynamicLibrary, AMissingLibraryFindsNothingAndSaysWhy) {
  DynamicLibrary library("libquillspan-no-such-library.so.1");
  EXPECT_FALSE(library.is_open());
  decltype(&::strlen) length = &::strlen;
  EXPECT_FALSE(library.find("strlen", length));
  EXPECT_EQ(length, nullptr);
  // rfind with position 0 tests for a prefix; the loader's own reason follows it and may vary.
  EXPECT_EQ(library.error().rfind("cannot load libquillspan-no-such-library.so.1: ", 0), 0u) << library.error();
}

}  // namespace
}  // namespace quillspan::system
