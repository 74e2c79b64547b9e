// The edits of a finished page, on every image of the page alike: the black
// and red planes of a page-file page, or the one page TIFF of TIFF mode. An
// edit writes each image's new form to a temporary file in the work folder
// first and renames them over the images only when all were written, so a
// failure changes no image and leaves no temporary file. The black (first)
// image decides the sizes. Raster-library reports pass through.
#pragma once

#include <cstdint>

#include "tiffops/common/PageContent.h"
#include "tiffops/common/PageTempFile.h"

// The images an edit changes: one or two paths, none null.
struct PageImages {
  const char* names[2] = {nullptr, nullptr};
  int count = 0;

  bool complete() const {
    return count >= 1 && count <= 2 && names[0] != nullptr && (count == 1 || names[1] != nullptr);
  }
};

// What became of an edit; each library turns it into its own results.
enum class PageEdit {
  kDone,        // the images were replaced (or there was nothing to do)
  kNoContent,   // clip: every image is white; nothing changed
  kNoImage,     // an image could not be opened or sized; nothing changed
  kNoTempName,  // a temporary name could not be made; nothing changed
  kFailed,      // an image could not be made or renamed into place
};

// Makes every image's new form in a temporary file (prefix `prefixes[i]`
// for image i; `make` (i, temporary path) writes it), then renames them all
// over the images. Nothing is renamed unless every one was written.
template <class Make>
PageEdit ReplacePageImages(const char* folder, const PageImages& images,
                           const char* const prefixes[2], Make&& make) {
  if (folder == nullptr || !images.complete()) return PageEdit::kNoImage;
  PageTempFile temps[2];
  for (int i = 0; i < images.count; ++i) {
    if (!temps[i].make(folder, prefixes[i])) return PageEdit::kNoTempName;
    if (!make(i, temps[i].path().c_str())) return PageEdit::kFailed;
  }
  bool renamed = true;
  for (int i = 0; i < images.count; ++i) renamed = temps[i].replace(images.names[i]) && renamed;
  return renamed ? PageEdit::kDone : PageEdit::kFailed;
}

// Each image turned clockwise by `angle` (90 or 270), through "ROT" files.
PageEdit RotateImages(const char* folder, const PageImages& images, unsigned res, int angle);

// Each image cropped to the joint box of the images' ink (mode 1 rows only,
// any other mode rows and byte columns), through "CLP" files; each image is
// read once for the box and once for the crop through a tee without buffer.
PageEdit ClipImages(const char* folder, const PageImages& images, int mode, unsigned res);

// A white strip of width x height joined to each image on `side` (as
// JoinTIFF, the image first), the strip made in a `strip_prefix` file, the
// joins in `join_prefix` files. A side below 1 pixel: false, nothing done.
PageEdit JoinWhiteStrip(const char* folder, const PageImages& images, unsigned res, int64_t width,
                        int64_t height, int side, const char* strip_prefix,
                        const char* join_prefix);

// The margins of a page: the first strip above the page (left of it when
// landscape), the second below (right), exchanged when swapped; each sized by
// the page as it stands before it ("LMT"/"TM5", then "LMU"/"TM6"). A margin
// of 0 adds no strip. When the page cannot be sized: kNoImage.
struct PageMargins {
  int64_t top = 0;
  int64_t under = 0;
  bool swap = false;
  bool landscape = false;
};
// One margin strip of the page of page_width x page_height: its size and
// the JoinTIFF side it goes on (the first strip, or the second).
struct MarginStrip {
  int64_t width = 0;
  int64_t height = 0;
  int side = 2;
};
MarginStrip GetMarginSizes(const PageMargins& margins, uint32_t page_width, uint32_t page_height,
                           bool first);

PageEdit AddMarginStrips(const char* folder, const PageImages& images, unsigned res,
                         const PageMargins& margins);

// The content shifted inside the page: a white strip of dx columns on side
// `side_x` (0 left, 1 right; "OSW"/"TM7"), one of dy rows on `side_y` (2
// above, 3 below; "OSH"/"TM8"), then each image cut back to its size
// ("OFC"), so the content moves away from the strips and what passes the
// far edge is lost. Negative offsets: kFailed.
struct PageOffset {
  int64_t dx = 0;
  int side_x = 0;
  int64_t dy = 0;
  int side_y = 2;
};
PageEdit OffsetImages(const char* folder, const PageImages& images, unsigned res,
                      const PageOffset& offset);
