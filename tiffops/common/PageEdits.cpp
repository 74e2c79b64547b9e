/*
 * Edits the one or two images of a page in step, applying the same change to both. An edit is a
 * function that writes the new form of one image to a temporary name, and a shared replacing step
 * runs it over the images. Larger edits are chains: margins join up to two white strips, an offset
 * joins strips and then crops back to the old size. Later steps read the images under the same
 * names and so build on what earlier ones left. A chain stops at the first step that is not done
 * and returns its result.
 */
#include "tiffops/common/PageEdits.h"

#include <limits>
#include <utility>

#include "raster/geometry/RstDivide.h"
#include "tiffops/common/PageOperations.h"
#include "tiffops/common/PagePipeline.h"
#include "tiffops/common/PageTempFile.h"

namespace {

// Every image's new form through temporary files of one prefix.
template <class Make>
PageEdit replace_images(const char* folder, const PageImages& images, const char* prefix,
                        Make&& make) {
  const char* const prefixes[2] = {prefix, prefix};
  return ReplacePageImages(folder, images, prefixes, std::forward<Make>(make));
}

// Keeps a side within what the later casts to int can hold.
bool fits(int64_t side) { return side >= 1 && side <= std::numeric_limits<int32_t>::max(); }

}  // namespace

PageEdit RotateImages(const char* folder, const PageImages& images, unsigned res, int angle) {
  return replace_images(folder, images, "ROT", [&](int i, const char* temp) {
    return RotateOneTIFF(images.names[i], res, res, angle, temp);
  });
}

// All images are cut to one box, which must be known before the first is replaced. Each reader is
// therefore split in two: one half is used up finding the box, the other delivers the lines for
// the cut.
PageEdit ClipImages(const char* folder, const PageImages& images, int mode, unsigned res) {
  if (folder == nullptr || !images.complete()) return PageEdit::kNoImage;
  // Declared before the readers, so the files outlive them.
  PageImageFile files[2];
  PageChain firsts[2], seconds[2];
  for (int i = 0; i < images.count; ++i) {
    PageChain reader(files[i].open(images.names[i]));
    if (!reader) return PageEdit::kNoImage;
    RstDivide* tee = RstDivide::create(reader.get(), 0, 8);
    if (tee == nullptr) return PageEdit::kFailed;
    // Given up only once the tee exists; released earlier, a failed create would leave the reader
    // without an owner.
    reader.release();
    firsts[i].reset(tee->create_reader());
    seconds[i].reset(tee->create_reader());
    if (!firsts[i] && !seconds[i]) {
      // With neither reader made, no holder here would end the tee.
      tee->end();
      return PageEdit::kFailed;
    }
    if (!firsts[i] || !seconds[i]) return PageEdit::kFailed;
  }
  ContentBox box;
  bool inked;
  if (images.count == 2) {
    // Ink boxes (40,3)-(48,4) in one image and (8,7)-(16,8) in the other give (8,3)-(48,8) for
    // both.
    inked = UnionContentBox(firsts[0].get(), firsts[1].get(), mode, box);
    firsts[0].reset();
    firsts[1].reset();
  } else {
    int32_t x = 0, y = 0, w = 0, h = 0;
    // Takes the reader over and ends it. The zeros above stay when there is no ink.
    inked = ScanContentBox(firsts[0].release(), mode, x, y, w, h);
    box = ContentBox{x, y, x + w, y + h};
  }
  if (!inked) return PageEdit::kNoContent;
  return replace_images(folder, images, "CLP", [&](int i, const char* temp) {
    // Gives the second reader away, so this can run only once for an image.
    return ClipTIFFToRect(seconds[i].release(), box, res, res, temp);
  });
}

// One strip file serves all the images, so they must agree in the side it is joined along. It
// stays in scope until the last join is done.
PageEdit JoinWhiteStrip(const char* folder, const PageImages& images, unsigned res, int64_t width,
                        int64_t height, int side, const char* strip_prefix,
                        const char* join_prefix) {
  if (folder == nullptr || !images.complete()) return PageEdit::kNoImage;
  if (!fits(width) || !fits(height)) return PageEdit::kFailed;
  PageTempFile strip;
  if (!strip.make(folder, strip_prefix)) return PageEdit::kNoTempName;
  if (!MakeBlankTIFF(static_cast<int>(width), static_cast<int>(height), res, res,
                     strip.path().c_str())) {
    return PageEdit::kFailed;
  }
  return replace_images(folder, images, join_prefix, [&](int i, const char* temp) {
    return JoinTIFF(images.names[i], strip.path().c_str(), side, res, res, temp);
  });
}

MarginStrip GetMarginSizes(const PageMargins& margins, uint32_t page_width, uint32_t page_height,
                           bool first) {
  // The comparison exchanges the margins: with top 30 and under 50 the first strip gets 30 and the
  // second 50, with `swap` set 50 and 30.
  const int64_t margin = first == margins.swap ? margins.under : margins.top;
  MarginStrip strip;
  // For a page of 2000 by 1000 and a margin of 30, the first strip is 30 by 1000 on side 0 when
  // landscape, else 2000 by 30 on side 2.
  strip.width = margins.landscape ? margin : page_width;
  strip.height = margins.landscape ? page_height : margin;
  strip.side = margins.landscape ? (first ? 0 : 1) : (first ? 2 : 3);
  return strip;
}

PageEdit AddMarginStrips(const char* folder, const PageImages& images, unsigned res,
                         const PageMargins& margins) {
  if (margins.top == 0 && margins.under == 0) return PageEdit::kDone;
  if (!images.complete()) return PageEdit::kNoImage;
  for (const bool first : {true, false}) {
    uint32_t w = 0, h = 0;
    // Read again in each round, since the first strip has made the image larger.
    if (!PageImageSize(images.names[0], w, h)) return PageEdit::kNoImage;
    const MarginStrip s = GetMarginSizes(margins, w, h, first);
    // A margin of 0 gives an empty strip, which JoinWhiteStrip would refuse, so the round is
    // passed over.
    if (s.width <= 0 || s.height <= 0) continue;
    const PageEdit r = JoinWhiteStrip(folder, images, res, s.width, s.height, s.side,
                                      first ? "LMT" : "LMU", first ? "TM5" : "TM6");
    if (r != PageEdit::kDone) return r;
  }
  return PageEdit::kDone;
}

PageEdit OffsetImages(const char* folder, const PageImages& images, unsigned res,
                      const PageOffset& offset) {
  const int64_t dx = offset.dx, dy = offset.dy;
  if (dx == 0 && dy == 0) return PageEdit::kDone;
  if (!images.complete()) return PageEdit::kNoImage;
  // The + 1 lets an offset of 0 in one direction pass a test that asks for at least 1.
  if (dx < 0 || dy < 0 || !fits(dx + 1) || !fits(dy + 1)) return PageEdit::kFailed;
  uint32_t w = 0, h = 0;
  // Taken before the joins, because the crop at the end needs the old size. The first image's size
  // stands for the other too.
  if (!PageImageSize(images.names[0], w, h)) return PageEdit::kNoImage;
  if (dx != 0) {
    const PageEdit r = JoinWhiteStrip(folder, images, res, dx, h, offset.side_x, "OSW", "TM7");
    if (r != PageEdit::kDone) return r;
  }
  if (dy != 0) {
    // The first join has made the image dx wider, so this strip must span w + dx.
    const PageEdit r = JoinWhiteStrip(folder, images, res, w + dx, dy, offset.side_y, "OSH", "TM8");
    if (r != PageEdit::kDone) return r;
  }
  // Cut back to the page's size: the strips' side of the content stays.
  const int32_t x = offset.side_x == 1 ? static_cast<int32_t>(dx) : 0;
  const int32_t y = offset.side_y == 3 ? static_cast<int32_t>(dy) : 0;
  // A width of 1000 with dx 40 is 1040 after the join: side 1 keeps columns 40 to 1039, any other
  // side 0 to 999. Rows follow the same rule with side 3.
  return replace_images(folder, images, "OFC", [&](int i, const char* temp) {
    return CropTIFFToBox(images.names[i], x, y, static_cast<int32_t>(w), static_cast<int32_t>(h),
                         res, res, temp);
  });
}
