// A helper program for the spawn tests: exits with the code named by its
// first argument, after checking that the second one arrived intact.
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 99;
  if (argc >= 3 && std::strcmp(argv[2], "with space") != 0) return 98;
  return std::atoi(argv[1]);
}
