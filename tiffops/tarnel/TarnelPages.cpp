#include "tiffops/tarnel/TarnelPages.h"

#include <cstdint>
#include <string>

#include "platform/files/file_api.h"
#include "raster/geometry/RstDivide.h"
#include "tiffops/common/BandImage.h"
#include "tiffops/common/NupSheet.h"
#include "tiffops/common/PageContent.h"
#include "tiffops/common/PageOperations.h"
#include "tiffops/common/PagePipeline.h"
#include "tiffops/common/PageSlotName.h"
#include "tiffops/common/PageTempFile.h"

namespace {

// The two planes of a page, in the order every operation treats them.
enum Plane { kBlack = 0, kRed = 1 };

// Makes both planes' new images in temporary files (`make` (plane, temporary
// path) writes one), then renames both over `targets`. False, neither target
// touched and no temporary file left, when a name cannot be made or an image
// cannot be written; a rename that fails leaves its target as it was.
template <class Make>
bool replace_planes(const char* folder, const char* const prefixes[2], const char* const targets[2],
                    Make&& make) {
  if (folder == nullptr || targets[kBlack] == nullptr || targets[kRed] == nullptr) return false;
  PageTempFile temps[2];
  for (int plane : {kBlack, kRed}) {
    if (!temps[plane].make(folder, prefixes[plane]) || !make(plane, temps[plane].path().c_str())) {
      return false;
    }
  }
  const bool black = temps[kBlack].replace(targets[kBlack]);
  return temps[kRed].replace(targets[kRed]) && black;
}

// The page's plane images; null entries for empty slots.
struct PlaneNames {
  const char* names[2];
};

PlaneNames page_images(const PageOutputParams& params) {
  return {{page_slot_name(params.blackImage), page_slot_name(params.redImage)}};
}

// The band files of a later band (tempName3, tempName4).
PageSlot& band_slot(WorkDirBuffer& dirs, int plane) {
  return plane == kBlack ? dirs.slot780 : dirs.slot1040;
}

// `image` joined with a white strip of width x height on `side` (as
// JoinTIFF), through a strip file made with `strip_prefix`, for both planes.
bool join_strip(const PageOutputParams& params, const char* folder, const PlaneNames& planes,
                int64_t width, int64_t height, int side, const char* strip_prefix,
                const char* join_prefix) {
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return false;
  const unsigned res = params.resolution;
  PageTempFile strip;
  if (!strip.make(folder, strip_prefix) ||
      !MakeBlankTIFF(static_cast<int>(width), static_cast<int>(height), res, res,
                     strip.path().c_str())) {
    return false;
  }
  const char* const prefixes[2] = {join_prefix, join_prefix};
  return replace_planes(folder, prefixes, planes.names, [&](int plane, const char* temp) {
    return JoinTIFF(planes.names[plane], strip.path().c_str(), side, res, res, temp);
  });
}

}  // namespace

int create_tiff_data(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  if (params->bandNumber == 0) return 1;
  const char* folder = page_slot_name(dirs->workFolder);
  if (folder == nullptr) return 0;
  uint8_t* const bands[2] = {params->blackPlane, params->redPlane};
  PageSlot* const images[2] = {&params->blackImage, &params->redImage};
  // The black image decides for both planes whether the band starts the page:
  // the red image is started by the same band.
  const bool starts = params->bandNumber == 1 || page_slot_name(params->blackImage) == nullptr;
  PageTempFile files[2];
  for (int plane : {kBlack, kRed}) {
    const char* prefix = starts ? (plane == kBlack || params->bandNumber > 1 ? "ZN" : "ZNA")
                                : (plane == kBlack ? "TM1" : "TMA1");
    if (!files[plane].make(folder, prefix) ||
        !BandToTIFF(bands[plane], files[plane].path().c_str(), params)) {
      return 0;
    }
  }
  // Both planes are written: only now are they named in the block.
  for (int plane : {kBlack, kRed}) {
    PageSlot& slot = starts ? *images[plane] : band_slot(*dirs, plane);
    if (!set_page_slot(slot, files[plane].path())) return 0;
  }
  files[kBlack].keep();
  files[kRed].keep();
  return 1;
}

int combine_white_tiff(PageOutputParams* params, WorkDirBuffer* dirs, int target) {
  if (params == nullptr || dirs == nullptr || (target != 0 && target != 1)) return 0;
  const char* folder = page_slot_name(dirs->workFolder);
  if (folder == nullptr) return 0;
  // Sized by the whole rule, as the band it stands above, so that the widths
  // match.
  const BandSize size = ScaledBandSize(*params);
  const PlaneNames planes =
      target == 1 ? page_images(*params)
                  : PlaneNames{{page_slot_name(dirs->slot780), page_slot_name(dirs->slot1040)}};
  // The white band goes above: the white band first, the band below it.
  const unsigned res = params->resolution;
  PageTempFile white;
  if (size.width < 1 || size.height < 1 || size.width > INT32_MAX || size.height > INT32_MAX ||
      !white.make(folder, "WHT") ||
      !MakeBlankTIFF(static_cast<int>(size.width), static_cast<int>(size.height), res, res,
                     white.path().c_str())) {
    return 0;
  }
  const char* const prefixes[2] = {"TM3", "TMA3"};
  return replace_planes(folder, prefixes, planes.names,
                        [&](int plane, const char* temp) {
                          return JoinTIFF(white.path().c_str(), planes.names[plane], 3, res, res,
                                          temp);
                        })
             ? 1
             : 0;
}

int combine_draw_tiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  const char* folder = page_slot_name(dirs->workFolder);
  if (folder == nullptr) return 0;
  const PlaneNames planes = page_images(*params);
  const char* const bands[2] = {page_slot_name(dirs->slot780), page_slot_name(dirs->slot1040)};
  if (bands[kBlack] == nullptr || bands[kRed] == nullptr) return 0;
  const unsigned res = params->resolution;
  const char* const prefixes[2] = {"TM2", "TMA2"};
  if (!replace_planes(folder, prefixes, planes.names, [&](int plane, const char* temp) {
        return JoinTIFF(planes.names[plane], bands[plane], 3, res, res, temp);
      })) {
    return 0;
  }
  for (int plane : {kBlack, kRed}) {
    DeleteFileA(bands[plane]);
    set_page_slot(band_slot(*dirs, plane), "");
  }
  return 1;
}

int rotate_tiff(PageOutputParams* params, WorkDirBuffer* dirs, int angle) {
  if (params == nullptr || dirs == nullptr) return 0;
  const PlaneNames planes = page_images(*params);
  const unsigned res = params->resolution;
  const char* const prefixes[2] = {"ROT", "ROT"};
  return replace_planes(page_slot_name(dirs->workFolder), prefixes, planes.names,
                        [&](int plane, const char* temp) {
                          return RotateOneTIFF(planes.names[plane], res, res, angle, temp);
                        })
             ? 1
             : 0;
}

int clip_tiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  const char* folder = page_slot_name(dirs->workFolder);
  const PlaneNames planes = page_images(*params);
  if (folder == nullptr) return 0;
  // Each plane is read through a tee without a buffer: the first reader
  // finds the box, the second reads the image again from its first line for
  // the crop.
  PageImageFile files[2];
  PageChain seconds[2];
  PageChain firsts[2];
  for (int plane : {kBlack, kRed}) {
    PageChain reader(files[plane].open(planes.names[plane]));
    if (!reader) return 0;
    RstDivide* tee = RstDivide::create(reader.get(), 0, 8);
    if (tee == nullptr) return 0;
    reader.release();
    firsts[plane].reset(tee->create_reader());
    seconds[plane].reset(tee->create_reader());
    if (!firsts[plane] || !seconds[plane]) {
      if (!firsts[plane] && !seconds[plane]) tee->end();
      return 0;
    }
  }
  ContentBox box;
  const bool inked =
      UnionContentBox(firsts[kBlack].get(), firsts[kRed].get(), params->clipMode, box);
  firsts[kBlack].reset();
  firsts[kRed].reset();
  if (!inked) return 1;
  const unsigned res = params->resolution;
  const char* const prefixes[2] = {"CLP", "CLP"};
  return replace_planes(folder, prefixes, planes.names,
                        [&](int plane, const char* temp) {
                          return ClipTIFFToRect(seconds[plane].release(), box, res, res, temp);
                        })
             ? 1
             : 0;
}

int top_under_margin_tiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  if (params->topMargin == 0 && params->underMargin == 0) return 1;
  const char* folder = page_slot_name(dirs->workFolder);
  const PlaneNames planes = page_images(*params);
  if (folder == nullptr) return 0;
  const bool landscape = params->landscape != 0;
  const int64_t first = params->marginSwap != 0 ? params->underMargin : params->topMargin;
  const int64_t second = params->marginSwap != 0 ? params->topMargin : params->underMargin;
  // The first strip above (left of a landscape page), the second below
  // (right); each sized by the image as it stands before it.
  struct Strip {
    int64_t margin;
    int side;
    const char* strip_prefix;
    const char* join_prefix;
  };
  const Strip strips[2] = {{first, landscape ? 0 : 2, "LMT", "TM5"},
                           {second, landscape ? 1 : 3, "LMU", "TM6"}};
  for (const Strip& s : strips) {
    uint32_t w = 0, h = 0;
    if (!PageImageSize(planes.names[kBlack], w, h)) return 0;
    const int64_t width = landscape ? s.margin : w, height = landscape ? h : s.margin;
    if (width <= 0 || height <= 0) continue;
    if (!join_strip(*params, folder, planes, width, height, s.side, s.strip_prefix,
                    s.join_prefix)) {
      return 0;
    }
  }
  return 1;
}

int offset_tiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  if (params->offsetX == 0 && params->offsetY == 0) return 1;
  const char* folder = page_slot_name(dirs->workFolder);
  const PlaneNames planes = page_images(*params);
  if (folder == nullptr) return 0;
  uint32_t w = 0, h = 0;
  if (!PageImageSize(planes.names[kBlack], w, h)) return 0;
  const int64_t dx = params->offsetX, dy = params->offsetY;
  if (dx < 0 || dy < 0) return 0;
  if (dx != 0 && !join_strip(*params, folder, planes, dx, h, params->offsetSideX, "OSW", "TM7")) {
    return 0;
  }
  if (dy != 0 &&
      !join_strip(*params, folder, planes, w + dx, dy, params->offsetSideY, "OSH", "TM8")) {
    return 0;
  }
  // Cut back to the page's size: the strips' side of the content stays.
  ContentBox box;
  box.left = params->offsetSideX == 1 ? static_cast<int32_t>(dx) : 0;
  box.top = params->offsetSideY == 3 ? static_cast<int32_t>(dy) : 0;
  box.right = box.left + static_cast<int32_t>(w);
  box.bottom = box.top + static_cast<int32_t>(h);
  const unsigned res = params->resolution;
  const char* const prefixes[2] = {"OFC", "OFC"};
  return replace_planes(folder, prefixes, planes.names,
                        [&](int plane, const char* temp) {
                          PageImageFile file;
                          RstRead* reader = file.open(planes.names[plane]);
                          return reader != nullptr && ClipTIFFToRect(reader, box, res, res, temp);
                        })
             ? 1
             : 0;
}

int create_nup_tiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  const char* folder = page_slot_name(dirs->workFolder);
  if (folder == nullptr) return 0;
  // The names are copied first: the block may be refilled by the caller.
  std::string copies[8];
  const char* names[8] = {};
  for (int k = 0; k < 8; ++k) {
    if (const char* name = page_slot_name(params->nupNames[k])) {
      copies[k] = name;
      names[k] = copies[k].c_str();
    }
  }
  PageSlot* const slots[2] = {&dirs->slot260, &dirs->slot520};
  const char* const prefixes[2] = {"PRB", "PRR"};
  PageTempFile sheets[2];
  for (int plane : {kBlack, kRed}) {
    set_page_slot(*slots[plane], "");
    if (!sheets[plane].make(folder, prefixes[plane]) ||
        !ComposeNupSheet(names + 4 * plane, sheets[plane].path().c_str(), *params)) {
      return 0;
    }
  }
  if (!set_page_slot(*slots[kBlack], sheets[kBlack].path()) ||
      !set_page_slot(*slots[kRed], sheets[kRed].path())) {
    set_page_slot(*slots[kBlack], "");
    return 0;
  }
  sheets[kBlack].keep();
  sheets[kRed].keep();
  return 1;
}
