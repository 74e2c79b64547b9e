/* The colour-to-monochrome library as the graphics library uses it: loaded
 * by path with dlopen, its export found by name with dlsym and called on a
 * BGR buffer made in C, once per method, with a position on the page. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int (*ChangeColorToMonoFn)(const void*, int, int, void*, int, int, int, unsigned);

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

enum { kWidth = 21, kHeight = 9, kRow = (kWidth + 7) / 8 };

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s libgaltie.so\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  ChangeColorToMonoFn convert = (ChangeColorToMonoFn)dlsym(library, "ChangeColorToMono");
  CHECK(convert != NULL);
  CHECK(dlsym(library, "_Z20rst_register_formatsv") == NULL);
  if (!convert) return 1;

  /* Left half black, right half white, as blue, green, red. */
  unsigned char* bgr = malloc(3 * kWidth * kHeight);
  for (int j = 0; j < kHeight; ++j)
    for (int i = 0; i < kWidth; ++i) memset(bgr + 3 * (j * kWidth + i), i < 8 ? 0 : 255, 3);
  for (int type = 1; type <= 3; ++type) {
    /* Exactly the output's size: a byte written past it is a heap overflow. */
    unsigned char* out = malloc(kRow * kHeight);
    memset(out, 0xA5, kRow * kHeight);
    CHECK(convert(bgr, kWidth, kHeight, out, 100, 200, type, 128) == 1);
    for (int j = 0; j < kHeight; ++j) {
      /* The black half is all ink but for the screen's 255 cells. */
      if (type != 3) CHECK(out[j * kRow] == 0xFF);
      CHECK(out[j * kRow + 1] == 0);
      CHECK(out[j * kRow + 2] == 0);
    }
    free(out);
  }

  /* Failures answer 0 and leave the buffer alone. */
  unsigned char spare[4] = {1, 2, 3, 4};
  CHECK(convert(NULL, kWidth, kHeight, spare, 0, 0, 1, 0) == 0);
  CHECK(convert(bgr, 0, kHeight, spare, 0, 0, 1, 0) == 0);
  CHECK(convert(bgr, kWidth, -3, spare, 0, 0, 2, 0) == 0);
  CHECK(convert(bgr, 1 << 30, 1 << 30, spare, 0, 0, 3, 0) == 0);
  CHECK(spare[0] == 1 && spare[3] == 4);
  free(bgr);
  dlclose(library);
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
