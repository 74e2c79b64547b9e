/* TIFF mode as the graphics library drives it: the TIFF-mode library and the
 * multi-page output library loaded by path with dlopen, every export found by
 * name and called on records filled from C. Three pages of three bands each
 * (the middle band of the second page blank and skipped) are built, clipped,
 * given a margin and a label strip, and appended to the job's TIFF, whose IFD
 * chain is then walked here: three pages of the expected sizes, the last
 * link 0. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tiffops/common/PageOutputParams.h"

typedef int (*PageExport)(PageOutputParams*, WorkDirBuffer*);
typedef int (*TargetExport)(PageOutputParams*, WorkDirBuffer*, int);
typedef int (*KindExport)(PageOutputParams*, int*, int*);
typedef void* (*StorageExport)(const char*);
typedef void* (*ManagerExport)(void**);
typedef int (*BlockExport)(PageOutputParams*);

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

static void* find(void* library, const char* name) {
  void* f = dlsym(library, name);
  if (f == NULL) {
    fprintf(stderr, "missing export %s\n", name);
    ++failures;
  }
  return f;
}

static void put_name(char* slot, const char* name) { snprintf(slot, 260, "%s", name); }

static uint32_t get16(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
static uint32_t get32(const unsigned char* p) { return get16(p) | get16(p + 2) << 16; }

/* Walks the little-endian IFD chain of `path`: the pages' widths and
 * heights into w and h; returns the page count, -1 when the chain is broken. */
static int walk(const char* path, uint32_t* w, uint32_t* h, int max) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return -1;
  fseek(f, 0, SEEK_END);
  const long n = ftell(f);
  fseek(f, 0, SEEK_SET);
  unsigned char* b = malloc((size_t)n);
  const size_t got = fread(b, 1, (size_t)n, f);
  fclose(f);
  int pages = 0;
  if (got != (size_t)n || n < 8 || memcmp(b, "II*\0", 4) != 0) pages = -1;
  uint32_t ifd = pages == 0 ? get32(b + 4) : 0;
  while (pages >= 0 && ifd != 0) {
    if (ifd + 2 > (uint32_t)n || pages == max) {
      pages = -1;
      break;
    }
    const uint32_t entries = get16(b + ifd);
    if (ifd + 2 + entries * 12 + 4 > (uint32_t)n) {
      pages = -1;
      break;
    }
    for (uint32_t e = 0; e < entries; ++e) {
      const unsigned char* t = b + ifd + 2 + e * 12;
      const uint32_t value = get16(t + 2) == 3 ? get16(t + 8) : get32(t + 8);
      if (get16(t) == 256) w[pages] = value;
      if (get16(t) == 257) h[pages] = value;
    }
    ifd = get32(b + ifd + 2 + entries * 12);
    ++pages;
  }
  free(b);
  return pages;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s libcobrin.so libdalsor.so\n", argv[0]);
    return 2;
  }
  char root[256], work[300];
  snprintf(root, sizeof root, "%s/tiffmode-c-XXXXXX", getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  if (mkdtemp(root) == NULL) return 2;
  setenv("KRT_ROOT", root, 1);
  snprintf(work, sizeof work, "%s/tmp", root);
  mkdir(work, 0700);
  snprintf(work, sizeof work, "%s/tmp/MARLET", root);
  mkdir(work, 0700);

  void* cobrin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  void* dalsor = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
  if (cobrin == NULL || dalsor == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  PageExport from_memory = (PageExport)find(cobrin, "CreateTIFFFileFromMemory");
  PageExport white = (PageExport)find(cobrin, "CreateWhiteTIFFFile");
  TargetExport comb_white = (TargetExport)find(cobrin, "CombWhiteTIFFFile");
  PageExport comb = (PageExport)find(cobrin, "CombTIFFFile");
  PageExport clip = (PageExport)find(cobrin, "N_RST_ClipTiff");
  PageExport offset = (PageExport)find(cobrin, "N_RST_OffsetTiff");
  PageExport margins = (PageExport)find(cobrin, "N_RST_TopUnderMarginTiff");
  KindExport kind = (KindExport)find(cobrin, "N_RST_GetTiffFileKind");
  PageExport label = (PageExport)find(cobrin, "N_RST_CreateMargin");
  StorageExport storage = (StorageExport)find(dalsor, "CreateFileOutputStorageObject");
  ManagerExport manager = (ManagerExport)find(dalsor, "CreateMultiPageManagerObject");
  BlockExport append = (BlockExport)find(dalsor, "CreateMultiTIFFFile");
  BlockExport finish = (BlockExport)find(dalsor, "DeleateMultiTIFFObject");
  if (failures != 0) return 1;

  static PageOutputParams block;
  static WorkDirBuffer dirs;
  memset(&block, 0, sizeof block);
  char job[400];
  snprintf(job, sizeof job, "%s/MLT0001.tif", work);
  block.multiPageStorage = storage(job);
  CHECK(block.multiPageStorage != NULL);
  block.multiPageManager = manager(&block.multiPageStorage);
  CHECK(block.multiPageManager != NULL);

  /* Bands of 64 x 16 pixels at 400 dpi; ink in columns 8-15 of each drawn
   * band's rows 4-11. */
  unsigned char band[8 * 16];
  memset(band, 0, sizeof band);
  for (int y = 4; y < 12; ++y) band[y * 8 + 1] = 0xFF;
  for (int page = 0; page < 3; ++page) {
    memset(&dirs, 0, sizeof dirs);
    put_name(dirs.workFolder, work);
    block.resolution = block.deviceResolution = 400;
    block.zoomX = block.zoomY = 1000;
    block.pageWidth = 64;
    block.pageHeight = 48;
    block.bandWidth = 64;
    block.bandHeight = 16;
    block.blackImage[0] = '\0';
    block.blackPlane = band;
    int skipped = 0;
    for (int b = 1; b <= 3; ++b) {
      if (page == 1 && b == 2) {
        ++skipped;
        continue;
      }
      const int existed = block.blackImage[0] != '\0';
      block.bandNumber = (uint32_t)b;
      CHECK(from_memory(&block, &dirs) == 0);
      if (skipped) {
        block.whiteRows = 16u * (uint32_t)skipped;
        CHECK(white(&block, &dirs) == 0);
        CHECK(comb_white(&block, &dirs, existed ? 0 : 1) == 0);
        skipped = 0;
        block.whiteRows = 0;
      }
      if (existed) CHECK(comb(&block, &dirs) == 0);
    }
    /* The end of the page: clip rows, then the edits on the page file. */
    block.clipMode = 1;
    CHECK(clip(&block, &dirs) == 1);
    memcpy(block.pageFile, block.blackImage, sizeof block.pageFile);
    block.offsetX = 0;
    block.offsetY = 0;
    CHECK(offset(&block, &dirs) == 1);
    block.topMargin = 10;
    block.underMargin = 0;
    CHECK(margins(&block, &dirs) == 1);
    block.labelMarginMode = 1;
    CHECK(kind(&block, &block.paperOrientation, &block.paperKind) == 1);
    CHECK(block.paperOrientation == 1); /* 64 wide, 10 + 40 high */
    CHECK(block.paperKind == 5);
    CHECK(label(&block, &dirs) == 1);
    CHECK(append(&block) == 1);
    unlink(block.pageFile);
  }
  CHECK(finish(&block) == 0);
  CHECK(block.multiPageStorage == NULL && block.multiPageManager == NULL);

  /* Each page: rows 4 to 43 of ink (40 lines) under a 10-line margin, and a
   * 12 mm label strip (400 x 120 / 254 = 188 lines, below: kind 5,
   * landscape). */
  uint32_t w[4] = {0}, h[4] = {0};
  CHECK(walk(job, w, h, 4) == 3);
  for (int k = 0; k < 3; ++k) {
    CHECK(w[k] == 64);
    CHECK(h[k] == 10 + 40 + 188);
  }
  unlink(job);
  dlclose(cobrin);
  dlclose(dalsor);
  char command[400];
  snprintf(command, sizeof command, "rm -rf '%s'", root);
  if (system(command) != 0) ++failures;
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures != 0;
}
