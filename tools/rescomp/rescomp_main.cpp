// rescomp: builds the driver's resource file from text sources.
//   rescomp OUT.krs SOURCE...
// A file a source names that is not beside the source is looked for in the
// output's folder, where the build puts the files it makes.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/rescomp/ResCompiler.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: rescomp OUT.krs SOURCE...\n";
    return 2;
  }
  std::vector<ResSource> sources;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "rescomp: cannot read " << argv[i] << "\n";
      return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    sources.push_back({argv[i], text.str()});
  }
  const std::string output(argv[1]);
  const std::string outputFolder =
      output.rfind('/') == std::string::npos ? "." : output.substr(0, output.rfind('/'));
  const ResCompileResult r =
      ResCompile(sources, [&](const std::string& path, std::vector<std::uint8_t>* bytes) {
        if (ResReadFile(path, bytes)) return true;
        const std::string name =
            path.rfind('/') == std::string::npos ? path : path.substr(path.rfind('/') + 1);
        return ResReadFile(outputFolder + "/" + name, bytes);
      });
  if (!r.ok) {
    std::cerr << r.error << "\n";
    return 1;
  }
  const std::string temporary = std::string(argv[1]) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(r.bytes.data()),
              static_cast<std::streamsize>(r.bytes.size()));
    if (!out) {
      std::cerr << "rescomp: cannot write " << argv[1] << "\n";
      return 1;
    }
  }
  return std::rename(temporary.c_str(), argv[1]) == 0 ? 0 : 1;
}
