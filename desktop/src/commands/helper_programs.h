// Where the helper programs that the commands start lie: always absolute
// paths, so that a program of the same name planted earlier in PATH never
// runs in their place.
#pragma once

#include <string>
#include <string_view>

namespace quillspan::commands {

struct HelperPrograms {
  std::string tesseract;  // the recognition engine
  std::string node;       // the runtime of the signing script
};

// The built-in places: Debian's /usr/bin/tesseract and the `node` that the
// build found.
HelperPrograms default_helper_programs();

// The places in force: the built-in ones until start-up configures others.
const HelperPrograms& helper_programs();

// Sets the places in force; called once at start-up, before any command
// runs. Every path must be absolute (the configuration checks it).
void configure_helper_programs(HelperPrograms programs);

// True when `program` is an absolute path.
bool is_absolute_program(std::string_view program);

}  // namespace quillspan::commands
