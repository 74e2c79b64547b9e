/*
 * Runs each page operation as a chain of raster nodes: a source (an opened file or a constant
 * colour) is wrapped by a rotate, clip or align node, and write_page_tiff takes the finished chain
 * and the output path. A Chain owns the nodes while the chain is built, and release() passes them
 * on at the last step. CropTIFFToBox is a front for ClipTIFFToRect, which also accepts a node from
 * any other caller. Rotate, crop and join compare the output with their sources before opening
 * anything.
 */
#include "tiffops/common/PageOperations.h"

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/color/RstGenerateConstantColorRaster.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstAlignX.h"
#include "raster/geometry/RstAlignY.h"
#include "raster/geometry/RstClip.h"
#include "raster/geometry/RstRotate90.h"
#include "tiffops/common/PagePipeline.h"

namespace {

using Chain = PageChain;

// True when both paths name one existing file: writing the output would
// empty a source while it is read.
bool same_file(const char* a, const char* b) {
  struct stat sa, sb;
  // Device and inode are compared, not text, so another spelling or a link to the same file is
  // caught. An output that does not exist yet fails stat and counts as different.
  return a != nullptr && b != nullptr && ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool MakeBlankTIFF(int width, int height, unsigned xres, unsigned yres, const char* path) {
  if (width < 1 || height < 1 || path == nullptr) return false;
  const RstHeader header(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, 1,
                         RstEncodeType::kRaw, RstColorType::gray_reverse());
  const uint8_t white = 0;
  Chain source(RstGenerateConstantColorRaster::create(header, &white));
  if (!source) return false;
  return write_page_tiff(source.release(), xres, yres, path);
}

bool RotateOneTIFF(const char* in, unsigned xres, unsigned yres, int angle, const char* out) {
  if (out == nullptr || same_file(in, out)) return false;
  PageImageFile file;
  Chain chain(file.open(in));
  if (!chain || !extend_chain(chain, RstRotate90::create(chain.get(), angle, true))) return false;
  return write_page_tiff(chain.release(), xres, yres, out);
}

bool ClipTIFFToRect(RstRead* node, const ContentBox& box, unsigned xres, unsigned yres,
                    const char* path) {
  Chain chain(node);
  // The node is already in the chain here, so a refused box still ends it. Equal edges mean an
  // empty box because right and bottom are exclusive.
  if (!chain || box.left < 0 || box.top < 0 || box.right <= box.left || box.bottom <= box.top) {
    return false;
  }
  const auto x = static_cast<uint32_t>(box.left), y = static_cast<uint32_t>(box.top);
  const auto w = static_cast<uint32_t>(box.right - box.left);
  const auto h = static_cast<uint32_t>(box.bottom - box.top);
  if (!extend_chain(chain, RstClip::create(chain.get(), x, y, w, h))) return false;
  return write_page_tiff(chain.release(), xres, yres, path);
}

bool CropTIFFToBox(const char* path, int32_t x, int32_t y, int32_t width, int32_t height,
                   unsigned xres, unsigned yres, const char* out) {
  if (out == nullptr || same_file(path, out) || width < 1 || height < 1) return false;
  PageImageFile file;
  RstRead* reader = file.open(path);
  if (reader == nullptr) return false;
  // Sums are taken in 64 bits and capped: x = 2147483640 with width 100 gives right = 2147483647.
  // A negative x or y is left for ClipTIFFToRect to refuse.
  const ContentBox box{
      x, y, static_cast<int32_t>(int64_t{x} + width > INT32_MAX ? INT32_MAX : x + width),
      static_cast<int32_t>(int64_t{y} + height > INT32_MAX ? INT32_MAX : y + height)};
  return ClipTIFFToRect(reader, box, xres, yres, out);
}

bool JoinTIFF(const char* first, const char* second, int side, unsigned xres, unsigned yres,
              const char* out) {
  if (side < 0 || side > 3 || out == nullptr || same_file(first, out) || same_file(second, out)) {
    return false;
  }
  PageImageFile first_file, second_file;
  Chain a(first_file.open(first, PageImageFile::Reader::kTIFF));
  if (!a) return false;
  Chain b(second_file.open(second, PageImageFile::Reader::kTIFF));
  if (!b) return false;
  // Sides 1 and 3 put `first` before `second`; 0 and 2 the other way round.
  const std::vector<RstRead*> list = side == 1 || side == 3
                                         ? std::vector<RstRead*>{a.get(), b.get()}
                                         : std::vector<RstRead*>{b.get(), a.get()};
  RstRead* joined = side >= 2 ? RstAlignY::create(list) : RstAlignX::create(list);
  if (joined == nullptr) return false;
  // Both chains keep their nodes until the join exists, so a null result or a throw from create
  // still ends them.
  a.release();
  b.release();
  return write_page_tiff(joined, xres, yres, out);
}

bool PageImageSize(const char* path, uint32_t& width, uint32_t& height) {
  PageImageFile file;
  Chain reader(file.open(path));
  if (!reader) return false;
  // The outputs are written only past this point; on false the caller's values are untouched.
  const RstHeader header(*reader);
  width = header.width;
  height = header.height;
  return true;
}
