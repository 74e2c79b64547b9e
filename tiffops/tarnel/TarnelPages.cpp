/*
 * Builds and edits the black and red images of a page as files in the work folder, passing their
 * names from call to call in the slots of the two records. The first band becomes the page images;
 * a later one goes to separate band files, which can get white rows on top and are then joined
 * below the page. Rotation, clipping, margins and offset hand both page images to shared helpers.
 * N-up works apart from this: one call composes a sheet per plane, the next draws ink on them. New
 * files belong to a PageTempFile until the call has succeeded.
 */
#include "tiffops/tarnel/TarnelPages.h"

#include <cstdint>
#include <string>

#include "platform/files/file_api.h"
#include "tiffops/common/BandImage.h"
#include "tiffops/common/NupSheet.h"
#include "tiffops/common/PageEdits.h"
#include "tiffops/common/PageOperations.h"
#include "tiffops/common/PagePipeline.h"
#include "tiffops/common/PageSlotName.h"
#include "tiffops/common/PageTempFile.h"

namespace {

// The two planes of a page, in the order every operation treats them.
enum Plane { kBlack = 0, kRed = 1 };

// An entry is null where the slot holds no usable name; callers that need a name must check for
// it.
PageImages page_images(const PageOutputParams& params) {
  PageImages images;
  images.names[kBlack] = page_slot_name(params.blackImage);
  images.names[kRed] = page_slot_name(params.redImage);
  images.count = 2;
  return images;
}

// The band files of a later band (tempName3, tempName4).
PageSlot& band_slot(WorkDirBuffer& dirs, int plane) {
  return plane == kBlack ? dirs.slot780 : dirs.slot1040;
}

// The export's answer: 1 when done or when there was nothing to do.
int answer(PageEdit edit) {
  // Only the single-image edits use this rule. The two combine calls compare with kDone
  // themselves, so no content counts as failure there.
  return edit == PageEdit::kDone || edit == PageEdit::kNoContent ? 1 : 0;
}

}  // namespace

int create_tiff_data(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  // Tested before the work folder, so band 0 succeeds even when no folder is named.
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
    // Band 1 gives ZN and ZNA. Band 3 with no black image named also starts the page, but with ZN
    // for both planes. Band 3 with a black image named gives TM1 and TMA1, and its files go to the
    // band slots.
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
  // From here the files outlive the call, and the names in the slots are the only hold on them.
  files[kBlack].keep();
  files[kRed].keep();
  return 1;
}

int combine_white_tiff(PageOutputParams* params, WorkDirBuffer* dirs, int target) {
  if (params == nullptr || dirs == nullptr || (target != 0 && target != 1)) return 0;
  const char* folder = page_slot_name(dirs->workFolder);
  if (folder == nullptr) return 0;
  // The skipped rows, sized by the whole rule as the bands are (fit and
  // resolution included) so that the widths match.
  PageOutputParams rows = *params;
  // The count of white rows stands in for the band height in a copy, so the caller's own
  // bandHeight is untouched.
  rows.bandHeight = params->whiteRows;
  const BandSize size = ScaledBandSize(rows);
  // Read back from the copy after sizing, so the white strip and both joins use the same
  // resolution. The caller's block keeps this value even if a later step fails.
  params->resolution = rows.resolution;
  PageImages planes = page_images(*params);
  if (target == 0) {
    planes.names[kBlack] = page_slot_name(dirs->slot780);
    planes.names[kRed] = page_slot_name(dirs->slot1040);
  }
  const unsigned res = params->resolution;
  PageTempFile white;
  // One white strip serves both planes. It is never kept, so it goes when the call returns.
  if (!white.make(folder, "WHT") || !WhiteBandTIFF(size, res, white.path().c_str())) {
    return 0;
  }
  // The white band first, the band below it.
  const char* const prefixes[2] = {"TM3", "TMA3"};
  return ReplacePageImages(folder, planes, prefixes,
                           [&](int plane, const char* temp) {
                             return JoinTIFF(white.path().c_str(), planes.names[plane], 3, res, res,
                                             temp);
                           }) == PageEdit::kDone
             ? 1
             : 0;
}

int combine_draw_tiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  const char* folder = page_slot_name(dirs->workFolder);
  if (folder == nullptr) return 0;
  const PageImages planes = page_images(*params);
  const char* const bands[2] = {page_slot_name(dirs->slot780), page_slot_name(dirs->slot1040)};
  // Both band files must be named. After a first band alone there are none, and the call gives 0.
  if (bands[kBlack] == nullptr || bands[kRed] == nullptr) return 0;
  const unsigned res = params->resolution;
  const char* const prefixes[2] = {"TM2", "TMA2"};
  // The page so far comes first and the band second, the reverse of the white join, where the new
  // rows go on top.
  if (ReplacePageImages(folder, planes, prefixes, [&](int plane, const char* temp) {
        return JoinTIFF(planes.names[plane], bands[plane], 3, res, res, temp);
      }) != PageEdit::kDone) {
    return 0;
  }
  // Reached only when both joins are done; after a failed join the band files stay named. Each
  // file is deleted before its slot is emptied, because the name was read from that slot.
  for (int plane : {kBlack, kRed}) {
    DeleteFileA(bands[plane]);
    set_page_slot(band_slot(*dirs, plane), "");
  }
  return 1;
}

// The folder name and the angle go on unchecked, so RotateImages gets a null folder when none is
// named.
int rotate_tiff(PageOutputParams* params, WorkDirBuffer* dirs, int angle) {
  if (params == nullptr || dirs == nullptr) return 0;
  return answer(RotateImages(page_slot_name(dirs->workFolder), page_images(*params),
                             params->resolution, angle));
}

int clip_tiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  return answer(ClipImages(page_slot_name(dirs->workFolder), page_images(*params), params->clipMode,
                           params->resolution));
}

int top_under_margin_tiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  PageMargins margins;
  margins.top = params->topMargin;
  margins.under = params->underMargin;
  // Any nonzero value counts as set, here and for landscape.
  margins.swap = params->marginSwap != 0;
  margins.landscape = params->landscape != 0;
  return answer(AddMarginStrips(page_slot_name(dirs->workFolder), page_images(*params),
                                params->resolution, margins));
}

int offset_tiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  PageOffset offset;
  offset.dx = params->offsetX;
  offset.side_x = params->offsetSideX;
  offset.dy = params->offsetY;
  offset.side_y = params->offsetSideY;
  return answer(OffsetImages(page_slot_name(dirs->workFolder), page_images(*params),
                             params->resolution, offset));
}

int create_nup_tiff(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  const char* folder = page_slot_name(dirs->workFolder);
  if (folder == nullptr) return 0;
  // The names are copied first: the block may be refilled by the caller.
  std::string copies[8];
  const char* names[8] = {};
  for (int k = 0; k < 8; ++k) {
    // A missing name leaves null at its own index, so the other pages keep their cells.
    if (const char* name = page_slot_name(params->nupNames[k])) {
      copies[k] = name;
      names[k] = copies[k].c_str();
    }
  }
  PageSlot* const slots[2] = {&dirs->slot260, &dirs->slot520};
  const char* const prefixes[2] = {"PRB", "PRR"};
  PageTempFile sheets[2];
  for (int plane : {kBlack, kRed}) {
    // Emptied before the sheet is made, so that a failure does not leave this slot naming an
    // earlier sheet.
    set_page_slot(*slots[plane], "");
    // Names 0 to 3 are the black pages and 4 to 7 the red ones: the second red page is
    // nupNames[5].
    if (!sheets[plane].make(folder, prefixes[plane]) ||
        !ComposeNupSheet(names + 4 * plane, sheets[plane].path().c_str(), *params)) {
      return 0;
    }
  }
  // If the red name cannot be stored, the black one is taken back, since neither sheet is kept.
  if (!set_page_slot(*slots[kBlack], sheets[kBlack].path()) ||
      !set_page_slot(*slots[kRed], sheets[kRed].path())) {
    set_page_slot(*slots[kBlack], "");
    return 0;
  }
  sheets[kBlack].keep();
  sheets[kRed].keep();
  return 1;
}

int ink_nup_tiff(PageOutputParams* params, WorkDirBuffer* dirs, const SheetInk* ink) {
  if (params == nullptr || dirs == nullptr || ink == nullptr) return 0;
  const char* folder = page_slot_name(dirs->workFolder);
  if (folder == nullptr) return 0;
  const PageSlot* const slots[2] = {&dirs->slot260, &dirs->slot520};
  // Black is finished before red is looked at. With a black sheet but no red one named, the answer
  // is 0 and the black sheet already carries its ink, so 0 does not mean that nothing changed.
  for (int plane : {kBlack, kRed}) {
    const char* sheet = page_slot_name(*slots[plane]);
    if (sheet == nullptr || sheet[0] == 0) return 0;
    // The sheet is renamed over: its name is copied before.
    const std::string path = sheet;
    if (!InkNupSheet(path.c_str(), *ink, plane, *params, folder)) return 0;
  }
  return 1;
}
