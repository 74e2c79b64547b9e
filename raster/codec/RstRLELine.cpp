#include "raster/codec/RstRLELine.h"

#include <cstring>

RstRLELine::~RstRLELine() = default;

bool RstRLELine::copy_from(const RstRLELine& other) {
  if (this == &other) return true;
  if (other.size_ > 0 && (runs_ == nullptr || other.runs_ == nullptr)) return false;
  if (capacity_ != 0 && other.size_ > capacity_) return false;
  if (other.size_ > 0) std::memmove(runs_, other.runs_, other.size_);
  cursor_ = other.cursor_;
  size_ = other.size_;
  return true;
}
