/* The page-file library as the graphics library uses it: loaded by path with
 * dlopen, each export found by name with dlsym and called on records filled
 * from C. Page images are written here as plain uncompressed TIFFs; the work
 * folder and the images live under a fresh system root. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tiffops/common/PageOutputParams.h"

typedef int (*PageExport)(PageOutputParams*, WorkDirBuffer*);

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

static char root[256];
static char work[300];
static char pages[300];

static void put16le(unsigned char* p, unsigned v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}
static void put32le(unsigned char* p, uint32_t v) {
  put16le(p, v & 0xFFFF);
  put16le(p + 2, v >> 16);
}
static uint32_t get16be(const unsigned char* p) { return (uint32_t)p[0] << 8 | p[1]; }
static uint32_t get32be(const unsigned char* p) { return get16be(p) << 16 | get16be(p + 2); }

/* A 1-bit WhiteIsZero page of width x height, uncompressed, one strip; `ink`
 * sets pixel (x, y) black when x and y are non-negative. */
static void write_page(const char* path, uint32_t width, uint32_t height, int x, int y) {
  enum {
    kEntries = 12,
    kIfd = 8,
    kRationals = kIfd + 2 + kEntries * 12 + 4,
    kStrip = kRationals + 16
  };
  const uint32_t row = (width + 7) / 8, strip = row * height;
  unsigned char* f = calloc(1, kStrip + strip);
  static const uint16_t tags[kEntries] = {256, 257, 258, 259, 262, 273,
                                          277, 278, 279, 282, 283, 296};
  static const uint16_t types[kEntries] = {4, 4, 3, 3, 3, 4, 3, 4, 4, 5, 5, 3};
  const uint32_t values[kEntries] = {width,      height,         1, 1, 0, kStrip, 1, height, strip,
                                     kRationals, kRationals + 8, 2};
  memcpy(f, "II", 2);
  put16le(f + 2, 42);
  put32le(f + 4, kIfd);
  put16le(f + kIfd, kEntries);
  for (int i = 0; i < kEntries; ++i) {
    unsigned char* e = f + kIfd + 2 + 12 * i;
    put16le(e, tags[i]);
    put16le(e + 2, types[i]);
    put32le(e + 4, 1);
    if (types[i] == 3)
      put16le(e + 8, values[i]);
    else
      put32le(e + 8, values[i]);
  }
  put32le(f + kRationals, 300);
  put32le(f + kRationals + 4, 1);
  put32le(f + kRationals + 8, 300);
  put32le(f + kRationals + 12, 1);
  if (x >= 0 && y >= 0)
    f[kStrip + (uint32_t)y * row + (uint32_t)x / 8] |= (unsigned char)(0x80 >> (x % 8));
  FILE* out = fopen(path, "wb");
  fwrite(f, 1, kStrip + strip, out);
  fclose(out);
  free(f);
}

static long read_file(const char* path, unsigned char** bytes) {
  FILE* in = fopen(path, "rb");
  if (in == NULL) return -1;
  fseek(in, 0, SEEK_END);
  long n = ftell(in);
  fseek(in, 0, SEEK_SET);
  *bytes = malloc(n > 0 ? (size_t)n : 1);
  if (fread(*bytes, 1, (size_t)n, in) != (size_t)n) n = -1;
  fclose(in);
  return n;
}

static int same_file_bytes(const char* path, const unsigned char* bytes, long n) {
  unsigned char* now = NULL;
  long m = read_file(path, &now);
  int same = m == n && memcmp(now, bytes, (size_t)n) == 0;
  free(now);
  return same;
}

static int entries_in(const char* folder) {
  DIR* d = opendir(folder);
  int n = 0;
  if (d == NULL) return -1;
  for (struct dirent* e; (e = readdir(d)) != NULL;)
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) ++n;
  closedir(d);
  return n;
}

/* Copies a name into a 260-byte slot of the records. */
static void put_name(char* slot, const char* name) {
  const size_t n = strlen(name);
  if (n >= PAGE_OUTPUT_NAME_BYTES) {
    fprintf(stderr, "name too long: %s\n", name);
    exit(2);
  }
  memcpy(slot, name, n + 1);
}

static void fill(PageOutputParams* block, WorkDirBuffer* dirs, const char* black, const char* red) {
  memset(block, 0, sizeof *block);
  memset(dirs, 0, sizeof *dirs);
  block->callType = PAGE_CALL_END_PAGE;
  block->resolution = 400;
  put_name(block->blackImage, black);
  put_name(block->redImage, red);
  put_name(dirs->workFolder, work);
}

/* Checks one page record: its planes in order (0 black, 1 red) against the
 * expected sizes; returns the record's length or -1. */
static long check_record(const unsigned char* r, long n, const int* planes, int count, uint32_t w,
                         uint32_t h) {
  long at = 0;
  CHECK(n >= 6 && get16be(r) == 0x9B5E && get16be(r + 2) == 2 &&
        get16be(r + 4) == (count == 2 ? 1u : 0u));
  at = 6;
  for (int i = 0; i < count; ++i) {
    if (i == 1) {
      CHECK(get16be(r + at) == 0x9B5E && get16be(r + at + 4) == 1);
      at += 6;
    }
    CHECK(get16be(r + at) == 0x9B60 && get16be(r + at + 2) == 2 &&
          get16be(r + at + 4) == (uint32_t)planes[i]);
    at += 6;
    CHECK(get16be(r + at) == 0x9B5F && get16be(r + at + 2) == 8 && get32be(r + at + 4) == w &&
          get32be(r + at + 8) == h);
    at += 12;
    CHECK(get16be(r + at) == 0x9B5D && get16be(r + at + 2) == 2 && get16be(r + at + 4) == 0x0207);
    at += 6;
    CHECK(get16be(r + at) == 0x9B5C);
    const uint32_t data = get32be(r + at + 2);
    at += 6 + (long)data;
    if (at + 6 > n) return -1;
    CHECK(get16be(r + at) == 0x9B5D && get16be(r + at + 4) == 0x0200);
    at += 6;
  }
  CHECK(get16be(r + at) == 0x9B5E && get16be(r + at + 2) == 2 && get16be(r + at + 4) == 0);
  return at + 6;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s libtarnel.so\n", argv[0]);
    return 2;
  }
  snprintf(root, sizeof root, "%s/tarnel-c-XXXXXX", getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  if (mkdtemp(root) == NULL) return 2;
  setenv("KRT_ROOT", root, 1);
  snprintf(work, sizeof work, "%s/tmp", root);
  mkdir(work, 0700);
  snprintf(work, sizeof work, "%s/tmp/MARLET", root);
  mkdir(work, 0700);
  snprintf(pages, sizeof pages, "%s/pages", root);
  mkdir(pages, 0700);

  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  PageExport create = (PageExport)dlsym(library, "CreateZNMMRFile");
  CHECK(create != NULL);
  /* The library's own C++ functions and the raster library inside it stay
   * local. */
  CHECK(dlsym(library, "_Z17create_znmmr_fileP16PageOutputParamsP13WorkDirBuffer") == NULL);
  CHECK(dlsym(library, "_Z8JoinTIFFPKcS0_ijjS0_") == NULL);
  CHECK(dlsym(library, "_Z20rst_register_formatsv") == NULL);
  if (create == NULL) return 1;
  static const char* const page_exports[] = {
      "CreateTIFFData",     "CombineWhiteTIFF", "CombineDrawTIFF", "RotateTIFF", "ClipTIFF",
      "TopUnderMarginTIFF", "OffsetTIFF",       "CreateNupTIFF",   "InkNupTIFF"};
  for (size_t i = 0; i < sizeof page_exports / sizeof page_exports[0]; ++i) {
    CHECK(dlsym(library, page_exports[i]) != NULL);
  }

  char black[400], red[400];
  snprintf(black, sizeof black, "%s/black.tif", pages);
  snprintf(red, sizeof red, "%s/red.tif", pages);
  PageOutputParams block;
  WorkDirBuffer dirs;

  /* The page forms: both blank (one blank black plane), black ink only, red
   * ink only, both. An all-white 24 x 16 plane codes as one V0 bit per line
   * and EOFB: 5 bytes, so that record is 48 + 5 bytes. */
  struct {
    int black_ink, red_ink, count, planes[2];
  } forms[] = {{0, 0, 1, {0, 0}}, {1, 0, 1, {0, 0}}, {0, 1, 1, {1, 0}}, {1, 1, 2, {0, 1}}};
  for (int f = 0; f < 4; ++f) {
    write_page(black, 24, 16, forms[f].black_ink ? 9 : -1, 3);
    write_page(red, 24, 16, forms[f].red_ink ? 20 : -1, 15);
    fill(&block, &dirs, black, red);
    CHECK(create(&block, &dirs) == 1);
    unsigned char* record = NULL;
    const long n = read_file(block.pageFile, &record);
    CHECK(strncmp(block.pageFile, work, strlen(work)) == 0 &&
          strncmp(block.pageFile + strlen(work), "/ZN", 3) == 0);
    CHECK(n > 0 && check_record(record, n, forms[f].planes, forms[f].count, 24, 16) == n);
    if (f == 0) CHECK(n == 48 + 5 && get32be(record + 32) == 5);
    CHECK(access(black, F_OK) != 0 && access(red, F_OK) != 0); /* the images are gone */
    free(record);
    unlink(block.pageFile);
  }

  /* A corrupt black image, an image that cannot be opened, a missing or
   * unusable work folder, missing records: 0, the images unchanged, no
   * temporary file left, and no page file named. */
  write_page(red, 24, 16, 5, 5);
  unsigned char* red_bytes = NULL;
  const long red_n = read_file(red, &red_bytes);
  static const unsigned char corrupt[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 200, 0, 1, 2, 3};
  char plain_file[400], missing[400], elsewhere[] = "/proc";
  snprintf(plain_file, sizeof plain_file, "%s/plain", pages);
  snprintf(missing, sizeof missing, "%s/none", work);
  FILE* p = fopen(plain_file, "wb");
  fputs("x", p);
  fclose(p);
  for (int c = 0; c < 6; ++c) {
    p = fopen(black, "wb");
    fwrite(corrupt, 1, sizeof corrupt, p);
    fclose(p);
    fill(&block, &dirs, black, red);
    snprintf(block.pageFile, sizeof block.pageFile, "stale");
    if (c == 1) {
      /* Neither image exists: the black plane is due and cannot be made. */
      put_name(block.redImage, missing);
      put_name(block.blackImage, missing);
    }
    if (c == 2) put_name(dirs.workFolder, missing);
    if (c == 3) put_name(dirs.workFolder, plain_file);
    if (c == 4) put_name(dirs.workFolder, elsewhere);
    if (c == 5) memset(dirs.workFolder, 'a', sizeof dirs.workFolder); /* no terminator */
    CHECK(create(&block, &dirs) == 0);
    CHECK(block.pageFile[0] == '\0');
    CHECK(entries_in(work) == 0);
    CHECK(same_file_bytes(red, red_bytes, red_n));
    if (c != 1) CHECK(same_file_bytes(black, corrupt, sizeof corrupt));
  }
  CHECK(create(NULL, &dirs) == 0);
  CHECK(create(&block, NULL) == 0);
  free(red_bytes);

  /* A page from one rendered band: the band export starts both images, the
   * record export writes them as a 24 x 16 page with ink on both planes. */
  PageExport band = (PageExport)dlsym(library, "CreateTIFFData");
  if (band != NULL) {
    unsigned char black_band[3 * 16] = {0}, red_band[3 * 16] = {0};
    black_band[3 * 3 + 1] = 0x40; /* pixel (9, 3) */
    red_band[3 * 15 + 2] = 0x08;  /* pixel (20, 15) */
    fill(&block, &dirs, "", "");
    block.callType = PAGE_CALL_BAND;
    block.zoomX = block.zoomY = 1000;
    block.pageWidth = 24;
    block.pageHeight = 16;
    block.bandWidth = 24;
    block.bandHeight = 16;
    block.bandNumber = 1;
    block.blackPlane = black_band;
    block.redPlane = red_band;
    CHECK(band(&block, &dirs) == 1);
    CHECK(strncmp(block.blackImage + strlen(work), "/ZN", 3) == 0);
    CHECK(strncmp(block.redImage + strlen(work), "/ZNA", 4) == 0);
    CHECK(create(&block, &dirs) == 1);
    unsigned char* record = NULL;
    const long n = read_file(block.pageFile, &record);
    const int both[2] = {0, 1};
    CHECK(n > 0 && check_record(record, n, both, 2, 24, 16) == n);
    free(record);
    unlink(block.pageFile);
    CHECK(entries_in(work) == 0);
  }

  dlclose(library);
  char command[400];
  snprintf(command, sizeof command, "rm -rf '%s'", root);
  if (system(command) != 0) ++failures;
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures != 0;
}
