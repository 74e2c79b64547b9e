// The line coders of the CCITT encoders: they take one run-length line at a
// time (through `fetch_line`, which the owner supplies) and code it into the
// caller's buffer, carrying the bits of an unfinished byte from line to line.
// The subclasses are the MH, MR and MMR line coders.
//
// Pure engine: no nodes, no status reports. Faults show in `fault`, and the
// owner reports them.
//
// Inside the coder a run list is turned, in place, into its change form: for
// each run {first, last} the pair {first, last + 1}, ascending and separated
// by at least one clear pixel, then three sentinels equal to the width. Run
// lists that break the form (runs out of the line, unordered or overlapping
// runs) are mended on the way: runs are clamped to the line, touching or
// overlapping runs joined and runs left of an earlier one dropped; the line is
// then counted in `bad_lines`.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/RstEncodeBuffer.h"

class RstEncodeRLEToCCITTBW {
 public:
  enum class Fault {
    kNone,
    kNoMemory,  // init could not allocate its buffers
    kOverflow,  // a line's code did not fit the line capacity; the line is lost
  };

  // `capacity` is the output room per line that the subclass needs;
  // `fetch_bytes` is what one `fetch_line` may write at most (the input's
  // line size); the run buffers are made at least that large.
  RstEncodeRLEToCCITTBW(uint32_t width, uint32_t height, uint64_t capacity, uint64_t fetch_bytes);
  virtual ~RstEncodeRLEToCCITTBW();
  RstEncodeRLEToCCITTBW(const RstEncodeRLEToCCITTBW&) = delete;
  RstEncodeRLEToCCITTBW& operator=(const RstEncodeRLEToCCITTBW&) = delete;

  // Codes the next line into `out` (room for `capacity` bytes) and returns
  // the bytes stored, 0 when the lines have run out or the line failed.
  virtual unsigned encode_line(void* out) = 0;
  // Writes what ends the data (as the option says) and the pending bits, and
  // marks every line as coded.
  virtual unsigned finish(void* out);
  // Counts `n` lines as coded without coding them; returns how many counted.
  virtual unsigned skip_lines(unsigned n);
  // Back to the first line.
  virtual void reset();
  // Allocates the buffers; false when that fails.
  virtual bool init();
  // Fills `runs` with the next run list and returns its bytes (0 when the
  // input has no further line).
  virtual unsigned fetch_line(void* runs) = 0;

  uint32_t capacity() const { return capacity_; }
  uint32_t lines_coded() const { return lines_coded_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  Fault fault() const { return fault_; }
  // Lines whose run list had to be mended, and lines the input did not
  // deliver (coded as white lines).
  uint32_t bad_lines() const { return bad_lines_; }
  uint32_t missing_lines() const { return missing_lines_; }

  // Turns the `bytes` of a run list in `runs` into the change form for a
  // line of `width` pixels; returns false when it had to mend the list.
  static bool to_changes(int32_t* runs, uint64_t bytes, uint32_t width);

  // Size of a run buffer: room for the largest fetch and the change form.
  uint64_t run_buffer_bytes() const;

 protected:
  // Writes the end code of the scheme when the option asks for it.
  virtual void put_end(RstBitWriter& w) const = 0;
  // Called after every line but the last.
  virtual void next_line() {}
  // Ends the line coded into `w`: after the last line the end code and the
  // pending bits, else the bits of the unfinished byte are kept for the next
  // line. Returns the bytes stored, 0 when the line did not fit.
  unsigned complete_line(RstBitWriter& w);
  // A writer over `out` that continues the pending bits.
  RstBitWriter writer(void* out) const {
    return RstBitWriter(static_cast<uint8_t*>(out), capacity_, pending_byte_, pending_bits_);
  }

  // Fetches the next line into `current_` and turns it into change form.
  void load_line();
  // Makes `line` the all-white line in change form.
  void make_white(int32_t* line) const;

  std::unique_ptr<int32_t[]> current_;
  uint32_t capacity_ = 0;
  uint8_t pending_byte_ = 0;
  uint32_t pending_bits_ = 0;
  uint32_t lines_coded_ = 0;
  uint32_t width_;
  uint32_t height_;
  uint64_t fetch_bytes_;
  Fault fault_ = Fault::kNone;
  uint32_t bad_lines_ = 0;
  uint32_t missing_lines_ = 0;
};
