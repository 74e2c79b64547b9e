// A stand-in of the preview program for the output routing's tests: it
// appends its arguments, one a line and "--" after them, to the file named by
// KRT_PREVIEW_LOG and ends with the exit code KRT_PREVIEW_EXIT gives (1 when
// it is not set: "print").
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (const char* log = std::getenv("KRT_PREVIEW_LOG")) {
    if (std::FILE* file = std::fopen(log, "a")) {
      for (int i = 0; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
      std::fputs("--\n", file);
      std::fclose(file);
    }
  }
  const char* code = std::getenv("KRT_PREVIEW_EXIT");
  return code != nullptr ? std::atoi(code) : 1;
}
