// The constraint engine's records: the settings it works on (CnstContext),
// the item under test (CnstItemValue) and the answer of an evaluation
// (ConstraintResult), with the u16 id lists the engine grows from inline room.
//
// Codes of the engine are small unsigned 16-bit numbers: 0 success, 1 bad
// argument or a read that failed, 2 no memory; others as each function says.
#pragma once

#include "platform/win/win_types.h"

struct DddInstance;

inline constexpr WORD kCnstOk = 0;
inline constexpr WORD kCnstFailed = 1;
inline constexpr WORD kCnstNoMemory = 2;
// No rule (stored or fixed) applies to the item.
inline constexpr WORD kCnstNoRule = 6;

// Inline room of the id lists.
inline constexpr WORD kCnstChangedInline = 5;    // changed-items lists
inline constexpr WORD kCnstFiredInline = 8;      // fired-rule lists
inline constexpr WORD kCnstInvolvedInline = 20;  // involved-items list
// Heap lists grow by this many entries.
inline constexpr WORD kCnstListStep = 5;

// Check kinds of an evaluation.
inline constexpr WORD kCnstCheckOrdinary = 0;
inline constexpr WORD kCnstCheckDefaults = 1;
inline constexpr WORD kCnstCheckAdjust = 2;

// The settings an evaluation reads and writes: every access goes through
// ItemGetValue / ItemSetValue on these buffers.
struct CnstContext {
  DddInstance* ddd;
  void* settings;  // SettingsBuffer
  void* device;    // DeviceSettingsBlock
};

// The item under test. `value` points at a value laid out as ItemGetValue
// delivers it (the number; for texts a slot holding the text pointer); null
// means no proposed value.
struct CnstItemValue {
  WORD id;
  WORD type;
  const void* value;
};

// The answer of an evaluation. A list lives in its inline room while its count
// does not exceed the inline capacity, on the heap otherwise; the list
// pointers address the inline room of this very record, so a result is never
// copied by assignment (CnstResultCopy).
struct ConstraintResult {
  WORD mode;  // handling mode
  WORD bits;  // involvement bits of the paper-size checks
  WORD firstCount;
  WORD firstInline[kCnstFiredInline];
  WORD* firstList;  // ordinals of the fired kind-7 rules
  WORD secondCount;
  WORD secondInline[kCnstFiredInline];
  WORD* secondList;  // ordinals of the fired kind-8 rules
  WORD involvedCount;
  WORD involvedInline[kCnstInvolvedInline];
  WORD* involvedList;  // items the evaluated rules look at
};

// A new zeroed result whose lists address their inline room; null when memory
// is short.
ConstraintResult* CnstAllocResult();
// Frees the heap lists, then the record: 0 for a null result, else 1.
int CnstFreeResult(ConstraintResult* result);
// Frees the heap lists, zeroes the record and points the lists at their
// inline room: 0 (1 for a null result).
WORD CnstResultReset(ConstraintResult* result);
// Makes a zeroed record (for instance one on the stack) ready for use, as a
// reset of a record without heap lists.
void CnstResultInit(ConstraintResult* result);
// Makes dst an independent copy of src; dst must hold no heap lists. 2 when a
// block cannot be had (dst's lists are then not to be used, but stay safe to
// reset and free), 1 for a null argument.
WORD CnstResultCopy(ConstraintResult* dst, const ConstraintResult* src);

// The entries a list of `count` ids can hold where it lives: the inline
// capacity, or the heap block's capacity.
WORD CnstListCapacity(WORD inlineCapacity, WORD count);
// Appends `id` unless it is listed already (0 either way); 1 for a null list
// or count; 2 when a block cannot be had (a heap list is then freed and the
// list becomes null with count 0).
WORD CnstListAppend(WORD id, WORD inlineCapacity, WORD** list, WORD* count);
// Appends n ids in order; stops at the first failure and returns it.
WORD CnstListAppendAll(WORD inlineCapacity, WORD** list, WORD* count, const WORD* ids, WORD n);
// Frees a list that lives on the heap; the pointer is cleared either way.
void CnstListRelease(WORD inlineCapacity, WORD** list, WORD* count);
// Whether `id` is among the first `count` entries.
bool CnstListContains(const WORD* list, WORD count, WORD id);

// A changed-items list with its inline room, for the scratch lists of one
// call. The list is freed when the object goes.
class CnstIdList {
 public:
  explicit CnstIdList(WORD inlineCapacity = kCnstChangedInline);
  ~CnstIdList();
  CnstIdList(const CnstIdList&) = delete;
  CnstIdList& operator=(const CnstIdList&) = delete;

  WORD append(WORD id) { return CnstListAppend(id, inline_, &list_, &count_); }
  void clear();
  WORD count() const { return count_; }
  const WORD* ids() const { return list_; }
  WORD** list() { return &list_; }
  WORD* counter() { return &count_; }
  // A new zero-terminated heap copy of exactly the listed ids; null when
  // memory is short.
  WORD* release_terminated() const;

 private:
  static constexpr WORD kMaxInline = kCnstInvolvedInline;
  WORD inline_;
  WORD room_[kMaxInline] = {};
  WORD* list_;
  WORD count_ = 0;
};

// The handling-mode priorities; 0 for a mode outside the table.
WORD CnstModePriority(WORD mode);
// Replaces *mode by newMode when the current priority is lower than the new
// one's; a new mode outside the table changes nothing.
void CnstMergeMode(WORD* mode, WORD newMode);
