// dddc: compiles the text source of a printer model (and its common file) to
// driver data files.
//   dddc MODEL.src MODEL.ddd [COMMON.src COMMON.ddd]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/dddc/DddCompiler.h"

namespace {

// The file is opened in binary mode so that the compiler gets its bytes as they stand, and `*text`
// is set only once the file has opened.
bool ReadText(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string temporary = path + ".tmp";
  {
    // This stream lives in a block of its own, so that it is flushed and closed before the rename
    // moves the file. A write reported as failed returns before the rename and leaves an older
    // file at `path` as it was.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::cerr << "usage: dddc MODEL.src MODEL.ddd [COMMON.src COMMON.ddd]\n";
    return 2;
  }
  std::string model, common;
  if (!ReadText(argv[1], &model) || (argc == 5 && !ReadText(argv[3], &common))) {
    std::cerr << "dddc: cannot read the source\n";
    return 1;
  }
  const DddCompileResult r = DddCompile(model, argv[1], common, argc == 5 ? argv[3] : "");
  if (!r.ok) {
    std::cerr << r.error << "\n";
    return 1;
  }
  // The model source can ask for a common file that the command line gives no output for. This is
  // checked before the first write, so that neither file is written then.
  if (!r.common.empty() && argc != 5) {
    std::cerr << "dddc: the model names a common file; give its source and output\n";
    return 1;
  }
  if (!WriteBytes(argv[2], r.model) || (argc == 5 && !WriteBytes(argv[4], r.common))) {
    std::cerr << "dddc: cannot write the output\n";
    return 1;
  }
  return 0;
}
