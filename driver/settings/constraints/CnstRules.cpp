/*
 * Decides which stored conflict rules apply to an item or a proposed value and gathers the
 * handling mode, bits and item lists that follow. CnstCheckItem sets the caller's former result
 * aside, runs the fixed check and then CnstRunDddRules, which looks up the record and sends its
 * two rule lists through CnstRunRuleList. There a rule passes its trigger, its condition groups
 * and, where it has one, its size class check before it is recorded or its actions are written.
 * Default checks call CnstCheckItem again for item-level answers. The answer codes differ between
 * layers, so a code has to be translated, not passed on blindly.
 */
#include "driver/settings/constraints/CnstRules.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/constraints/CnstFixed.h"
#include "driver/settings/constraints/CnstRecord.h"
#include "driver/settings/constraints/CnstSize.h"
#include "driver/settings/constraints/CnstValue.h"
#include "driver/settings/ddd/DFile.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/items/Item.h"

namespace {

// A connector tells how its condition is tied to the next one: 2 offers the next as an
// alternative, 3 and 4 end the group, and other values require the next one as well.
bool ClosesGroup(BYTE connector) { return connector == 3 || connector == 4; }

bool IsItemRecordKind(WORD kind) { return kind == kDddFlagItem || kind == kDddItem; }
bool IsEntryKind(WORD kind) { return kind == kDddFlagEntry || kind == kDddEntry; }

// The two check kinds have separate skip flags in the rule's mode word; a check of another kind
// skips no rule here.
bool Skipped(WORD checkKind, WORD modeWord) {
  return (checkKind == kCnstCheckDefaults && (modeWord & kCnstModeSkipDefaults) != 0) ||
         (checkKind == kCnstCheckAdjust && (modeWord & kCnstModeSkipAdjust) != 0);
}

// Closed for values: a default check does not test the values of an item
// whose item-level mode is one of these.
bool ClosedForValues(WORD mode) { return mode == 1 || mode == 6 || mode == 7 || mode == 8; }

// The record kind decides which layout the cast may assume, so it is tested before the cast. Null
// means the record has no rule lists, which CnstRunRuleList takes as nothing to do.
const DddWordList* RuleList(const DddRecord* record, WORD pass) {
  if (record == nullptr) return nullptr;
  if (IsItemRecordKind(record->head.kind)) {
    const auto* item = reinterpret_cast<const DddItemRecord*>(record);
    return pass == 0 ? &item->firstRules : &item->secondRules;
  }
  if (IsEntryKind(record->head.kind)) {
    const auto* entry = reinterpret_cast<const DddValueEntry*>(record);
    return pass == 0 ? &entry->firstRules : &entry->secondRules;
  }
  return nullptr;
}

// The walk of the evaluation: bits gathered per group, the holding items of
// the current group kept for the disabled-item test and the involved list.
class EvalWalker : public cnst_detail::GroupWalker {
 public:
  EvalWalker(WORD checkKind, HANDLE printer, const CnstContext* ctx, const DddRuleRecord* rule,
             WORD* bits, WORD** involved, WORD* involvedCount)
      : checkKind_(checkKind),
        printer_(printer),
        ctx_(ctx),
        rule_(rule),
        bits_(bits),
        involved_(involved),
        involvedCount_(involvedCount) {}

  // A failed append gives a non-zero code, which WalkGroups turns into the error answer 2.
  WORD held(WORD index, WORD bits) override {
    accumulated_ |= bits;
    return scratch_.append(rule_->conditions.items[index].condition.item);
  }
  // Bits gathered by the conditions that did hold must not reach the result when their group
  // fails.
  void failed() override {
    accumulated_ = 0;
    if (has_involved()) scratch_.clear();
  }
  // In a default check a group does not count when one of its holding items is disabled; the walk
  // then goes on with the next group. Otherwise the bits and ids of the group are handed to the
  // caller.
  WORD closed() override {
    if (checkKind_ == kCnstCheckDefaults) {
      const WORD disabled = CnstAnyItemDisabled(printer_, ctx_, scratch_.ids(), scratch_.count());
      if (disabled == 2) return 2;
      if (disabled == 1) {
        scratch_.clear();
        return 0;
      }
    }
    if (bits_ != nullptr) *bits_ |= accumulated_;
    fired_ = true;
    if (has_involved()) {
      if (CnstListAppendAll(kCnstChangedInline, involved_, involvedCount_, scratch_.ids(),
                            scratch_.count()) != kCnstOk) {
        return 2;
      }
    }
    scratch_.clear();
    // With a list to fill, the walk continues so that later groups can add their items too;
    // without one, the first group that closes settles the answer.
    return has_involved() ? 0 : 1;
  }
  bool fired() const { return fired_; }

 private:
  bool has_involved() const { return involved_ != nullptr && involvedCount_ != nullptr; }

  WORD checkKind_;
  HANDLE printer_;
  const CnstContext* ctx_;
  const DddRuleRecord* rule_;
  WORD* bits_;
  WORD** involved_;
  WORD* involvedCount_;
  WORD accumulated_ = 0;
  CnstIdList scratch_{kCnstChangedInline};
  bool fired_ = false;
};

// The items each size-check class looks at.
struct ClassItems {
  // Unused places in a row are 0, and the reader stops at the first 0, so ids must stand before
  // the padding. Size class 4 has no row and adds no items.
  WORD sizeClass;
  WORD items[4];
};
constexpr ClassItems kClassItems[] = {
    {1, {262, 8, 265, 13}}, {2, {262, 8, 389, 0}}, {3, {262, 8, 266, 0}}, {5, {410, 0, 0, 0}},
    {6, {411, 0, 0, 0}},    {7, {411, 266, 0, 0}}, {8, {410, 266, 0, 0}}, {9, {262, 8, 333, 0}},
};

}  // namespace

namespace cnst_detail {

// Evaluates the conditions from left to right and skips those that can no longer change the
// outcome of their group. Connectors 2, 1, 3 on A, B, C read as (A or B) and C: if A holds, B is
// skipped and C decides; if A and B both fail, C is skipped and the group fails. A group is
// reported as closed only at a connector 3 or 4.
WORD WalkGroups(const CnstContext* ctx, const CnstItemValue* itemValue, DddRuleRecord* rule,
                const DddRecord* record, GroupWalker* walker) {
  const WORD n = rule->conditions.count;
  DddChainedCondition* items = rule->conditions.items;
  WORD i = 0;
  while (i < n) {
    WORD bits = 0;
    const WORD verdict = CnstEvalCondition(ctx, itemValue, &items[i].condition, record, &bits);
    if (verdict == 2) return 2;
    const BYTE connector = items[i].connector;
    if (verdict == 1) {
      if (walker->held(i, bits) != 0) return 2;
      WORD close = i;
      if (connector == 2) {
        // The group holds through this alternative: skip the others.
        WORD j = i;
        while (j + 1 < n && items[j].connector == 2) ++j;
        // Here j is the last of the alternatives. With connectors 2, 2, 1, 3 and the first
        // condition holding, j stops at index 2 and the walk goes on at 3. If the connector at j
        // closes the group instead, the group is complete.
        if (!ClosesGroup(items[j].connector)) {
          i = static_cast<WORD>(j + 1);
          continue;
        }
        close = j;
      } else if (!ClosesGroup(connector)) {
        ++i;
        continue;
      }
      // A non-zero answer ends the whole walk, 1 for a rule that has fired and 2 for an error.
      const WORD next = walker->closed();
      if (next != 0) return next;
      i = static_cast<WORD>(close + 1);
      continue;
    }
    // A failed alternative decides nothing yet; the next condition may still carry the group.
    if (connector == 2) {
      ++i;
      continue;
    }
    // The group fails: skip to its end.
    WORD j = i;
    while (j + 1 < n && !ClosesGroup(items[j].connector)) ++j;
    // By now j is at the closing condition, or at the last one if none closes, so the next group
    // starts right after it.
    walker->failed();
    i = static_cast<WORD>(j + 1);
  }
  return 0;
}

}  // namespace cnst_detail

// Resolves the condition's values first, as they may be held by reference to a value table. Op 9
// is settled by a range key alone; the other ops compare the stored value of the condition's item
// with the listed values, and some of them add a custom size check. The bits are zeroed on entry,
// so a caller that gathers bits over several conditions must combine them itself.
WORD CnstEvalCondition(const CnstContext* ctx, const CnstItemValue* itemValue,
                       DddCondition* condition, const DddRecord* record, WORD* bits) {
  WORD ignored = 0;
  if (bits == nullptr) bits = &ignored;
  *bits = 0;
  if (ctx == nullptr || ctx->ddd == nullptr || condition == nullptr) return 2;
  if (DFileResolveValueTableRef(ctx->ddd->model, &condition->value) != kDddOk) return 2;
  if (condition->op == 9) {
    WORD key = 0;
    // Without a range key the condition simply does not hold; this is no error.
    if (!CnstFindRangeKey(ctx, itemValue, condition, record, &key)) return 0;
    const WORD verdict = CnstCheckCustomSizeRange(ctx, itemValue, key, bits);
    return verdict == kCnstHolds ? 1 : verdict == kCnstDoesNotHold ? 0 : 2;
  }
  ULONGLONG slot = 0;
  WORD type = 0;
  const WORD read = CnstReadStored(ctx, condition->item, &slot, &type);
  // An item without a range makes the condition fail, whereas other read problems end the
  // evaluation with an error.
  if (read == kItemNoRange) return 0;
  if (read != kItemOk) return 2;
  const DddValue& values = condition->value;
  if (values.count == 0 || values.data == nullptr) return 2;
  const BYTE op = condition->op;
  // Op 2 has to pass against all listed values, so it starts as true and one miss ends it; the
  // other ops start as false and need one hit. For op 2 with values 3 and 5, a stored 5 passes the
  // first comparison, fails the second and gives 0.
  bool holds = op == 2;
  for (WORD i = 0; i < values.count; ++i) {
    const WORD c = CnstCompareValues(op, values.type, CnstValueAt(&values, i), type, &slot);
    if (c != kCnstHolds && c != kCnstDoesNotHold) return 2;
    if (op == 2) {
      if (c == kCnstDoesNotHold) return 0;  // equal to one of the values
    } else if (c == kCnstHolds) {
      holds = true;
      break;
    }
  }
  if (!holds) return 0;
  // For these ops the value match is only the first half; the custom size check decides and may
  // set bits.
  if (op == 7 || op == 8 || op == 10 || op == 11 || op == 12) {
    const WORD verdict = CnstCheckCustomSizeInSource(ctx, itemValue, condition, bits);
    return verdict == kCnstHolds ? 1 : verdict == kCnstDoesNotHold ? 0 : 2;
  }
  return 1;
}

// Pass 0 walks the condition groups; pass 1 looks at the trigger alone and inverts its verdict.
// The bits of the pass 1 trigger are local and do not reach the caller.
WORD CnstEvalConditions(WORD checkKind, WORD pass, HANDLE printer, const CnstContext* ctx,
                        const CnstItemValue* itemValue, DddRuleRecord* rule,
                        const DddRecord* record, WORD* bits, WORD** involvedList,
                        WORD* involvedCount) {
  if (rule == nullptr) return 2;
  if (Skipped(checkKind, rule->mode)) return 0;
  if (pass == 1) {
    // A second-pass rule fires when the stored settings lie outside its
    // trigger, that is when the proposed value enters the trigger's set.
    WORD triggerBits = 0;
    const WORD verdict = CnstEvalCondition(ctx, itemValue, &rule->trigger, record, &triggerBits);
    if (involvedList != nullptr && involvedCount != nullptr &&
        CnstListAppend(rule->trigger.item, kCnstChangedInline, involvedList, involvedCount) !=
            kCnstOk) {
      return 2;
    }
    if (verdict == 2) return 2;
    return verdict == 1 ? 0 : 1;
  }
  EvalWalker walker(checkKind, printer, ctx, rule, bits, involvedList, involvedCount);
  const WORD walked = cnst_detail::WalkGroups(ctx, itemValue, rule, record, &walker);
  if (walked == 2) return 2;
  // The walk also ends with 0 after groups have fired when lists are being filled, so the walker's
  // flag is asked and not the walk's answer.
  return walker.fired() ? 1 : 0;
}

// Repeated ids are harmless because CnstListAppend leaves out what is already listed. On a failure
// the ids appended so far stay in the result.
WORD CnstCollectInvolvedItems(WORD pass, ConstraintResult* result, const DddRuleRecord* rule) {
  if (result == nullptr || rule == nullptr) return kCnstFailed;
  WORD** list = &result->involvedList;
  WORD* count = &result->involvedCount;
  if (pass == 1) return CnstListAppend(rule->trigger.item, kCnstInvolvedInline, list, count);
  for (WORD i = 0; i < rule->conditions.count; ++i) {
    const WORD code =
        CnstListAppend(rule->conditions.items[i].condition.item, kCnstInvolvedInline, list, count);
    if (code != kCnstOk) return code;
  }
  const WORD sizeClass = CnstSizeClass(rule->mode);
  // A rule of size class 7, for example, adds items 411 and 266 to those of its conditions; a
  // class without a row adds none.
  for (const ClassItems& row : kClassItems) {
    if (row.sizeClass != sizeClass) continue;
    for (WORD item : row.items) {
      if (item == 0) break;
      const WORD code = CnstListAppend(item, kCnstInvolvedInline, list, count);
      if (code != kCnstOk) return code;
    }
  }
  return kCnstOk;
}

// Works from cheap to costly: the trigger value is compared first, and the conditions are
// evaluated only if it holds. A trigger without values leaves the decision to the conditions.
WORD CnstEvalRule(WORD checkKind, BOOL collect, WORD pass, HANDLE printer, const CnstContext* ctx,
                  const CnstItemValue* itemValue, DddRuleRecord* rule, const DddValue* trigger,
                  const DddRecord* record, ConstraintResult* result, WORD* bits,
                  WORD** involvedList, WORD* involvedCount) {
  if (rule == nullptr || itemValue == nullptr) return kCnstRuleError;
  // This answer comes before the items are collected and before the trigger is compared.
  if (rule->conditions.count == 0) return kCnstRuleFiresAlways;
  if (collect && result != nullptr) {
    const WORD code = CnstCollectInvolvedItems(pass, result, rule);
    if (code == kCnstNoMemory) return kCnstRuleNoMemory;
    if (code != kCnstOk) return kCnstRuleError;
  }
  if (trigger != nullptr && trigger->count > 0 && trigger->data != nullptr) {
    // The trigger has to name the item being checked, since its current value is what is compared
    // below.
    if (rule->trigger.item != itemValue->id) return kCnstRuleError;
    ULONGLONG slot = 0;
    WORD type = 0;
    if (CnstReadCurrent(ctx, itemValue, itemValue->id, &slot, &type) != kItemOk) {
      return kCnstRuleError;
    }
    // Only the first value of the trigger is compared, so the caller has to pass a view that
    // starts at the value it wants tested.
    const WORD c =
        CnstCompareValues(rule->trigger.op, trigger->type, CnstValueAt(trigger, 0), type, &slot);
    if (c == kCnstDoesNotHold) return kCnstRuleIdle;
    if (c != kCnstHolds) return kCnstRuleError;
  }
  const WORD verdict = CnstEvalConditions(checkKind, pass, printer, ctx, itemValue, rule, record,
                                          bits, involvedList, involvedCount);
  return verdict == 1 ? kCnstRuleFires : verdict == 0 ? kCnstRuleIdle : kCnstRuleError;
}

// Reads each rule by its ordinal, tries its trigger values until one makes it fire, and then
// records the rule or writes its actions. A rule that cannot be read ends the list, while one
// whose trigger cannot be resolved is passed over.
WORD CnstRunRuleList(WORD checkKind, BOOL collect, WORD pass, HANDLE printer,
                     const CnstContext* ctx, const CnstItemValue* itemValue,
                     ConstraintResult* result, const DddRecord* record, WORD** applyList,
                     WORD* applyCount, WORD** involvedList, WORD* involvedCount) {
  if (ctx == nullptr || ctx->ddd == nullptr || itemValue == nullptr || record == nullptr ||
      (collect && result == nullptr)) {
    return kCnstFailed;
  }
  const DddWordList* list = RuleList(record, pass);
  if (list == nullptr) return kCnstOk;
  const unsigned kind = pass == 0 ? kDddRule1 : kDddRule2;
  for (WORD k = 0; k < list->count; ++k) {
    const WORD ordinal = list->items[k];
    CnstRecord held;
    if (held.read_ordinal(ctx->ddd, kind, ordinal) != kDddOk) return kCnstFailed;
    auto* rule = held.as<DddRuleRecord>();
    if (DFileResolveValueTableRef(ctx->ddd->model, &rule->trigger.value) != kDddOk) continue;
    const DddValue& values = rule->trigger.value;
    WORD local = 0;
    // With a result at hand, the bits of all the rules in the list gather in one word; without one
    // they are dropped after each rule.
    WORD* bits = result != nullptr ? &result->bits : &local;
    // Which trigger values are tested: the one equal to the item's value
    // when a list of 16-bit values is searched, else each in turn.
    WORD first = 0;
    // At least one round is made, so a rule whose trigger has no values still gets evaluated.
    WORD last = values.count > 1 ? values.count : 1;
    // For values 4, 7, 9 and a current value of 7, first becomes 1 and last becomes 2, so a single
    // round follows instead of three.
    if (values.count > 1 && values.heldSize == 2 && rule->trigger.op == 1) {
      ULONGLONG slot = 0;
      WORD type = 0;
      if (CnstReadCurrent(ctx, itemValue, itemValue->id, &slot, &type) != kItemOk) continue;
      const auto wanted = static_cast<WORD>(slot);
      bool found = false;
      for (WORD i = 0; i < values.count && !found; ++i) {
        WORD v = 0;
        // Copying the bytes avoids any assumption about the alignment of the value data.
        std::memcpy(&v, CnstValueAt(&values, i), sizeof v);
        if (v == wanted) {
          first = i;
          found = true;
        }
      }
      // A rule left here has not reached CnstEvalRule, so its items are not added to the involved
      // list either.
      if (!found) continue;
      last = static_cast<WORD>(first + 1);
    }
    bool fired = false;
    for (WORD i = first; i < last && !fired; ++i) {
      // The view borrows the data of the rule record and must not outlive it. It is narrowed to
      // one value, except for type 6, which is passed on whole.
      DddValue view = values;
      if (values.count > 0 && values.type != 6) {
        view.data = const_cast<void*>(CnstValueAt(&values, i));
        view.count = 1;
      }
      WORD verdict = CnstEvalRule(checkKind, collect, pass, printer, ctx, itemValue, rule, &view,
                                  record, result, bits, involvedList, involvedCount);
      // Lack of memory ends the list; an error answer merely counts as not fired, and the next
      // trigger value is tried.
      if (verdict == kCnstRuleNoMemory) return kCnstNoMemory;
      const bool fires = verdict == kCnstRuleFires || verdict == kCnstRuleFiresAlways;
      // The size check can only withdraw a firing, not cause one. Any answer other than 1 makes
      // the rule idle for this trigger value.
      if (fires && CnstSizeClass(rule->mode) != 0) {
        const WORD sizeClass = CnstSizeClass(rule->mode);
        const WORD check = sizeClass == 4
                               ? CnstCheckCustomPaperRange(checkKind, ctx, itemValue, rule)
                               : CnstCheckSizeClass(checkKind, ctx, itemValue, rule, bits);
        verdict = check == 1 ? kCnstRuleFires : kCnstRuleIdle;
      }
      fired = verdict == kCnstRuleFires || verdict == kCnstRuleFiresAlways;
    }
    if (!fired) continue;
    if (collect) {
      WORD** fired_list = pass == 0 ? &result->firstList : &result->secondList;
      WORD* fired_count = pass == 0 ? &result->firstCount : &result->secondCount;
      const WORD code = CnstListAppend(ordinal, kCnstFiredInline, fired_list, fired_count);
      if (code != kCnstOk) return code;
      // Only the low byte of the mode word takes part in the merge; 0x0104 would be merged as 4.
      CnstMergeMode(&result->mode, rule->mode & 0xFF);
    } else {
      const WORD code = CnstApplyActions(ctx, rule, applyList, applyCount);
      // CnstApplyActions reports success as 3 or 4, so comparing with kCnstOk would end the list
      // after the first fired rule.
      if (code == kCnstFailed || code == kCnstNoMemory) return code;
    }
  }
  return kCnstOk;
}

// Answering kCnstNoRule instead of kCnstOk matters to CnstCheckItem, which may then put the former
// result back. Both passes run in collecting mode, so no rule action is written to the settings
// from here.
WORD CnstRunDddRules(WORD checkKind, HANDLE printer, const CnstContext* ctx,
                     const CnstItemValue* itemValue, const WORD* filterIds,
                     const ConstraintResult* previous, ConstraintResult* result, WORD** changed,
                     WORD* changedCount) {
  if (ctx == nullptr || itemValue == nullptr || result == nullptr) return kCnstFailed;
  // A filter that starts with its terminator counts as no filter. Otherwise one id is enough: the
  // checked item itself, or an item the previous result listed as involved.
  if (filterIds != nullptr && filterIds[0] != 0) {
    bool wanted = false;
    for (const WORD* id = filterIds; *id != 0 && !wanted; ++id) {
      wanted = *id == itemValue->id ||
               (previous != nullptr &&
                CnstListContains(previous->involvedList, previous->involvedCount, *id));
    }
    if (!wanted) return kCnstNoRule;
  }
  CnstRecord record;
  if (record.find_item(ctx->ddd, itemValue->id, itemValue->value) != kDddOk) return kCnstNoRule;
  const WORD kind = record.kind();
  // A record of another kind holds no rules, but it was found, so the answer is success and not
  // kCnstNoRule.
  if (!IsItemRecordKind(kind) && !IsEntryKind(kind)) return kCnstOk;
  for (WORD pass = 0; pass < 2; ++pass) {
    const WORD code = CnstRunRuleList(checkKind, TRUE, pass, printer, ctx, itemValue, result,
                                      record.get(), nullptr, nullptr, changed, changedCount);
    if (code != kCnstOk) return code;
  }
  return kCnstOk;
}

// The actions are written in order and the first failure ends the work; writes made before it are
// not undone.
WORD CnstApplyActions(const CnstContext* ctx, const DddRuleRecord* rule, WORD** list, WORD* count) {
  if (ctx == nullptr || rule == nullptr) return kCnstFailed;
  if (rule->actions.count == 0) return 3;
  for (WORD i = 0; i < rule->actions.count; ++i) {
    const DddCondition& action = rule->actions.items[i];
    // An action writes a single value, the first of its list.
    const CnstItemValue write{action.item, action.value.type, CnstValueAt(&action.value, 0)};
    const WORD code = CnstSetItem(ctx, &write);
    if (code != kCnstOk) return code;
    if (list != nullptr && count != nullptr) {
      // Listing after the write keeps out an item whose write failed.
      const WORD listed = CnstListAppend(action.item, kCnstChangedInline, list, count);
      if (listed != kCnstOk) return listed;
    }
  }
  return 4;
}

// Stops at the first disabled item or error. The nested checks are of the ordinary kind, for which
// EvalWalker does not ask this question again, so the walk cannot recurse without end.
WORD CnstAnyItemDisabled(HANDLE printer, const CnstContext* ctx, const WORD* ids, WORD n) {
  if (ctx == nullptr) return 2;
  ConstraintResult scratch;
  CnstResultInit(&scratch);
  WORD answer = 0;
  for (WORD i = 0; i < n && answer == 0; ++i) {
    // CnstCheckItem gives the former answer back when no rule applies, so an item without rules
    // would otherwise inherit the answer of the one before it.
    CnstResultReset(&scratch);
    const WORD code = CnstCheckItem(kCnstCheckOrdinary, printer, ctx->ddd, ctx->settings,
                                    ctx->device, nullptr, ids[i], 0, nullptr, &scratch, nullptr);
    if (code != kCnstOk) {
      answer = 2;
    } else if (scratch.mode == 1) {
      answer = 1;
    }
  }
  CnstResultReset(&scratch);
  return answer;
}

// The result is input as well as output: it must be initialised, and its former content serves the
// filter and is restored when neither the fixed nor the stored rules apply.
WORD CnstCheckItem(WORD checkKind, HANDLE printer, DddInstance* ddd, void* settings, void* device,
                   const WORD* filterIds, WORD itemId, WORD valueType, const void* value,
                   ConstraintResult* result, WORD** changedIds) {
  // Set first, so that every early return leaves the caller with null and not with a stale
  // pointer.
  if (changedIds != nullptr) *changedIds = nullptr;
  if (ddd == nullptr || settings == nullptr || device == nullptr || result == nullptr) {
    return kCnstFailed;
  }
  // A default check tests no value of an item that is closed as a whole.
  if (checkKind == kCnstCheckDefaults && value != nullptr) {
    ConstraintResult scratch;
    CnstResultInit(&scratch);
    if (CnstResultCopy(&scratch, result) == kCnstOk) {
      WORD* itemLevel = nullptr;
      // The nested call passes a null value and so does not enter this branch again. It works on a
      // copy, which leaves the caller's result intact if the item turns out to be open.
      const WORD code =
          CnstCheckItem(kCnstCheckDefaults, printer, ddd, settings, device, filterIds, itemId,
                        valueType, nullptr, &scratch, changedIds != nullptr ? &itemLevel : nullptr);
      // The item-level list is dropped because this path hands no changed list to the caller.
      if (itemLevel != nullptr) PSMEM_FREE(itemLevel);
      if (code == kCnstOk && ClosedForValues(scratch.mode)) {
        CnstResultReset(result);
        const WORD copied = CnstResultCopy(result, &scratch);
        CnstResultReset(&scratch);
        if (copied != kCnstOk) {
          CnstResultReset(result);
          return copied;
        }
        // The item-level lists and bits are passed on, but the value itself is reported with mode
        // 0; an item-level mode of 6, for instance, does not show.
        result->mode = 0;
        return kCnstOk;
      }
    }
    // Reached when the trial failed or the item is open; the value is then checked in the normal
    // way below.
    CnstResultReset(&scratch);
  }
  CnstIdList changed(kCnstChangedInline);
  ConstraintResult previous;
  CnstResultInit(&previous);
  const WORD kept = CnstResultCopy(&previous, result);
  if (kept != kCnstOk) {
    CnstResultReset(&previous);
    return kept;
  }
  CnstResultReset(result);
  // The saved result may own heap lists, so error exits after this point have to release it.
  const auto fail = [&previous](WORD code) {
    CnstResultReset(&previous);
    return code;
  };
  if (printer == nullptr) return fail(kCnstFailed);
  const CnstContext ctx{ddd, settings, device};
  const CnstItemValue itemValue{itemId, valueType, value};
  // The fixed check fills the result first and the stored rules add to it. Its kCnstNoRule is no
  // error but is remembered for the decision below.
  const WORD fixed = CnstCheckFixedItem(printer, &ctx, &itemValue, &previous, result,
                                        changed.list(), changed.counter());
  if (fixed != kCnstOk && fixed != kCnstNoRule) return fail(fixed);
  const WORD stored = CnstRunDddRules(checkKind, printer, &ctx, &itemValue, filterIds, &previous,
                                      result, changed.list(), changed.counter());
  if (stored == kCnstNoRule) {
    // If the fixed check did apply, its answer stands and the former result must not replace it.
    if (fixed == kCnstNoRule) {
      // No rule applies: a re-used result keeps its last answer.
      CnstResultReset(result);
      const WORD restored = CnstResultCopy(result, &previous);
      if (restored != kCnstOk) return fail(restored);
    }
  } else if (stored != kCnstOk) {
    return fail(stored);
  }
  CnstResultReset(&previous);
  if (changed.count() == 0 || changedIds == nullptr) return kCnstOk;
  // The checked item joins the list only when other items are involved. With 8 and 13 gathered for
  // item 262, the caller receives 8, 13, 262, 0.
  const WORD appended = changed.append(itemId);
  if (appended != kCnstOk) return appended;
  WORD* out = changed.release_terminated();
  if (out == nullptr) return kCnstNoMemory;
  *changedIds = out;
  return kCnstOk;
}
