// mkglyphset: writes the glyph-set image of a code page for the resource
// file, from the platform's code-page tables.
//   mkglyphset CODEPAGE OUT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/rescomp/GlyphSetImage.h"

// Turns one code page number into an image in memory and puts it at OUT by way of a temporary
// file, exiting with 2 for bad arguments and 1 when conversion or output fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mkglyphset CODEPAGE OUT\n";
    return 2;
  }
  char* end = nullptr;
  const unsigned long codePage = std::strtoul(argv[1], &end, 10);
  // No digits leaves end at the start, and "1252x" leaves it at the x; "-1" wraps to a huge value
  // that the upper bound rejects.
  if (end == argv[1] || *end != 0 || codePage == 0 || codePage > 65535) {
    std::cerr << "mkglyphset: bad code page " << argv[1] << "\n";
    return 2;
  }
  const std::vector<std::uint8_t> image = GlyphSetImageForCodePage(static_cast<UINT>(codePage));
  if (image.empty()) {
    std::cerr << "mkglyphset: code page " << codePage << " converts nothing\n";
    return 1;
  }
  const std::string temporary = std::string(argv[2]) + ".tmp";
  {
    // The enclosing block destroys the stream, closing the file before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    if (!out) {
      std::cerr << "mkglyphset: cannot write " << argv[2] << "\n";
      return 1;
    }
  }
  return std::rename(temporary.c_str(), argv[2]) == 0 ? 0 : 1;
}
