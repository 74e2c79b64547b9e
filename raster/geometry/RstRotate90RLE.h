// Rotation of 1-bit run-length lines (encode type 15) by 90, 180 or 270
// degrees without expanding them to pixels: the rotated image is collected as
// one list of runs per output line (`RstEdgeList` of `EdgeVector`), so memory
// grows with the number of runs, never with the pixel count. The whole input
// is read in initiate (through the checked run-list reader, so no run indexes
// outside the edge list or a line), the input chain is then ended, and lines
// are served from the lists.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"

// The runs of one output line. Positions come in ascending order; a position
// next to the open run extends it, any other closes it and opens a new one.
class EdgeVector {
 public:
  EdgeVector() = default;
  ~EdgeVector();
  EdgeVector(const EdgeVector&) = delete;
  EdgeVector& operator=(const EdgeVector&) = delete;

  // Takes position i into the line's runs; false after a failed push.
  bool add(int32_t i) { return add_run(i, i); }
  // Takes the run of positions first..last (ascending after every earlier
  // one) into the line's runs, joined with the open run when they touch.
  bool add_run(int32_t first, int32_t last) {
    if (open_ && first == last_ + 1) {
      last_ = last;
      return true;
    }
    if (open_ && !append(first_, last_)) return false;
    open_ = true;
    first_ = first;
    last_ = last;
    return true;
  }
  // Appends the open run, if any, and closes the vector. False (-1
  // "EdgeVector::push()") when the storage cannot grow.
  bool push();
  // Appends the run (first, last). The storage grows by 128 values at first
  // and then doubles, so that long lines are not copied over and over. False
  // (-1 "EdgeVector::push()") when it cannot grow or would pass the vector's
  // limit.
  bool append(int32_t first, int32_t last) {
    if (count_ + 2 > capacity_ && !grow()) return false;
    int32_t* v = storage_.get();
    v[count_] = first;
    v[count_ + 1] = last;
    count_ += 2;
    return true;
  }
  // Reverses the order of the runs and turns each (a, b) into (m - b, m - a).
  void mirror(int32_t m);

  // The most values the vector may hold; growing past it fails.
  void set_limit(uint32_t values) { limit_ = values; }

  uint32_t count() const { return count_; }
  uint32_t capacity() const { return capacity_; }
  const int32_t* values() const { return storage_.get(); }

 private:
  // Room for two more values, or -1 "EdgeVector::push()" and false.
  bool grow();

  uint32_t count_ = 0;
  bool open_ = false;
  int32_t first_ = 0;
  int32_t last_ = 0;
  struct Free {
    void operator()(int32_t* p) const { std::free(p); }
  };
  std::unique_ptr<int32_t, Free> storage_;
  uint32_t capacity_ = 0;
  uint32_t limit_ = UINT32_MAX - 1;
};

class RstEdgeList {
 public:
  // n empty vectors; vectors() is null when they cannot be allocated (-1
  // "RstEdgeList::RstEdgeList()").
  explicit RstEdgeList(uint32_t n);
  RstEdgeList(const RstEdgeList&) = delete;
  RstEdgeList& operator=(const RstEdgeList&) = delete;

  uint32_t count() const { return count_; }
  EdgeVector* vectors() const { return vectors_.get(); }
  EdgeVector& operator[](uint32_t i) const { return vectors_[i]; }

 private:
  uint32_t count_ = 0;
  std::unique_ptr<EdgeVector[]> vectors_;
};

class RstRotate90RLE : public RstProcess {
 public:
  // Normalises the angle; 0 returns the node, a null one included, without a
  // report. A null node or an angle that is not a multiple of 90: -2
  // "RstRotate90RLE::create()"; an input other than 1 bit x 1 sample
  // run-length lines: -3 with the same text.
  static RstRead* create(RstRead* node, int32_t angle);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override { current_line_ = 0; }
  // Room for every run an output line can hold and the terminator.
  unsigned line_bytes() override;

  // Bytes of the edge list and its vectors' storage.
  uint64_t held_bytes() const;

 protected:
  RstRotate90RLE(RstRead* input, int32_t angle);
  ~RstRotate90RLE() override;
  // Makes the edge list and rotates the whole input into it, then ends the
  // input chain. On failure every read gives 0.
  bool initiate() override;
  // The most values one edge vector may hold: every run of an output line.
  virtual uint32_t edge_value_limit() const;

 private:
  bool rotate_quarter(bool clockwise);
  bool rotate180();
  // Reads input line i into the line buffer; 0 when the input gives none.
  unsigned read_input(uint32_t i);
  bool mirror_all();

  RstHeader header_;
  uint32_t out_width_ = 0;
  uint32_t out_height_ = 0;
  int32_t angle_;
  uint32_t current_line_ = 0;
  std::unique_ptr<RstEdgeList> edges_;
  std::unique_ptr<int32_t[]> in_line_;
  uint32_t in_line_bytes_ = 0;
  bool mended_ = false;
};
