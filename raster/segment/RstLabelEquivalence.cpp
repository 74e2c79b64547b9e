#include "raster/segment/RstLabelEquivalence.h"

#include <cstring>
#include <new>

#include "raster/codec/RstRunListReader.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

// Provisional labels stay below 2^32: an image holds fewer than 2^32 pixels
// and a row starts at most one label per two pixels.
constexpr uint64_t kMaxEntries = uint64_t{1} << 32;

uint32_t root_of(const uint32_t* table, uint32_t label) {
  while (table[label] != label) label = table[label];
  return label;
}

// Points every label on the chain from `label` to its root at `target`, a
// root no greater than any label on the chain.
void point_chain(uint32_t* table, uint32_t label, uint32_t target) {
  for (;;) {
    const uint32_t next = table[label];
    table[label] = target;
    if (next == label) return;
    label = next;
  }
}

}  // namespace

bool rst_label_image_fits(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width * height < kMaxEntries &&
         rle_line_n_bytes(width) <= RstHeader::kMaxLineBytes;
}

bool RstLabelEquivalence::start(uint64_t expected, const char* text) {
  if (expected < 1024) expected = 1024;
  if (expected > kMaxEntries - 1) expected = kMaxEntries - 1;
  const uint32_t capacity = static_cast<uint32_t>(expected);
  if (!table_ || capacity_ < capacity) {
    std::unique_ptr<uint32_t[]> table(new (std::nothrow) uint32_t[capacity]);
    if (!table) {
      rst_report(RST_STATUS_NO_MEMORY, text);
      return false;
    }
    table_ = std::move(table);
    capacity_ = capacity;
  }
  table_[0] = 0;
  size_ = 1;
  return true;
}

bool RstLabelEquivalence::append(uint32_t value, const char* text) {
  if (size_ == capacity_) {
    const uint64_t wanted = uint64_t{capacity_} * 2;
    const uint32_t capacity =
        static_cast<uint32_t>(wanted < kMaxEntries - 1 ? wanted : kMaxEntries - 1);
    std::unique_ptr<uint32_t[]> table;
    if (capacity > capacity_) table.reset(new (std::nothrow) uint32_t[capacity]);
    if (!table) {
      rst_report(RST_STATUS_NO_MEMORY, text);
      return false;
    }
    std::memcpy(table.get(), table_.get(), uint64_t{size_} * sizeof(uint32_t));
    table_ = std::move(table);
    capacity_ = capacity;
  }
  table_[size_++] = value;
  return true;
}

bool RstLabelEquivalence::label_row(const RstRLELineN& above, const int32_t* runs, uint64_t bytes,
                                    uint32_t width, RstRLELineN& out, const char* text) {
  out.clear();
  const RstRLERunN* prev = above.runs();
  const uint32_t prev_count = prev ? above.count() : 0;
  uint32_t cursor = 0;  // shared by all runs of the row: the runs above are met in order
  RstRunListReader reader(runs, bytes, width);
  int32_t first;
  int32_t last;
  while (reader.next(first, last)) {
    uint32_t label = size_;  // a new label unless the run touches one above
    uint32_t j = cursor;
    uint32_t touch_begin = 0;
    uint32_t touch_end = 0;  // the touching runs above are prev[touch_begin .. touch_end)
    while (j < prev_count) {
      const RstRLERunN& p = prev[j];
      if (p.first > last + 1) break;  // right of this run: left for the next one
      if (p.last + 1 < first) {       // left of this run: done with
        ++j;
        continue;
      }
      // Touching under 8-connectivity.
      const uint32_t root = root_of(table_.get(), p.get<uint32_t>());
      if (root < label) label = root;
      if (touch_end == 0) touch_begin = j;
      touch_end = j + 1;
      if (p.last > last) break;  // reaches on: it may touch the next run too
      ++j;
    }
    if (touch_end > touch_begin) {
      for (uint32_t k = touch_begin; k < touch_end; ++k) {
        point_chain(table_.get(), prev[k].get<uint32_t>(), label);
      }
    } else if (!append(label, text)) {
      return false;
    }
    cursor = j;
    if (!out.append(RstRLERunN::make<uint32_t>(label, first, last))) return false;
  }
  out.terminate<uint32_t>();
  return true;
}

uint32_t RstLabelEquivalence::resolve() {
  uint32_t* t = table_.get();
  const uint32_t n = size_ - 1;
  // In ascending order an entry's own entry is already its root.
  for (uint32_t p = 1; p <= n; ++p) t[p] = t[t[p]];
  uint32_t count = 0;
  uint32_t last_root = 0;
  for (uint32_t p = 1; p <= n; ++p) {
    const uint32_t r = t[p];
    if (r > last_root) {
      t[p] = ++count;
      last_root = r;
    } else {
      t[p] = t[r];
    }
  }
  return count;
}

void RstLabelEquivalence::translate(uint32_t* labels, uint64_t n) const {
  const uint32_t* t = table_.get();
  for (uint64_t i = 0; i < n; ++i) labels[i] = t[labels[i]];
}

void RstLabelEquivalence::translate(RstRLELineN& line) const {
  const uint32_t* t = table_.get();
  RstRLERunN* runs = line.runs();
  const uint32_t count = runs ? line.count() : 0;
  for (uint32_t i = 0; i < count; ++i) runs[i].set<uint32_t>(t[runs[i].get<uint32_t>()]);
}
