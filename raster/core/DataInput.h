// Decorators that read and write multi-byte integers in a file's byte order.
// Every stream operation passes through unchanged; a typed value is read as
// n bytes and then converted (or converted and then written).
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/core/RstByteSwapper.h"
#include "raster/core/StreamDecorator.h"

class EndianConversion {
 public:
  // Code 1: little-endian data; any other code: big-endian data.
  explicit EndianConversion(int order_code) : convert_(rst_byte_swapper(order_code)) {}

  // Converts n bytes in place between the data's order and this processor's.
  void convert(void* bytes, size_t n) const { convert_(bytes, n); }
  RstByteSwapFunction swapper() const { return convert_; }
  // Switches to another byte order; answers whether the conversion held
  // before was the identity.
  bool set_byte_order(int order_code) { return rst_set_byte_swapper(convert_, order_code); }

 private:
  RstByteSwapFunction convert_;
};

template <class T, class Base = StreamDecorator<T>>
class DataInput : public Base, public EndianConversion {
 public:
  DataInput(T* wrapped, int order_code) : Base(wrapped), EndianConversion(order_code) {}

  // Reads a value of 2 or 4 bytes; false (value unchanged) when fewer came.
  bool read_u16(uint16_t& value) { return read_value(value); }
  bool read_u32(uint32_t& value) { return read_value(value); }

 private:
  template <class V>
  bool read_value(V& value) {
    V v;
    if (this->read(&v, sizeof v) != static_cast<int64_t>(sizeof v)) return false;
    convert(&v, sizeof v);
    value = v;
    return true;
  }
};

template <class T, class Base = StreamDecorator<T>>
class DataOutput : public Base, public EndianConversion {
 public:
  DataOutput(T* wrapped, int order_code) : Base(wrapped), EndianConversion(order_code) {}

  // Writes a value of 2 or 4 bytes; false when fewer went out.
  bool write_u16(uint16_t value) { return write_value(value); }
  bool write_u32(uint32_t value) { return write_value(value); }

 private:
  template <class V>
  bool write_value(V v) {
    convert(&v, sizeof v);
    return this->write(&v, sizeof v) == static_cast<int64_t>(sizeof v);
  }
};
