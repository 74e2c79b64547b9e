#include "raster/codec/RstHuffmanTable.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

// A shared, empty code list; null (reported) when memory is short.
std::shared_ptr<RstHuffmanTable::CodeList> new_code_list() {
  try {
    return std::make_shared<RstHuffmanTable::CodeList>();
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstHuffmanTable::RstHuffmanTable()");
    return nullptr;
  }
}

}  // namespace

RstHuffmanTable::RstHuffmanTable() : codes_(new_code_list()) {}

RstHuffmanTable::RstHuffmanTable(const std::vector<uint8_t>& bits,
                                 const std::vector<std::vector<uint8_t>>& values)
    : codes_(new_code_list()), bits_(bits), values_(values) {
  if (!codes_) return;
  // Canonical codes (T.81 Figures C.1 and C.2): the first code of a length is
  // the code after the previous length's last, doubled.
  uint32_t code = 0;
  for (size_t i = 0; i < bits_.size(); ++i) {
    code <<= 1;
    const std::vector<uint8_t>* row = i < values_.size() ? &values_[i] : nullptr;
    for (unsigned j = 0; j < bits_[i]; ++j) {
      // A count larger than its value row has no value to give the code.
      if (row == nullptr || j >= row->size()) break;
      if (!add((*row)[j], code, static_cast<unsigned>(i + 1))) return;
      ++code;
    }
  }
  code_count_ = static_cast<int32_t>(codes_->size());
}

RstHuffmanTable::~RstHuffmanTable() = default;

const RstHuffmanTable::CodeList& RstHuffmanTable::codes() const {
  static const CodeList kEmpty;
  return codes_ ? *codes_ : kEmpty;
}

bool RstHuffmanTable::add(int value, unsigned code, unsigned length) {
  if (!codes_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstHuffmanTable::add()");
    return false;
  }
  try {
    codes_->push_back(RstHuffmanCode{code, length, value});
    if (value < 0) return true;
    const uint32_t v = static_cast<uint32_t>(value);
    if (v >= index_size_) {
      index_.resize(static_cast<size_t>(v) + 1, 0);
      index_size_ = v + 1;
    }
    index_[v] = static_cast<uint32_t>(codes_->size() - 1);
    return true;
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstHuffmanTable::add()");
    return false;
  }
}

const RstHuffmanCode& RstHuffmanTable::find(int value) const {
  static const RstHuffmanCode kNone{0, 0, 0};
  if (!codes_ || codes_->empty()) return kNone;
  const CodeList& list = *codes_;
  if (value >= 0 && static_cast<uint32_t>(value) < index_size_) return list[index_[value]];
  if (value < 0) {
    for (const RstHuffmanCode& c : list) {
      if (c.value == value) return c;
    }
  }
  return list[0];
}
