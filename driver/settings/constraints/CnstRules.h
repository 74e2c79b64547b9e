// The constraint engine's entry operation and the evaluation of the conflict
// rules of the driver data file (record kinds 7 and 8): triggers, condition
// groups joined by AND and OR, the merge of handling modes, and the actions
// fired rules write.
#pragma once

#include "driver/settings/constraints/CnstResult.h"
#include "driver/settings/ddd/DddRecord.h"
#include "platform/win/win_types.h"

// Answers of CnstEvalRule.
inline constexpr WORD kCnstRuleIdle = 0;
inline constexpr WORD kCnstRuleFires = 1;
inline constexpr WORD kCnstRuleError = 2;
inline constexpr WORD kCnstRuleFiresAlways = 3;
inline constexpr WORD kCnstRuleNoMemory = 4;

// Evaluates item `itemId` (and the proposed value, when `value` is given)
// against the fixed rules and the stored rules. `filterIds` (optional, zero
// terminated) limits the stored rules to results that depend on those ids.
// `changedIds` (optional) receives a new zero-terminated list of the items
// involved, or null; the caller frees it with PsMemFree. 0, or the first
// error code (the changed list is then null).
WORD CnstCheckItem(WORD checkKind, HANDLE printer, DddInstance* ddd, void* settings, void* device,
                   const WORD* filterIds, WORD itemId, WORD valueType, const void* value,
                   ConstraintResult* result, WORD** changedIds);

// The stored rules of the item (or of its value) in two passes: 6 when no
// stored rule can apply, else 0 or an error code.
WORD CnstRunDddRules(WORD checkKind, HANDLE printer, const CnstContext* ctx,
                     const CnstItemValue* itemValue, const WORD* filterIds,
                     const ConstraintResult* previous, ConstraintResult* result, WORD** changed,
                     WORD* changedCount);

// Walks one rule list of an item record or value entry (`record`, kinds 3,
// 4, 13, 14): pass 0 the first-pass list (kind 7), pass 1 the second-pass
// list (kind 8). collect 1 records the fired rules in `result`; collect 0
// applies their actions and lists every written item. 0, 1 when a rule
// cannot be read or an action fails, 2 when memory is short.
WORD CnstRunRuleList(WORD checkKind, BOOL collect, WORD pass, HANDLE printer,
                     const CnstContext* ctx, const CnstItemValue* itemValue,
                     ConstraintResult* result, const DddRecord* record, WORD** applyList,
                     WORD* applyCount, WORD** involvedList, WORD* involvedCount);

// One rule against one trigger value (`trigger`, a single value or none):
// 0 or 2 idle, 1 fires, 3 fires without conditions, 4 no memory. `bits` gathers the
// involvement bits of the conditions.
WORD CnstEvalRule(WORD checkKind, BOOL collect, WORD pass, HANDLE printer, const CnstContext* ctx,
                  const CnstItemValue* itemValue, DddRuleRecord* rule, const DddValue* trigger,
                  const DddRecord* record, ConstraintResult* result, WORD* bits,
                  WORD** involvedList, WORD* involvedCount);
// The condition groups of a rule: 0, 1 (a group holds), or 2 on error.
WORD CnstEvalConditions(WORD checkKind, WORD pass, HANDLE printer, const CnstContext* ctx,
                        const CnstItemValue* itemValue, DddRuleRecord* rule,
                        const DddRecord* record, WORD* bits, WORD** involvedList,
                        WORD* involvedCount);
// One condition against the stored settings: 0, 1 (holds, with its bits), or
// 2 on error. `record` is the item record or value entry the rules came from
// (may be null).
WORD CnstEvalCondition(const CnstContext* ctx, const CnstItemValue* itemValue,
                       DddCondition* condition, const DddRecord* record, WORD* bits);

// Appends the items a rule looks at to the result's involved list: the
// trigger's item in pass 1; in pass 0 every condition's item and the items
// of the rule's size-check class.
WORD CnstCollectInvolvedItems(WORD pass, ConstraintResult* result, const DddRuleRecord* rule);
// Writes the rule's actions and lists each written item (when a list is
// given): 3 without actions, 4 done, else the first failure.
WORD CnstApplyActions(const CnstContext* ctx, const DddRuleRecord* rule, WORD** list, WORD* count);
// 1 when an item-level check of one of the ids answers mode 1 (disabled), 0
// when none does, 2 on error.
WORD CnstAnyItemDisabled(HANDLE printer, const CnstContext* ctx, const WORD* ids, WORD n);

// ------------------------------------------------------------ walk of groups

namespace cnst_detail {

// The events of one walk over the condition groups of a rule, as the
// evaluation walks them (the message builders walk them the same way).
struct GroupWalker {
  virtual ~GroupWalker() = default;
  // A condition held (index, its bits); non-zero stops the walk with 2.
  virtual WORD held(WORD index, WORD bits) = 0;
  // The group failed.
  virtual void failed() = 0;
  // The group closed: 0 go on, 1 stop (fired), 2 error.
  virtual WORD closed() = 0;
};

// 0 at the end of the conditions, 1 when a close stopped the walk, 2 on error.
WORD WalkGroups(const CnstContext* ctx, const CnstItemValue* itemValue, DddRuleRecord* rule,
                const DddRecord* record, GroupWalker* walker);

}  // namespace cnst_detail
