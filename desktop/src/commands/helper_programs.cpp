/*
 * Holds one process-wide set of program paths that start-up may replace and commands then read.
 */
#include "helper_programs.h"

#ifndef QUILLSPAN_NODE_PROGRAM
#error "the build must name the node program it found"
#endif

namespace quillspan::commands {
namespace {

constexpr const char* k_tesseract_program = "/usr/bin/tesseract";

// Built on first use, so it does not depend on the initialisation order of other globals.
HelperPrograms& programs_in_force() {
  static HelperPrograms programs = default_helper_programs();
  return programs;
}

}  // namespace

HelperPrograms default_helper_programs() {
  return {k_tesseract_program, QUILLSPAN_NODE_PROGRAM};
}

// Answers a reference, so a later configuration shows through it.
const HelperPrograms& helper_programs() {
  return programs_in_force();
}

void configure_helper_programs(HelperPrograms programs) {
  programs_in_force() = std::move(programs);
}

bool is_absolute_program(std::string_view program) {
  return program.starts_with('/');
}

}  // namespace quillspan::commands
