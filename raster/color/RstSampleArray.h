// A view of a run of samples handed to a transformer kernel, and the cursors a
// kernel reads and writes it with. A run is the samples of its pixels one after
// the other, channel 0 first, with no gaps; 1-bit samples are packed most
// significant bit first, wider ones are held in memory order and accessed with
// memcpy so that a line at any address is read safely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "raster/color/ColorSampleTypes.h"

// Reads samples of type T one after the other.
template <typename T>
class RstSampleReader {
 public:
  using value_type = typename SampleTraits<T>::value_type;

  explicit RstSampleReader(const void* data) : p_(static_cast<const std::uint8_t*>(data)) {}

  value_type get() {
    value_type v;
    std::memcpy(&v, p_, sizeof v);
    p_ += sizeof v;
    return v;
  }
  void skip(std::size_t n) { p_ += n * sizeof(value_type); }
  const std::uint8_t* data() const { return p_; }

 private:
  const std::uint8_t* p_;
};

// Reads 1-bit samples through a bit position.
template <>
class RstSampleReader<UIntNBit<1>> {
 public:
  using value_type = std::uint8_t;

  explicit RstSampleReader(const void* data, std::size_t bit = 0)
      : data_(static_cast<const std::uint8_t*>(data)), bit_(bit) {}

  value_type get() {
    const value_type v = (data_[bit_ >> 3] >> (7 - (bit_ & 7))) & 1;
    ++bit_;
    return v;
  }
  void skip(std::size_t n) { bit_ += n; }
  std::size_t position() const { return bit_; }

 private:
  const std::uint8_t* data_;
  std::size_t bit_;
};

// Writes samples of type T one after the other.
template <typename T>
class RstSampleWriter {
 public:
  using value_type = typename SampleTraits<T>::value_type;

  explicit RstSampleWriter(void* data) : p_(static_cast<std::uint8_t*>(data)) {}

  void put(value_type v) {
    std::memcpy(p_, &v, sizeof v);
    p_ += sizeof v;
  }
  std::uint8_t* data() const { return p_; }

 private:
  std::uint8_t* p_;
};

// Writes 1-bit samples through a bit position; only the bits written change.
template <>
class RstSampleWriter<UIntNBit<1>> {
 public:
  using value_type = std::uint8_t;

  explicit RstSampleWriter(void* data, std::size_t bit = 0)
      : data_(static_cast<std::uint8_t*>(data)), bit_(bit) {}

  void put(value_type v) {
    const int shift = 7 - static_cast<int>(bit_ & 7);
    std::uint8_t& byte = data_[bit_ >> 3];
    byte = static_cast<std::uint8_t>((byte & ~(1u << shift)) | ((v & 1u) << shift));
    ++bit_;
  }
  std::size_t position() const { return bit_; }

 private:
  std::uint8_t* data_;
  std::size_t bit_;
};

// The view itself: sample count, byte count, data, and whether it owns the data.
// The views made by a transform never own; an owning view frees with delete[].
template <typename T>
class RstSampleArray {
 public:
  RstSampleArray(void* data, std::size_t samples, bool owns = false)
      : samples_(samples), bytes_(byte_count(samples)), data_(data), owns_(owns) {}
  RstSampleArray(const RstSampleArray&) = delete;
  RstSampleArray& operator=(const RstSampleArray&) = delete;
  ~RstSampleArray() {
    if (owns_) delete[] static_cast<std::uint8_t*>(data_);
  }

  static std::size_t byte_count(std::size_t samples) {
    return SampleTraits<T>::kPacked ? samples * SampleTraits<T>::kBits / 8
                                    : samples * sizeof(typename SampleTraits<T>::value_type);
  }

  std::size_t samples() const { return samples_; }
  std::size_t bytes() const { return bytes_; }
  void* data() const { return data_; }
  RstSampleReader<T> reader() const { return RstSampleReader<T>(data_); }
  RstSampleWriter<T> writer() const { return RstSampleWriter<T>(data_); }

 private:
  std::size_t samples_;
  std::size_t bytes_;
  void* data_;
  bool owns_;
};
