/*
 * Makes a uniquely named folder under the system's temporary path, and deletes it with its
 * contents when the object goes.
 */
#include "raster/core/testing/RstTestTempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

RstTestTempDir::RstTestTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rsttest-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable string, and path_ is taken only
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

RstTestTempDir::~RstTestTempDir() {
  // With an error code, remove_all reports failure there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string RstTestTempDir::write_file(const std::string& file,
                                       const std::vector<uint8_t>& bytes) const {
  const std::string p = path(file);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::vector<uint8_t> RstTestTempDir::read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
