/*
 * Decides whether paper margins still leave room and handles the papers where they do not. The
 * checks read the orientation from the settings, pick stored or given margins and leave the sum to
 * UiCnstIaMarginsFit. UiCnstIaListChangedPapers collects failing ids in a fixed array, which
 * UiCnstIaFormatPaperList turns into text and UiCnstIaResetPaperMargins uses to write default
 * margins. In that array zero means an unused entry, and zeros may stand between ids.
 */
#include "driver/settings/changes/UiCnstIa.h"

#include <initializer_list>
#include <utility>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/changes/UiCnstIaMargins.h"
#include "driver/settings/changes/UiCom.h"
#include "driver/settings/constraints/CnstSize.h"
#include "driver/settings/constraints/CnstText.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/store/PpMgnReg.h"
#include "driver/settings/store/UsrReg.h"

namespace {

constexpr WORD kOrientationItem = 7;
// The three custom paper items are bases to which the slot of the paper is added. They lie ten
// apart, so slots 0 to 9 do not run into the next group.
constexpr WORD kCustomWidthItem = 5407;
constexpr WORD kCustomLengthItem = 5417;
constexpr WORD kCustomNameItem = 5427;
constexpr std::size_t kBareLinesChars = 1024;  // 2048 bytes

// The model's registry key text (header field 31), released with the holder.
struct ModelKey {
  // Test ok before using the text. The destructor releases the text even when ok is false, and
  // copying is disabled because two holders would release the same text.
  DddWideText text{};
  bool ok = false;
  explicit ModelKey(DddInstance* ddd) {
    ok = ddd != nullptr && DAccessGetRegistryKey(ddd->model, 0, &text) == kDddOk &&
         text.text != nullptr;
  }
  ~ModelKey() { DddFreeText(&text); }
  ModelKey(const ModelKey&) = delete;
  ModelKey& operator=(const ModelKey&) = delete;
};

bool ReadOrientation(const CnstContext* ctx, LONG* orientation) {
  return DdmReadInt(kOrientationItem, ctx->settings, ctx->device, orientation);
}

// The per-user margin store is keyed by the printer's identity (PRNID); a
// printer that has none yet (never initialised) has no store.
bool HasMarginStore(HANDLE printer) {
  BYTE id[kUsrRegPrnIdSize] = {};
  return UsrRegReadPrnId(printer, id) != 0;
}

// The user's margins of a paper for an orientation. Without a margin store
// every paper has the default margins; any other failure of the store is an
// error.
bool StoredMargins(HANDLE printer, WORD paperId, const WCHAR* machineText, LONG orientation,
                   LONG margins[4]) {
  const int read =
      PpMgnRegGetMargins(printer, paperId, margins, machineText, static_cast<int>(orientation));
  // A missing path counts as "no store" only when the printer has no identity either; with an
  // identity it stays an error.
  if (read == kPpMgnOk) return true;
  return read == kPpMgnNoPath && !HasMarginStore(printer) &&
         PpMgnRegGetDefaultMargins(margins, static_cast<int>(orientation)) == kPpMgnOk;
}

// A string of the given module, or of the driver's own resource file.
WCHAR* Load(const ResModule* module, UINT id) {
  // The caller owns the returned text and releases it with PSMEM_FREE.
  return CnstLoadString(module != nullptr ? module : LibGetResourceModule(), id, 256);
}

}  // namespace

int UiCnstIaCheckMargins(HANDLE printer, const CnstContext* ctx, WORD paperId, int dimension,
                         const LONG margins[4], const WORD size[2], bool useStored) {
  if (ctx == nullptr) return 0;
  LONG orientation = 0;
  if (!ReadOrientation(ctx, &orientation)) return 0;
  if (useStored) {
    if (size == nullptr) return 0;
    ModelKey key(ctx->ddd);
    LONG stored[4] = {};
    if (!key.ok || !StoredMargins(printer, paperId, key.text.text, orientation, stored)) return 0;
    // Sizes and margins are in tenths of a millimetre. With default margins of 46 on each side, a
    // portrait width of 92 gives -1, because 46 + 46 is not less than 92, while 93 gives 1.
    return UiCnstIaMarginsFit(orientation, dimension, stored, size[0], size[1], true);
  }
  WORD width = 0, height = 0;
  if (margins == nullptr || CnstGetPaperSize(ctx, nullptr, paperId, &width, &height) != 0)
    return 0;
  return UiCnstIaMarginsFit(orientation, dimension, margins, width, height, false);
}

int UiCnstIaApplyMargins(HANDLE printer, const CnstContext* ctx, const LONG margins[4],
                         WORD paperId, int sideOrDimension, LONG value, bool sizeMode) {
  if (sizeMode) {
    if (sideOrDimension != 0 && sideOrDimension != 1) return 0;
    WORD size[2] = {0, 0};
    // The other entry can stay 0, since the check of stored margins reads only the size of the
    // requested dimension.
    size[sideOrDimension] = static_cast<WORD>(value);
    return UiCnstIaCheckMargins(printer, ctx, paperId, sideOrDimension, nullptr, size, true);
  }
  if (margins == nullptr) return 0;
  // The proposed value goes into a copy, so the caller's margins stay as they were whatever the
  // answer is.
  LONG copy[4] = {margins[0], margins[1], margins[2], margins[3]};
  if (!UiComSetMarginSides(copy, sideOrDimension, value, value, value, value)) return 0;
  if (sideOrDimension != kUiMarginAllSides)
    return UiCnstIaCheckMargins(printer, ctx, paperId, sideOrDimension, copy, nullptr, false);
  // All four sides changed: both dimensions must leave room.
  int answer = 1;
  // Here 0 and 1 are margin indexes. Those two margins lie along different dimensions in either
  // orientation, so the two calls cover both width and height. An error ends the loop at once,
  // while a -1 is kept even if the other dimension fits.
  for (int dimension : {0, 1}) {
    const int check = UiCnstIaCheckMargins(printer, ctx, paperId, dimension, copy, nullptr, false);
    if (check == 0) return 0;
    if (check == -1) answer = -1;
  }
  return answer;
}

int UiCnstIaListChangedPapers(HANDLE printer, void* settings, void* device, DddInstance* ddd,
                              WORD papers[kUiChangedPaperSlots]) {
  if (papers == nullptr || ddd == nullptr) return 0;
  // Cleared before anything can fail, so that an early return does not leave old ids in the array.
  for (int i = 0; i < kUiChangedPaperSlots; ++i) papers[i] = 0;
  // Without a margin store no stored margins can have stopped fitting, and
  // there would be none to reset.
  if (!HasMarginStore(printer)) return 1;
  const CnstContext ctx{ddd, settings, device};
  const int count = DAccessGetRecordCount(ddd->model, kDddPaper);
  int answer = 1;
  int taken = 0;
  // Record ordinals start at 1. The limit counts papers whose size pairs differ, whether or not
  // their margins fit.
  for (int n = 1; n <= count && taken < kUiChangedPaperMax; ++n) {
    DddRecord* record = nullptr;
    if (DAccessReadRecordByOrdinal(TRUE, ddd->model, ddd->common, kDddPaper,
                                   static_cast<WORD>(n), &record) != kDddOk)
      return 0;
    const auto* paper = reinterpret_cast<const DddPaperRecord*>(record);
    const bool differs = paper->size.a != paper->size2.a || paper->size.b != paper->size2.b;
    // The id and the comparison are taken out first because the record is released on the next
    // line.
    const WORD id = paper->head.key;
    DAccessFreeRecord(reinterpret_cast<void**>(&record), -1);
    if (!differs) continue;
    // The position advances for each differing paper, even one that fits. If the first fits and
    // the second does not, papers[0] stays 0 and papers[1] holds the id, so readers must skip
    // zeros instead of stopping at one.
    const int position = taken++;
    WORD size[2] = {};
    if (CnstGetPaperSize(&ctx, nullptr, id, &size[0], &size[1]) != 0) return 0;
    for (int dimension : {0, 1}) {
      const int check = UiCnstIaCheckMargins(printer, &ctx, id, dimension, nullptr, size, true);
      if (check == 1) continue;
      answer = check;
      if (check == -1) papers[position] = id;
      // One dimension without room is enough to list the paper, and leaving the loop keeps the
      // other dimension from changing the answer.
      break;
    }
  }
  return answer;
}

int UiCnstIaResetPaperMargins(HANDLE printer, const CnstContext* ctx,
                              const WORD papers[kUiChangedPaperSlots]) {
  if (printer == nullptr || ctx == nullptr || papers == nullptr) return 0;
  LONG orientation = 0;
  LONG margins[4] = {};
  ModelKey key(ctx->ddd);
  if (!ReadOrientation(ctx, &orientation) || !key.ok ||
      PpMgnRegGetDefaultMargins(margins, static_cast<int>(orientation)) != kPpMgnOk)
    return 0;
  // Only the first ten entries are used. A failed write ends the loop, and papers written before
  // it keep their new margins.
  for (int i = 0; i < kUiChangedPaperMax; ++i) {
    if (papers[i] == 0) continue;
    if (PpMgnRegSetMargins(printer, papers[i], margins, key.text.text,
                           static_cast<int>(orientation)) != kPpMgnOk)
      return 0;
  }
  return 1;
}

int UiCnstIaDefaultMarginText(const ResModule* module, WCHAR** text) {
  if (text == nullptr) return 0;
  *text = nullptr;
  LONG margins[4] = {};
  if (PpMgnRegGetDefaultMargins(margins, 1) != kPpMgnOk) return 0;
  ULONGLONG slot = 0;
  // The margin goes through a value slot because the formatter takes typed values. With one
  // decimal, 46 becomes "4.6".
  DdmIntToValue(kItemTypeU32, &slot, margins[3]);
  WCHAR* number = nullptr;
  if (!UiComFormatValueText(&number, 1, false, kItemTypeU32, &slot)) return 0;
  WCHAR* unit = Load(module, kUiStringMillimetre);
  CnstText out;
  out.append(number);
  out.append(u" ");
  out.append(unit);
  PSMEM_FREE(number);
  // Tested only after the number is released, so that a missing unit string does not leak it.
  if (unit == nullptr) return 0;
  PSMEM_FREE(unit);
  *text = out.release();
  return *text != nullptr ? 1 : 0;
}

int UiCnstIaPaperText(const ResModule* module, const CnstContext* ctx, WORD paperId,
                      WCHAR** text) {
  if (text == nullptr) return 0;
  *text = nullptr;
  // A negative index means the paper is not a custom one. Paper 262 has index 0 and so uses items
  // 5407, 5417 and 5427.
  const int slot = LibCustomPaperIndex(paperId);
  if (ctx == nullptr || slot < 0) return 0;
  const WCHAR* name = nullptr;
  LONG width = 0, height = 0;
  if (!DdmReadText(static_cast<WORD>(kCustomNameItem + slot), ctx->settings, ctx->device, &name) ||
      !DdmReadInt(static_cast<WORD>(kCustomWidthItem + slot), ctx->settings, ctx->device, &width) ||
      !DdmReadInt(static_cast<WORD>(kCustomLengthItem + slot), ctx->settings, ctx->device, &height))
    return 0;
  WCHAR* by = Load(module, kUiStringBy);
  WCHAR* unit = Load(module, kUiStringMillimetre);
  WCHAR* reset = Load(module, kUiStringMarginsReset);
  // All three strings are requested before this test, and the loop at the end frees whichever were
  // loaded.
  const bool loaded = by != nullptr && unit != nullptr && reset != nullptr;
  if (loaded) {
    WCHAR w[16] = {}, h[16] = {};
    const std::pair<LONG, WCHAR*> sizes[] = {{width, w}, {height, h}};
    for (const auto& [value, out] : sizes) {
      // Whole millimetres, unsigned.
      ULONGLONG slotValue = 0;
      // The division drops the tenths: 1000 and 1005 both give 100.
      DdmIntToValue(kItemTypeU16, &slotValue, static_cast<LONG_PTR>(static_cast<WORD>(value) / 10u));
      DdmFormatValue(kItemTypeU16, &slotValue, out, 16);
    }
    CnstText out;
    out.append(name);
    out.append(u" (");
    out.append(w);
    out.append(by);
    out.append(h);
    out.append(unit);
    out.append(u") ");
    out.append(reset);
    *text = out.release();
  }
  for (WCHAR* s : {by, unit, reset}) {
    if (s != nullptr) PSMEM_FREE(s);
  }
  return *text != nullptr ? 1 : 0;
}

int UiCnstIaFormatPaperList(const ResModule* module, const CnstContext* ctx, int stringId,
                            const WORD papers[kUiChangedPaperSlots], WCHAR** text, bool append) {
  if (papers == nullptr || text == nullptr) return 0;
  bool any = false;
  for (int i = 0; i < kUiChangedPaperMax; ++i) any = any || papers[i] != 0;
  // Success without touching the caller's text, so a caller must not take 1 to mean that a text
  // was made.
  if (!any) return 1;
  WCHAR* marginText = nullptr;
  WCHAR* lineFormat = Load(module, kUiStringMarginLine);
  // From here on failures only clear ok, so that both shared strings are released in one place
  // below.
  bool ok = UiCnstIaDefaultMarginText(module, &marginText) == 1 && lineFormat != nullptr;
  CnstText lines;
  for (int i = 0; ok && i < kUiChangedPaperMax; ++i) {
    if (papers[i] == 0) continue;
    WCHAR* paperText = nullptr;
    ok = UiCnstIaPaperText(module, ctx, papers[i], &paperText) == 1;
    if (!ok) break;
    const WCHAR* args[2] = {paperText, marginText};
    // The capacity is worked out from the same arguments that are filled in, so a long paper name
    // gets a large enough buffer.
    WCHAR* line = CnstFormatTexts(lineFormat, CnstFormatCapacity(args, 2), args, 2);
    PSMEM_FREE(paperText);
    ok = line != nullptr;
    if (ok) {
      lines.append(line);
      PSMEM_FREE(line);
    }
  }
  if (marginText != nullptr) PSMEM_FREE(marginText);
  if (lineFormat != nullptr) PSMEM_FREE(lineFormat);
  if (!ok || !lines.ok()) return 0;
  if (append) {
    // The longer text is complete before the old one is released; on failure the caller still owns
    // its old text. That text must be null or a block that PSMEM_FREE accepts.
    CnstText joined;
    if (*text != nullptr) joined.append(*text);
    joined.append(lines.c_str());
    WCHAR* grown = joined.release();
    if (grown == nullptr) return 0;
    if (*text != nullptr) PSMEM_FREE(*text);
    *text = grown;
    return 1;
  }
  if (stringId == -3) {
    // Up to 1023 characters are accepted; longer text fails instead of being cut.
    if (lines.length() >= kBareLinesChars) return 0;
    auto* block = static_cast<WCHAR*>(PSMEM_ALLOC(kBareLinesChars * sizeof(WCHAR)));
    if (block == nullptr) return 0;
    const WCHAR* from = lines.c_str();
    for (std::size_t i = 0; i < lines.length(); ++i) block[i] = from[i];
    *text = block;
    return 1;
  }
  const WCHAR* args[1] = {lines.c_str()};
  return CnstMsgFormat(module != nullptr ? module : LibGetResourceModule(), text,
                       CnstFormatCapacity(args, 1), static_cast<UINT>(stringId),
                       args, 1)
             ? 1
             : 0;
}
