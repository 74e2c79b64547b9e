// A driver data record read for one evaluation step and released when the
// holder goes, with the lookups the constraint engine makes through it.
#pragma once

#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"

class CnstRecord {
 public:
  CnstRecord() = default;
  ~CnstRecord() { reset(); }
  CnstRecord(const CnstRecord&) = delete;
  CnstRecord& operator=(const CnstRecord&) = delete;

  // Reads the record of `kind` by key; the reader's code.
  int read(DddInstance* ddd, unsigned kind, WORD key) {
    reset();
    if (ddd == nullptr) return kDddError;
    return DAccessReadRecord(TRUE, ddd->model, ddd->common, kind, key, 0, &record_);
  }
  // Reads the record of `kind` by its ordinal in the model file's index.
  int read_ordinal(DddInstance* ddd, unsigned kind, WORD ordinal) {
    reset();
    if (ddd == nullptr) return kDddError;
    return DAccessReadRecordByOrdinal(TRUE, ddd->model, ddd->common, kind, ordinal, &record_);
  }
  // The record of a setting item, or its value entry for a value. A plain
  // block (the model name of items 1 and 259) is kept with kind 0.
  int find_item(DddInstance* ddd, WORD item, const void* value) {
    reset();
    if (ddd == nullptr) return kDddError;
    WORD kind = 0;
    void* found = nullptr;
    const int code =
        DAccessFindItemRecord(TRUE, ddd->model, ddd->common, item, value, &kind, &found);
    if (found != nullptr) {
      if (kind == 0) {
        plain_ = found;
      } else {
        record_ = static_cast<DddRecord*>(found);
      }
    }
    return code;
  }

  void reset() {
    if (record_ != nullptr) DFreeRecord(record_, record_->head.kind);
    if (plain_ != nullptr) PSMEM_FREE(plain_);
    record_ = nullptr;
    plain_ = nullptr;
  }

  DddRecord* get() const { return record_; }
  WORD kind() const { return record_ != nullptr ? record_->head.kind : 0; }
  template <typename T>
  T* as() const {
    return reinterpret_cast<T*>(record_);
  }

 private:
  DddRecord* record_ = nullptr;
  void* plain_ = nullptr;
};
