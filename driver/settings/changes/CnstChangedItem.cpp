/*
 * Carries out the change of one setting, together with the changes that follow from it, or leaves
 * everything as it was. CnstCheckItemSpecial takes a snapshot and hands the item to HandleItem,
 * which picks the checks by item number. Most paths end in CnstHandleMode, where the mode in the
 * ConstraintResult decides whether to write, ask, tell or refuse. Written items are collected in
 * an id list that reaches the caller only on success; any other outcome restores the snapshot.
 */
#include "driver/settings/changes/CnstChangedItem.h"

#include <cstring>
#include <initializer_list>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/changes/CnstSnapshot.h"
#include "driver/settings/constraints/CnstMsg.h"
#include "driver/settings/constraints/CnstRecord.h"
#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/constraints/CnstValue.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/PositionMap.h"
#include "driver/settings/items/SettingRecords.h"

namespace {

constexpr WORD kOrientationItem = 7;
constexpr WORD kPagesPerSheetItem = 295;
// Read together with kFollowerCodes by index: the code in item 325 decides item 267, 326 decides
// 320 and 344 decides 341.
constexpr WORD kFollowersItem[3] = {267, 320, 341};
constexpr WORD kFollowerCodes[3] = {325, 326, 344};

bool In(WORD id, std::initializer_list<WORD> ids) {
  for (WORD i : ids) {
    if (i == id) return true;
  }
  return false;
}

bool InRange(WORD id, WORD first, WORD last) { return id >= first && id <= last; }

// Items whose number is range-checked, then checked against their rules.
bool RangeThenRules(WORD id) {
  return In(id, {11, 12, 268, 373, 443, 444, 457, 468, 1801, 1802, 1812, 1814}) ||
         InRange(id, 351, 355);
}

// These never reach CnstHandleMode from HandleItem; the answer of the range check is final.
bool RangeOnly(WORD id) {
  return In(id, {269, 323, 324}) || InRange(id, 274, 285);
}

bool FixedApplied(WORD id) { return In(id, {306, 309, 310, 311, 359, 385, 4617, 36865}); }

// Turns any failure of the list into the kCnstChangeError that callers here pass on.
WORD Append(WORD id, WORD** changed, WORD* changedCount) {
  return CnstListAppend(id, kCnstChangedInline, changed, changedCount) == kCnstOk
             ? kCnstOk
             : kCnstChangeError;
}

// Writes the proposed value, when there is one, and lists the item.
WORD WriteProposed(const CnstContext* ctx, const CnstItemValue* itemValue, WORD** changed,
                   WORD* changedCount) {
  // An item handed over without a value writes and lists nothing, yet counts as success, so the
  // rules that depend on it can still be applied.
  if (itemValue->value == nullptr) return kCnstOk;
  if (CnstSetItem(ctx, itemValue) != kCnstOk) return kCnstChangeError;
  return Append(itemValue->id, changed, changedCount);
}

// The lines and the change list that CnstCheckFixedValue builds for items
// 296 and 321, released when the holder goes.
struct FixedExtras {
  WCHAR* line1 = nullptr;
  WCHAR* line2 = nullptr;
  WORD changeCount = 0;
  CnstChange* changes = nullptr;
  // The changes are freed by their count, so changeCount and changes must stay a matching pair.
  ~FixedExtras() {
    if (line1 != nullptr) PSMEM_FREE(line1);
    if (line2 != nullptr) PSMEM_FREE(line2);
    if (changes != nullptr) CnstFreeChanges(changes, changeCount);
  }
};

// The handling of one item by the table of item groups.
WORD HandleItem(HWND hwnd, HANDLE printer, const CnstContext* ctx, const CnstItemValue* iv,
                CnstIdList* list, ConstraintResult* result) {
  const WORD id = iv->id;
  // Passes the result on with the shared id list; the extra lines and changes are given for items
  // 296 and 321 only.
  auto handle = [&](const WCHAR* l1 = nullptr, const WCHAR* l2 = nullptr, WORD n = 0,
                    const CnstChange* changes = nullptr) {
    return CnstHandleMode(hwnd, ctx, iv, l1, l2, n, changes, list->list(), list->counter(),
                          result);
  };
  ULONGLONG stored = 0;
  WORD storedType = 0;
  if (RangeOnly(id)) return CnstCheckRange(hwnd, ctx, iv, list->list(), list->counter(), result);
  if (RangeThenRules(id)) {
    if (CnstReadStored(ctx, id, &stored, &storedType) != 0) return kCnstChangeError;
    // Anything but kCnstChangeMade ends the handling here, so the rules are not consulted for a
    // number that was refused.
    const WORD range = CnstCheckRange(hwnd, ctx, iv, list->list(), list->counter(), result);
    if (range != kCnstChangeMade) return range;
    if (CnstCheckItem(kCnstCheckOrdinary, printer, ctx->ddd, ctx->settings, ctx->device, nullptr,
                      id, iv->type, nullptr, result, nullptr) != kCnstOk)
      return kCnstChangeError;
    // A refusal by the rules puts the old value back (the snapshot of the
    // caller restores it along with everything else).
    return handle();
  }
  if (In(id, {8, 262})) {
    const WORD read = CnstReadStored(ctx, id, &stored, &storedType);
    if (read != 0) return read;
    // The tiling question comes last, so it is put only for a change that went through; a refusal
    // there still undoes that change through the caller's snapshot.
    const WORD answer = handle();
    if (answer != kCnstChangeMade) return answer;
    return CnstConfirmTiling(TRUE, hwnd, ctx, iv);
  }
  // Unlike items 8 and 262, these are range-checked and do not go through the result's mode.
  if (In(id, {263, 480})) {
    const WORD read = CnstReadStored(ctx, id, &stored, &storedType);
    if (read != 0) return read;
    const WORD range = CnstCheckRange(hwnd, ctx, iv, list->list(), list->counter(), result);
    if (range != kCnstChangeMade) return range;
    return CnstConfirmTiling(TRUE, hwnd, ctx, iv);
  }
  if (id == kOrientationItem || id == kPagesPerSheetItem) {
    // A button hands its item over without a value: the followers cannot be
    // recomputed without the new value, so nothing is done.
    if (iv->value == nullptr) return kCnstChangeRefused;
    const WORD answer = handle();
    if (answer != kCnstChangeMade) return answer;
    // Must follow the write above, since it reads the new value back from the settings. Without a
    // list the followers are written but not reported as changed.
    return CnstRecomputeLayoutItems(ctx, nullptr, nullptr) == kCnstOk ? kCnstChangeMade
                                                                      : kCnstChangeError;
  }
  // With a value, item 296 is decided by the mode alone; without one it goes on to the fixed-value
  // check below.
  if (id == 296 && iv->value != nullptr) {
    if (CnstReadStored(ctx, id, &stored, &storedType) != 0) return kCnstChangeError;
    return handle();
  }
  if (id == 296 || id == 321) {
    // Lives until this block is left, because the lines and changes are still needed by handle().
    FixedExtras extras;
    CnstCheckFixedValue(FALSE, hwnd, printer, ctx, iv, &extras.line1, &extras.line2,
                        &extras.changeCount, &extras.changes, nullptr, nullptr);
    const WORD answer = handle(extras.line1, extras.line2, extras.changeCount, extras.changes);
    // Item 321 alone goes on to the tiling question, and only after its change was made.
    if (id == 296 || answer != kCnstChangeMade) return answer;
    return CnstConfirmTiling(TRUE, hwnd, ctx, iv);
  }
  if (FixedApplied(id))
    return CnstCheckFixedValue(TRUE, hwnd, printer, ctx, iv, nullptr, nullptr, nullptr, nullptr,
                               list->list(), list->counter());
  return handle();
}

}  // namespace

// Answers kCnstChangeMade as soon as one rule changed something: refused, made, refused gives
// made. kCnstChangeRefused means that no rule had an effect. An error stops at once and leaves
// earlier rules applied, so the caller has to undo them.
WORD CnstApplyFiredRules(BOOL firstPass, const CnstContext* ctx, WORD** changed,
                         WORD* changedCount, WORD count, const WORD* ordinals) {
  if (ctx == nullptr || (count > 0 && ordinals == nullptr)) return kCnstChangeError;
  WORD answer = kCnstChangeRefused;
  for (WORD i = 0; i < count; ++i) {
    CnstRecord rule;
    // The same ordinal names different rules in the two tables, so firstPass must match the list
    // the ordinals came from.
    if (rule.read_ordinal(ctx->ddd, firstPass ? kDddRule1 : kDddRule2, ordinals[i]) != kDddOk)
      return kCnstChangeError;
    const WORD applied = CnstApplyActions(ctx, rule.as<DddRuleRecord>(), changed, changedCount);
    if (applied == kCnstChangeMade) {
      answer = kCnstChangeMade;
    } else if (applied != kCnstChangeRefused) {
      return kCnstChangeError;
    }
  }
  return answer;
}

WORD CnstApplyChangeList(const CnstContext* ctx, WORD** changed, WORD* changedCount, WORD count,
                         const CnstChange* changes) {
  // Tested before the pointers, so a caller without extra changes may pass null for the list.
  if (count == 0) return kCnstChangeRefused;
  if (ctx == nullptr || changes == nullptr) return kCnstChangeError;
  for (WORD i = 0; i < count; ++i) {
    const CnstChange& c = changes[i];
    const void* value = c.value;
    // For a text item the value field points to the text's pointer, so one more step is taken;
    // other types hand over the address of the value itself.
    if (ItemSetValue(c.item, ctx->settings, ctx->device, c.type, c.size,
                     c.type == kItemTypeText ? *static_cast<void* const*>(value) : value) !=
        kItemOk)
      return kCnstChangeError;
    if (Append(c.item, changed, changedCount) != kCnstOk) return kCnstChangeError;
  }
  return kCnstChangeMade;
}

// Writes in a fixed order: the proposed value, the rules of the first list, those of the second,
// then the extra changes, so a later write to the same item wins. Only an error stops the chain; a
// refused step merely had nothing to do. Nothing is rolled back here.
WORD CnstApplyChange(HWND, const CnstContext* ctx, const CnstItemValue* itemValue,
                     WORD changeCount, const CnstChange* changes, WORD** changed,
                     WORD* changedCount, ConstraintResult* result) {
  if (ctx == nullptr || itemValue == nullptr || result == nullptr) return kCnstChangeError;
  const WORD written = WriteProposed(ctx, itemValue, changed, changedCount);
  if (written != kCnstOk) return written;
  if (CnstApplyFiredRules(TRUE, ctx, changed, changedCount, result->firstCount,
                          result->firstList) == kCnstChangeError ||
      CnstApplyFiredRules(FALSE, ctx, changed, changedCount, result->secondCount,
                          result->secondList) == kCnstChangeError ||
      CnstApplyChangeList(ctx, changed, changedCount, changeCount, changes) == kCnstChangeError)
    return kCnstChangeError;
  return kCnstChangeMade;
}

// Turns the mode into an action. The questions come before any write, and an answer of 0 from them
// is the consent that lets apply() run.
WORD CnstHandleMode(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                    const WCHAR* line1, const WCHAR* line2, WORD changeCount,
                    const CnstChange* changes, WORD** changed, WORD* changedCount,
                    ConstraintResult* result) {
  if (ctx == nullptr || itemValue == nullptr || result == nullptr) return kCnstChangeError;
  // Kept as a lambda so that nothing is written until a branch calls it.
  auto apply = [&] {
    return CnstApplyChange(hwnd, ctx, itemValue, changeCount, changes, changed, changedCount,
                           result);
  };
  switch (result->mode) {
    // No conflict: only the proposed value is written, and the rule lists in the result are not
    // looked at.
    case 0: {
      const WORD written = WriteProposed(ctx, itemValue, changed, changedCount);
      return written == kCnstOk ? kCnstChangeMade : written;
    }
    case 2:
      CnstMsgShowConflict(hwnd, ctx, itemValue, line1, result);
      return kCnstChangeRefused;
    case 3:
      return CnstMsgAskConflict(hwnd, ctx, itemValue, line1, line2, result) == 0
                 ? apply()
                 : kCnstChangeRefused;
    case 4:
      return apply();
    case 5:
      return CnstMsgAskLayout(hwnd, ctx, itemValue, result) == 0 ? apply() : kCnstChangeRefused;
    case 7:
      CnstMsgShowBlocked(hwnd, ctx, itemValue, result);
      return kCnstChangeStopped;
    // Asks the same question as mode 3, but a no is answered with kCnstChangeStopped instead of a
    // plain refusal.
    case 8:
      return CnstMsgAskConflict(hwnd, ctx, itemValue, line1, line2, result) == 0
                 ? apply()
                 : kCnstChangeStopped;
    // The message comes after the change, so that it is not shown when applying failed.
    case 9: {
      const WORD answer = apply();
      if (answer == kCnstChangeError) return answer;
      CnstMsgTellChange(hwnd, ctx, result);
      return kCnstChangeMade;
    }
    case 10:
    case 11:
      CnstMsgShowNotice(hwnd, ctx, itemValue, result);
      return kCnstChangeRefused;
    // Modes without a branch, such as 1 and 6, count as errors rather than passing as accepted.
    default:
      return kCnstChangeError;
  }
}

// Derives the three followers from the orientation, the pages per sheet and each follower's own
// code item, all read from the current settings. Answers kCnstOk, not kCnstChangeMade, on success,
// so callers have to translate it.
WORD CnstRecomputeLayoutItems(const CnstContext* ctx, WORD** changed, WORD* changedCount) {
  if (ctx == nullptr) return kCnstChangeError;
  WORD orientation = 0, pages = 0;
  if (!CnstReadWord(ctx, nullptr, kOrientationItem, &orientation) ||
      !CnstReadWord(ctx, nullptr, kPagesPerSheetItem, &pages))
    return kCnstChangeError;
  for (int i = 0; i < 3; ++i) {
    PositionQuery query{orientation, pages, 0, 0};
    if (!CnstReadWord(ctx, nullptr, kFollowerCodes[i], &query.code)) return kCnstChangeError;
    WORD value = 0;
    // Item 267 has a mapping function of its own; the other two share one that is told the item.
    const WORD mapped = i == 0 ? MapItem325ToItem267(&query, &value)
                               : MapPositionCodeToValue(kFollowersItem[i], &query, &value);
    if (mapped != 0) return kCnstChangeError;
    WORD current = 0;
    if (!CnstReadWord(ctx, nullptr, kFollowersItem[i], &current)) return kCnstChangeError;
    // With a list, a follower that already holds its value is skipped, so only real changes are
    // reported; without one it is written regardless.
    if (changed != nullptr && current == value) continue;
    if (ItemSetValue(kFollowersItem[i], ctx->settings, ctx->device, kItemTypeU16, 2, &value) !=
        kItemOk)
      return kCnstChangeError;
    if (changed != nullptr && Append(kFollowersItem[i], changed, changedCount) != kCnstOk)
      return kCnstChangeError;
  }
  return kCnstOk;
}

// Bundles the pointers into a context for the one call and passes the answer of CnstMsgAskResult
// back as it is.
WORD CnstShowResult(HWND hwnd, DddInstance* ddd, void* settings, void* device, const WORD* ids,
                    WORD count) {
  if (hwnd == nullptr || ddd == nullptr || settings == nullptr || ids == nullptr)
    return kCnstChangeError;
  const CnstContext ctx{ddd, settings, device};
  return CnstMsgAskResult(hwnd, &ctx, ids, count);
}

// The caller must have filled the result: for items such as 8 its mode is acted on without any
// further check. On kCnstChangeMade, *changed holds the list of written items; on every other
// answer it is null.
WORD CnstCheckItemSpecial(HWND hwnd, HANDLE printer, DddInstance* ddd, void* settings,
                          void* device, WORD itemId, WORD valueType, const void* value,
                          WORD** changed, ConstraintResult* result) {
  // Cleared before the arguments are checked, so that the early exits leave no stale pointer
  // either.
  if (changed != nullptr) *changed = nullptr;
  if (hwnd == nullptr || ddd == nullptr || settings == nullptr || device == nullptr ||
      changed == nullptr || result == nullptr)
    return kCnstChangeError;
  const CnstContext ctx{ddd, settings, device};
  const CnstItemValue iv{itemId, valueType, value};
  // A value equal to the stored one ends here, before the snapshot and any dialog. Items 263 and
  // 480 go on even when equal, and without a value there is nothing to compare.
  if (value != nullptr && itemId != 263 && itemId != 480) {
    const WORD same = CnstValueEqualsStored(&ctx, &iv);
    if (same == kCnstHolds) return kCnstChangeRefused;
    if (same != kCnstDoesNotHold) return kCnstChangeError;
  }
  // Has to be taken before HandleItem, which may write several items before it meets a refusal or
  // an error.
  CnstSnapshot snapshot(settings, device);
  if (!snapshot.ok()) return kCnstChangeError;
  CnstIdList list;
  const WORD answer = HandleItem(hwnd, printer, &ctx, &iv, &list, result);
  if (answer == kCnstChangeMade) {
    *changed = list.release_terminated();
    // Without the list the caller could not learn which items changed, so a change that was
    // already made is taken back.
    if (*changed != nullptr) return kCnstChangeMade;
    snapshot.restore();
    return kCnstChangeError;
  }
  // Refused, stopped and failed changes alike may have left some items written, so all of them are
  // restored.
  snapshot.restore();
  return answer;
}
