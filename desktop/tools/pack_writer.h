// Writing one packed asset store as the three generated build files.
#pragma once

#include <filesystem>
#include <string>

#include "asset_pack.h"

namespace quillspan::packer {

struct OutputFiles {
  std::filesystem::path blob;      // the concatenated Brotli streams
  std::filesystem::path assembly;  // .incbin of the blob into .rodata
  std::filesystem::path source;    // C++ defining the table function
  std::string symbol;              // assembler symbol of the blob
  std::string function;            // quillspan::assets::<function>() returns the table
};

// True for a C identifier (the symbol and function names go into generated code).
bool is_identifier(const std::string& name);

// Writes the blob, an assembly file that includes it with .incbin (section
// .rodata, 64-byte aligned, one trailing zero byte so that the symbol is
// never empty), and a C++ source with the key, the displacement pairs and the
// entries (offsets into the blob symbol), constant-initialised so that the
// table is usable from any static initialiser. Large data goes only through
// .incbin, never through a C array literal. Throws PackError when a file
// cannot be written.
void write_pack(const PackedAssets& packed, const OutputFiles& out);

}  // namespace quillspan::packer
