/*
 * Builds and edits the TIFF files of a page, whose names are passed between calls in the slots of
 * PageOutputParams and WorkDirBuffer. A band either starts the page file or waits in slot520 until
 * comb_tiff_file joins it; skipped rows wait in slot1040 as a white file for comb_white_tiff_file.
 * New files are made in the work folder and kept only once their name is in a slot. The later
 * calls rotate, clip, shift or widen a page already written, or compose up to four pages into the
 * sheet in slot260 and ink it.
 */
#include "tiffops/cobrin/CobrinPages.h"

#include <cstdlib>
#include <string>

#include "platform/files/file_api.h"
#include "tiffops/common/BandImage.h"
#include "tiffops/common/NupSheet.h"
#include "tiffops/common/PageEdits.h"
#include "tiffops/common/PageOperations.h"
#include "tiffops/common/PagePipeline.h"
#include "tiffops/common/PageSlotName.h"
#include "tiffops/common/PageTempFile.h"

// The last column is in tenths of a millimetre, the unit that n_rst_get_tiff_file_kind computes.
// The row with kind 0 ends the search, so it must stay last.
const PaperKindRow kPaperKinds[6] = {{1, 0, 8410}, {2, 0, 5940}, {3, 0, 4200},
                                     {4, 0, 2970}, {5, 0, 2100}, {0, 0, 0}};

namespace {

constexpr int kBandDone = 0;
constexpr int kBandFailed = -1;

// The one image of a page.
PageImages one_image(const char* name) {
  // The count is 1 even when the name is null, so it is the edit receiving the list that answers
  // for an empty slot.
  PageImages images;
  images.names[0] = name;
  images.count = 1;
  return images;
}

// The band's size in TIFF mode: zoom, fit without its closing conversion,
// then one resolution conversion.
BandSize tiff_band_size(PageOutputParams& params) {
  // params goes into all three steps by reference and they may change it. create_white_tiff_file
  // therefore passes a copy.
  BandSize size = BandZoomSize(params);
  FitBandSize(params, size, false);
  ConvertBandResolution(params, size);
  return size;
}

// An edit's answer in the N_RST_ exports: 1 done or nothing to do (a page
// that cannot be sized has nothing to edit), 0 failure.
int edit_answer(PageEdit edit) {
  return edit == PageEdit::kDone || edit == PageEdit::kNoContent || edit == PageEdit::kNoImage ? 1
                                                                                               : 0;
}

}  // namespace

int NearestPaperKind(uint32_t side) {
  int answer = kPaperKinds[0].kind;
  // The subtraction is done in 64 signed bits, so a side longer than the table's gives a negative
  // difference and not a huge unsigned one.
  int64_t best = std::llabs(int64_t{kPaperKinds[0].shorter_side} - side);
  for (int k = 1; kPaperKinds[k].kind != 0; ++k) {
    const int64_t distance = std::llabs(int64_t{kPaperKinds[k].shorter_side} - side);
    // With <= a tie goes to the later, smaller paper: 2535 is 435 away from both 2970 and 2100 and
    // gives kind 5.
    if (distance <= best) {
      answer = kPaperKinds[k].kind;
      best = distance;
    }
  }
  return answer;
}

int create_tiff_file(const char* in, const char* out) {
  if (in == nullptr || out == nullptr) return kBandFailed;
  // Declared before the reader so that it is destroyed after it.
  PageImageFile file;
  PageChain reader(file.open(in));
  if (!reader) return kBandFailed;
  // release() hands the reader over to the writer, so this function no longer ends it.
  return write_page_tiff(reader.release(), 300, 300, out) ? kBandDone : kBandFailed;
}

int create_tiff_file_from_memory(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return kBandFailed;
  // Band 0 writes nothing and counts as success, before the work folder is even looked at.
  if (params->bandNumber == 0) return kBandDone;
  const char* folder = page_slot_name(dirs->workFolder);
  if (folder == nullptr) return kBandFailed;
  // A later band also starts the page when no earlier one has left a page file. Otherwise it goes
  // to slot520, and the page file stays untouched until the join.
  const bool starts = params->bandNumber == 1 || page_slot_name(params->blackImage) == nullptr;
  PageSlot& slot = starts ? params->blackImage : dirs->slot520;
  const BandSize size = tiff_band_size(*params);
  PageTempFile file;
  // The steps run in this order and stop at the first failure, so the slot never names a file that
  // was not fully written.
  if (!file.make(folder, starts ? "ZN" : "TM1") ||
      !BandToTIFFSized(params->blackPlane, file.path().c_str(), *params, size) ||
      !set_page_slot(slot, file.path())) {
    return kBandFailed;
  }
  // Reached only when the slot holds the name; on every failure path the file goes out of scope
  // without being kept.
  file.keep();
  return kBandDone;
}

int create_white_tiff_file(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return kBandFailed;
  const char* folder = page_slot_name(dirs->workFolder);
  if (folder == nullptr) return kBandFailed;
  // The skipped rows, scaled as the bands are (fit included) so that the
  // widths match; the resolution written stays as the bands set it.
  const uint16_t resolution = params->resolution;
  // The sizing runs on a copy, so neither the changed height nor anything the sizing sets reaches
  // the caller's page.
  PageOutputParams rows = *params;
  rows.bandHeight = params->whiteRows;
  const BandSize size = tiff_band_size(rows);
  PageTempFile white;
  if (!white.make(folder, "WHT") || !WhiteBandTIFF(size, resolution, white.path().c_str()) ||
      !set_page_slot(dirs->slot1040, white.path())) {
    return kBandFailed;
  }
  white.keep();
  return kBandDone;
}

int comb_white_tiff_file(PageOutputParams* params, WorkDirBuffer* dirs, int target) {
  if (params == nullptr || dirs == nullptr || (target != 0 && target != 1)) return kBandFailed;
  const char* white = page_slot_name(dirs->slot1040);
  // Target 1 puts the white rows before the page file, target 0 before the band waiting in
  // slot520.
  const char* other = page_slot_name(target == 1 ? params->blackImage : dirs->slot520);
  if (white == nullptr || other == nullptr) return kBandFailed;
  const unsigned res = params->resolution;
  const char* const prefixes[2] = {"TM3", "TM3"};
  // The join is written to a temporary file that then replaces the other image, with the white
  // rows first. If it fails, the white file and its slot stay as they were.
  if (ReplacePageImages(page_slot_name(dirs->workFolder), one_image(other), prefixes,
                        [&](int, const char* temp) {
                          return JoinTIFF(white, other, 3, res, res, temp);
                        }) != PageEdit::kDone) {
    return kBandFailed;
  }
  // The name comes from the slot, so the file must be deleted before the slot is cleared.
  DeleteFileA(white);
  set_page_slot(dirs->slot1040, "");
  return kBandDone;
}

int comb_tiff_file(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return kBandFailed;
  const char* page = page_slot_name(params->blackImage);
  const char* band = page_slot_name(dirs->slot520);
  // Both files must exist: the first band of a page has nothing to join and must not come here.
  if (page == nullptr || band == nullptr) return kBandFailed;
  const unsigned res = params->resolution;
  const char* const prefixes[2] = {"TM2", "TM2"};
  // The page is the first image and the band the second, so repeated calls build the page in band
  // order.
  if (ReplacePageImages(page_slot_name(dirs->workFolder), one_image(page), prefixes,
                        [&](int, const char* temp) {
                          return JoinTIFF(page, band, 3, res, res, temp);
                        }) != PageEdit::kDone) {
    return kBandFailed;
  }
  DeleteFileA(band);
  set_page_slot(dirs->slot520, "");
  return kBandDone;
}

int rotate_tiff_file(PageOutputParams* params, WorkDirBuffer* dirs, int angle) {
  if (params == nullptr || dirs == nullptr) return kBandFailed;
  // Only a finished rotation counts as success; a page without an image is a failure here, unlike
  // in edit_answer.
  return RotateImages(page_slot_name(dirs->workFolder),
                      one_image(page_slot_name(params->blackImage)), params->resolution,
                      angle) == PageEdit::kDone
             ? kBandDone
             : kBandFailed;
}

int create_nup_tiff_file(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return kBandFailed;
  const char* folder = page_slot_name(dirs->workFolder);
  if (folder == nullptr) return kBandFailed;
  std::string copies[4];
  const char* names[4] = {};
  // An empty slot leaves a null at its own place, so the other pages keep their position: with
  // slots 0 and 2 filled, names 1 and 3 stay null.
  for (int k = 0; k < 4; ++k) {
    if (const char* name = page_slot_name(params->nupNames[k])) {
      copies[k] = name;
      names[k] = copies[k].c_str();
    }
  }
  // Cleared before composing, so that after a failure the slot does not still name an earlier
  // sheet.
  set_page_slot(dirs->slot260, "");
  PageTempFile sheet;
  if (!sheet.make(folder, "PRI") || !ComposeNupSheet(names, sheet.path().c_str(), *params) ||
      !set_page_slot(dirs->slot260, sheet.path())) {
    return kBandFailed;
  }
  sheet.keep();
  return kBandDone;
}

int ink_nup_tiff_file(PageOutputParams* params, WorkDirBuffer* dirs, const SheetInk* ink) {
  if (params == nullptr || dirs == nullptr || ink == nullptr) return kBandFailed;
  const char* folder = page_slot_name(dirs->workFolder);
  const char* sheet = page_slot_name(dirs->slot260);
  if (folder == nullptr || sheet == nullptr || sheet[0] == 0) return kBandFailed;
  // The path is copied, so inking does not depend on the slot's contents while it runs.
  const std::string path = sheet;
  return InkNupSheet(path.c_str(), *ink, 0, *params, folder) ? kBandDone : kBandFailed;
}

int n_rst_clip_tiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  // Three answers: 1 for clipped or nothing to clip, 0 for no image, -1 for a failed edit.
  // edit_answer cannot be used here because it counts a missing image as 1.
  switch (ClipImages(page_slot_name(dirs->workFolder),
                     one_image(page_slot_name(params->blackImage)), params->clipMode,
                     params->resolution)) {
    case PageEdit::kDone:
    case PageEdit::kNoContent:
      return 1;
    case PageEdit::kNoImage:
      return 0;
    default:
      return -1;
  }
}

int n_rst_offset_tiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  PageOffset offset;
  offset.dx = params->offsetX;
  offset.side_x = params->offsetSideX;
  offset.dy = params->offsetY;
  offset.side_y = params->offsetSideY;
  // Shifts the file in pageFile, while clipping and rotation work on blackImage.
  return edit_answer(OffsetImages(page_slot_name(dirs->workFolder),
                                  one_image(page_slot_name(params->pageFile)), params->resolution,
                                  offset));
}

int n_rst_top_under_margin_tiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  PageMargins margins;
  margins.top = params->topMargin;
  margins.under = params->underMargin;
  margins.swap = params->marginSwap != 0;
  margins.landscape = params->landscape != 0;
  return edit_answer(AddMarginStrips(page_slot_name(dirs->workFolder),
                                     one_image(page_slot_name(params->pageFile)),
                                     params->resolution, margins));
}

int n_rst_get_tiff_file_kind(PageOutputParams* params, int* orientation, int* kind) {
  if (params == nullptr || orientation == nullptr || kind == nullptr) return 0;
  *kind = 0;
  uint32_t w = 0, h = 0;
  // The zero check protects the division below. On this path kind is already 0, while orientation
  // keeps the caller's value.
  if (!PageImageSize(page_slot_name(params->pageFile), w, h) || params->resolution == 0) {
    return 0;
  }
  *orientation = w < h ? 0 : 1;
  // 64 bits keep the product with 254 from overflowing. A page of 2480 by 3508 at 300 dpi gives
  // 2480 * 254 / 300 = 2099 tenths of a millimetre, which is nearest to 2100 and so kind 5.
  const uint64_t shorter = w < h ? w : h;
  *kind = NearestPaperKind(static_cast<uint32_t>(shorter * 254 / params->resolution));
  return 1;
}

int n_rst_create_margin(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  const int mode = params->labelMarginMode, kind = params->paperKind;
  if (mode == 0 || kind < 1 || kind > 5) return 0;
  const int64_t res = params->resolution;
  // The strip is 50 mm for mode 2 with kind 5 and 12 mm otherwise, turned into pixels and rounded
  // down: at 300 dpi 590 and 141.
  const int64_t m = (mode == 2 && kind == 5 ? 500 : 120) * res / 254;
  const bool upright = params->paperOrientation == 0;
  int side;
  if (mode == 1) {
    side = kind == 5 ? (upright ? 1 : 3) : (upright ? 3 : 1);
  } else if (kind == 5) {
    side = upright ? 2 : 1;
  } else {
    const bool odd = kind == 1 || kind == 3;
    // The comparison flips the side with either input: kind 3 upright gives 3, kind 3 turned gives
    // 1, kind 2 upright gives 1 and kind 2 turned gives 3.
    side = odd == upright ? 3 : 1;
  }
  const char* page = page_slot_name(params->pageFile);
  uint32_t w = 0, h = 0;
  if (!PageImageSize(page, w, h)) return 0;
  // Sides 2 and 3 take a strip as wide as the page, side 1 one as high as the page. For 2480 by
  // 3508 and a 141 pixel margin that is 2480 by 141 or 141 by 3508.
  const bool across = side == 2 || side == 3;
  return JoinWhiteStrip(page_slot_name(dirs->workFolder), one_image(page), params->resolution,
                        across ? w : m, across ? m : h, side, "TOW", "TM9") == PageEdit::kDone
             ? 1
             : 0;
}
