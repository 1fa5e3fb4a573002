// A record of every fsync(2) the code under test makes: the test program
// defines fsync itself (the linker prefers it over the C library's), notes
// the path behind the descriptor and then syncs for real.
#pragma once

#include <string>
#include <vector>

namespace quillspan::testing {

// The real paths synced since the last clear, oldest first.
std::vector<std::string> synced_paths();
void clear_synced_paths();

}  // namespace quillspan::testing
