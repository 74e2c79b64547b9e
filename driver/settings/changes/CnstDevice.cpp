/*
 * Brings stored settings in line with the printer's current options and checks tiled output. The
 * main path settles the paper size, runs the stored rules item by item, recomputes the layout
 * items and last tests whether secure print still has an ID and a pass code. These steps write
 * straight into the caller's buffers and append to one list of ids: a snapshot taken beforehand
 * undoes the writes after an error, and the list decides between changed and unchanged. The tiling
 * check stands apart from this path.
 */
#include "driver/settings/changes/CnstDevice.h"

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/changes/CnstChangedItem.h"
#include "driver/settings/changes/CnstSnapshot.h"
#include "driver/settings/constraints/CnstFixed.h"
#include "driver/settings/constraints/CnstMsg.h"
#include "driver/settings/constraints/CnstRecord.h"
#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/constraints/CnstValue.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/LibForm.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "platform/spooler/spooler.h"

namespace {

constexpr WORD kOrientationItem = 7;
constexpr WORD kPaperSizeItem = 8;
constexpr WORD kCopiesItem = 12;
constexpr WORD kFirstIdItem = 435;
constexpr WORD kSecondIdItem = 461;
constexpr WORD kPassCodeItem = 476;
constexpr WORD kCodedPassCodeItem = 483;
constexpr WORD kSecurePrintItem = 334;

WORD Append(WORD id, WORD** changed, WORD* changedCount) {
  return CnstListAppend(id, kCnstChangedInline, changed, changedCount) == kCnstOk ? kCnstOk
                                                                                  : kCnstFailed;
}

bool Empty(const WCHAR* text) { return text == nullptr || text[0] == 0; }

// The items whose rules a device change runs, in order.
template <typename Visit>
bool ForEachAdjustedItem(Visit visit) {
  // The option items go first. The visitor reads an item only at its turn, so later items are
  // judged by what the rules of earlier ones wrote. The first false ends the walk.
  for (WORD id = 4097; id <= 4128; ++id) {
    if (!visit(id)) return false;
  }
  for (WORD id = 4609; id <= 4676; ++id) {
    if (!visit(id)) return false;
  }
  for (WORD id : {8, 16, 13, 7, 12, 262, 265}) {
    if (!visit(id)) return false;
  }
  return true;
}

// The rules of one item in both passes; 0 go on, 1 stop with an error.
WORD RunItemRules(HANDLE printer, const CnstContext* ctx, WORD id, WORD type,
                  const ULONGLONG* value, WORD** changed, WORD* changedCount) {
  // Item 12 is looked up without a value, the others with their stored value. Finding no record
  // means there are no rules to run, which is a success.
  CnstRecord record;
  const int found = record.find_item(ctx->ddd, id, id == kCopiesItem ? nullptr : value);
  if (found == kDddNotFound) return kCnstOk;
  if (found != kDddOk || record.get() == nullptr) return kCnstFailed;
  // This result is thrown away: what counts are the writes of the rules and the ids they append to
  // the changed list.
  ConstraintResult scratch{};
  CnstResultInit(&scratch);
  CnstIdList involved(kCnstInvolvedInline);
  const CnstItemValue proposed{id, type, value};
  WORD code = CnstRunRuleList(kCnstCheckAdjust, FALSE, 0, printer, ctx, &proposed, &scratch,
                              record.get(), changed, changedCount, involved.list(),
                              involved.counter());
  if (code == kCnstOk) {
    // The second pass gets no value, unlike the first, and runs only when the first succeeded.
    const CnstItemValue stored{id, type, nullptr};
    code = CnstRunRuleList(kCnstCheckAdjust, FALSE, 1, printer, ctx, &stored, &scratch,
                           record.get(), changed, changedCount, involved.list(),
                           involved.counter());
  }
  CnstResultReset(&scratch);
  return code == kCnstOk ? kCnstOk : kCnstFailed;
}

bool WriteOrientation(const CnstContext* ctx, ULONGLONG orientation) {
  const CnstItemValue iv{kOrientationItem, kItemTypeI16, &orientation};
  return CnstSetItem(ctx, &iv) == kCnstOk;
}

}  // namespace

// A user form is matched by its name, other sizes by their value entry; what is not found falls
// through to the default. A matching form is rewritten without being listed, so by itself it does
// not count as a change: form 119 named "Card" becomes paper 70 silently.
WORD CnstDevCheckPaperSize(BOOL checkForms, HANDLE printer, const CnstContext* ctx,
                           WORD** changed, WORD* changedCount) {
  if (ctx == nullptr || ctx->ddd == nullptr) return kCnstFailed;
  LONG size = 0;
  if (!DdmReadInt(kPaperSizeItem, ctx->settings, ctx->device, &size)) return kCnstFailed;
  const DWORD form = static_cast<DWORD>(size);
  WCHAR* formName = nullptr;
  if (checkForms && FormGetFlags(printer, form) != FORM_BUILTIN &&
      (formName = FormGetName(printer, form)) != nullptr) {
    WORD paperId = 0;
    const int code = FormFindPaperByName(ctx->ddd, formName, &paperId);
    // Freed before the code is looked at, so that no return below has to do it.
    PSMEM_FREE(formName);
    if (code == kDddOk)
      return DdmWriteInt(kPaperSizeItem, ctx->settings, ctx->device, paperId) ? kCnstOk
                                                                               : kCnstFailed;
    if (code != kDddNotFound) return kCnstFailed;
  } else {
    // Reached for a built-in form, for a form without a name and whenever forms are not to be
    // checked.
    ULONGLONG value = 0;
    DdmIntToValue(kItemTypeI16, &value, size);
    CnstRecord entry;
    if (entry.find_item(ctx->ddd, kPaperSizeItem, &value) == kDddOk && entry.get() != nullptr)
      return kCnstOk;
  }
  void* block = nullptr;
  WORD type = 0;
  if (DAccessGetItemDefault(ctx->ddd->model, ctx->ddd->common, kPaperSizeItem, &block, &type) !=
      kDddOk)
    return kCnstFailed;
  ULONGLONG slot = 0;
  CnstCopyToSlot(type, block, &slot);
  PSMEM_FREE(block);
  const CnstItemValue iv{kPaperSizeItem, type, &slot};
  if (CnstSetItem(ctx, &iv) != kCnstOk) return kCnstFailed;
  return Append(kPaperSizeItem, changed, changedCount);
}

WORD CnstDevApplyAllRules(HANDLE printer, const CnstContext* ctx, WORD** changed,
                          WORD* changedCount) {
  if (ctx == nullptr || ctx->ddd == nullptr) return kCnstFailed;
  ULONGLONG orientation = 0;
  WORD orientationType = 0;
  bool turned = false;
  WORD answer = kCnstOk;
  ForEachAdjustedItem([&](WORD id) {
    ULONGLONG value = 0;
    WORD type = 0;
    // An item that cannot be read is passed over, not treated as an error.
    if (CnstReadStored(ctx, id, &value, &type) != 0) return true;
    if (id == kOrientationItem) {
      orientation = value;
      orientationType = type;
      // The rules of the orientation see the opposite orientation.
      if (!WriteOrientation(ctx, static_cast<WORD>(value) == 2 ? 1 : 2)) {
        answer = kCnstFailed;
        return false;
      }
      // From here the buffer holds the orientation the wrong way round: a stored 1 stands as 2,
      // and 2 as 1. If the rules fail, this flag makes the code after the walk put the real value
      // back.
      turned = true;
    }
    if (RunItemRules(printer, ctx, id, type, &value, changed, changedCount) != kCnstOk) {
      answer = kCnstFailed;
      return false;
    }
    if (id == kOrientationItem) {
      if (!WriteOrientation(ctx, orientation)) {
        answer = kCnstFailed;
        return false;
      }
      turned = false;
    }
    return true;
  });
  (void)orientationType;
  // Has to come before the layout items, which are computed from the stored orientation. They are
  // recomputed even when a rule failed; that failure is answered afterwards.
  if (turned && !WriteOrientation(ctx, orientation)) return kCnstFailed;
  if (CnstRecomputeLayoutItems(ctx, changed, changedCount) != kCnstOk) return kCnstFailed;
  return answer;
}

WORD CnstDevCheckIdAndPasscode(BOOL checkForms, const ResModule*, HANDLE printer,
                               DddInstance* ddd, void* settings, void* device, int stringId,
                               WCHAR** text) {
  if (text != nullptr) *text = nullptr;
  if (ddd == nullptr || printer == nullptr || settings == nullptr || device == nullptr ||
      text == nullptr)
    return kCnstDevError;
  const CnstContext ctx{ddd, settings, device};
  // Its destructor only frees the copies. The buffers are put back only by restore(), so the error
  // exits after the first write must go through fail().
  CnstSnapshot snapshot(settings, device);
  if (!snapshot.ok()) return kCnstDevError;
  CnstIdList list;
  auto fail = [&] {
    snapshot.restore();
    return kCnstDevError;
  };
  if (CnstDevCheckPaperSize(checkForms, printer, &ctx, list.list(), list.counter()) != kCnstOk ||
      CnstDevApplyAllRules(printer, &ctx, list.list(), list.counter()) != kCnstOk)
    return fail();
  const WCHAR* first = nullptr;
  const WCHAR* second = nullptr;
  const WCHAR* passCode = nullptr;
  // The model decides which of the two items holds the pass code, and only that one is tested.
  const WORD passItem =
      LibHasModelFeature(ddd->model, kLibFeatureCodedPassCode) ? kCodedPassCodeItem
                                                               : kPassCodeItem;
  if (!DdmReadText(kFirstIdItem, settings, device, &first) ||
      !DdmReadText(kSecondIdItem, settings, device, &second) ||
      !DdmReadText(passItem, settings, device, &passCode))
    return fail();
  LONG secure = 0;
  if (!DdmReadInt(kSecurePrintItem, settings, device, &secure)) return fail();
  // One filled ID is enough, but the pass code is needed as well. Only value 1 is switched off:
  // with both IDs empty, 1 becomes 0 while 2 stays.
  if (((Empty(first) && Empty(second)) || Empty(passCode)) && secure == 1) {
    if (!DdmWriteInt(kSecurePrintItem, settings, device, 0) ||
        list.append(kSecurePrintItem) != kCnstOk)
      return fail();
  }
  // Writes that were not listed stay in the buffers here, such as a form turned into its paper.
  if (list.count() == 0) return kCnstDevUnchanged;
  *text = CnstMsgBuildItemListText(&ctx, stringId, list.ids(), list.count());
  // Without a text the caller could not be told what changed, so the changes are taken back too.
  if (*text == nullptr) return fail();
  return kCnstDevChanged;
}

// The answer starts as an error and changes only when the tiles fit or the message has its block,
// so a failed text or allocation answers 1 and leaves the text null.
WORD CnstDevCheckDeviceOptions(const ResModule* module, HANDLE, DddInstance* ddd, void* settings,
                               void* device, WCHAR** text) {
  if (text == nullptr) return kCnstDevError;
  *text = nullptr;
  if (ddd == nullptr || settings == nullptr || device == nullptr) return kCnstDevError;
  const CnstContext ctx{ddd, settings, device};
  // Item 0 without a value proposes no change, so the tiling is judged on the settings as stored.
  const CnstItemValue none{0, 0, nullptr};
  WORD* others = nullptr;
  const WORD tiles = CnstCheckTiling(&ctx, &none, &others);
  WORD answer = kCnstDevError;
  if (tiles == kCnstTilesFit) {
    answer = kCnstDevTilesFit;
  } else if (tiles == kCnstTilesTooFew || tiles == kCnstTilesTooMany) {
    const WORD flags = tiles == kCnstTilesTooFew ? 19 : 18;
    WCHAR* built = nullptr;
    if (CnstMsgBuildTilingText(module, &ctx, &none, flags, others, &built) && built != nullptr) {
      auto* block = static_cast<WCHAR*>(PSMEM_ALLOC(kCnstDevTextBytes));
      if (block != nullptr) {
        // At most 511 characters and the terminator.
        for (int i = 0; i < 511 && built[i] != 0; ++i) block[i] = built[i];
        *text = block;
        answer = kCnstDevTilesMessage;
      }
    }
    if (built != nullptr) PSMEM_FREE(built);
  }
  if (others != nullptr) PSMEM_FREE(others);
  return answer;
}
