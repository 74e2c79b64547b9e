// The entry of a fuzz target's replay program, built with the test build's
// own compiler and sanitizers: it feeds the empty input and then every file
// named on the command line (the files of a named folder in name order) to
// the target's LLVMFuzzerTestOneInput, as libFuzzer runs a corpus without
// fuzzing. A sanitizer report or a check of the target ends the program; a
// named folder or file that is missing, or a folder without a file, fails the
// replay, which would otherwise have run the empty input alone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// libFuzzer never passes a null pointer, not even for the empty input.
const std::uint8_t kNoBytes[1] = {0};

bool run_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  // A copy of its own, as libFuzzer gives: the target may not read past it.
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(data.empty() ? kNoBytes : data.data(), data.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  LLVMFuzzerTestOneInput(kNoBytes, 0);
  std::size_t runs = 1;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(argv[i], ec)) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i], ec))
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
      if (ec) {
        std::fprintf(stderr, "replay: cannot list %s\n", argv[i]);
        return 1;
      }
      if (files.empty()) {
        std::fprintf(stderr, "replay: no seed in %s\n", argv[i]);
        return 1;
      }
      std::sort(files.begin(), files.end());
    } else if (std::filesystem::exists(argv[i], ec)) {
      files.emplace_back(argv[i]);
    } else {
      std::fprintf(stderr, "replay: no seeds at %s\n", argv[i]);
      return 1;
    }
    for (const auto& f : files) {
      if (!run_file(f)) return 1;
      ++runs;
    }
  }
  std::printf("replay: %zu inputs\n", runs);
  return 0;
}
