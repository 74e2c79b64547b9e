// Reads every record that a driver data file pair lists, by ordinal, in full
// and short reads, and resolves the value-table references of its rules:
// used by tests and the fuzz target to show that any file gives codes only.
#pragma once

#include <initializer_list>

#include "driver/settings/ddd/DFile.h"

// Answers false when a read broke the reader's contract (a code outside the
// known ones, or a record handed out together with a failure code).
inline bool DddWalkEverything(DddFile* model, DddFile* common, WORD limit = 64) {
  bool sound = true;
  auto check = [&sound](int code, const DddRecord* record) {
    if (code != kDddOk && code != kDddError && code != kDddNotFound && code != kDddNoMemory) {
      sound = false;
    }
    if ((record == nullptr) != (code != kDddOk)) sound = false;
  };
  for (unsigned kind : kDddDirectoryOrder) {
    const WORD count = DFileRecordCount(model, kind);
    for (WORD n = 1; n <= count && n <= limit; ++n) {
      for (BOOL full : {TRUE, FALSE}) {
        DddRecord* record = nullptr;
        const int code = DFileReadRecordByOrdinal(full, model, common, kind, n, &record);
        check(code, record);
        if (record == nullptr) continue;
        if (kind == kDddRule1 || kind == kDddRule2) {
          auto* rule = reinterpret_cast<DddRuleRecord*>(record);
          DFileResolveValueTableRef(model, &rule->trigger.value);
          for (WORD i = 0; i < rule->conditions.count; ++i) {
            DFileResolveValueTableRef(model, &rule->conditions.items[i].condition.value);
          }
        }
        if (kind == kDddItem || kind == kDddFlagItem) {
          DddRecord* entry = nullptr;
          const int entryCode =
              DFileReadRecord(full, model, common, kind, record->head.key, 1, &entry);
          check(entryCode, entry);
          if (entry != nullptr) DFreeRecord(entry, entry->head.kind);
        }
        DFreeRecord(record, record->head.kind);
      }
    }
  }
  for (unsigned k = 0; k <= kDddHeaderFieldEnd; ++k) {
    DddWideText text{};
    DFileReadHeaderText(model, k, 0, &text);
    DddFreeText(&text);
  }
  return sound;
}
