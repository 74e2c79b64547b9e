// The node side of the CCITT encoders: a one-input node over a reversed-grey
// 1-bit link (raw lines are first wrapped in RstEncodeRLE) whose line coder
// (`Coder`) fetches run lists from the input. `read` returns the code bytes
// that one or more lines completed, 0 after the last line; faults of the line
// coder are reported here, once, with the node's texts.
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "raster/codec/RstEncodeRLE.h"
#include "raster/codec/RstEncodeRLEToCCITTBW.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstProcess.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

// The texts a node reports with.
struct RstCCITTEncodeTexts {
  const char* create;       // "RstEncodeMMR::create()"
  const char* init;         // allocation of the run buffers
  const char* encode_line;  // a line whose code does not fit
  const char* read;         // prefix of the warnings of read
};

template <class Coder, class Option>
class RstCCITTEncodeNode : public RstProcess {
 public:
  void header(RstHeader& header) override {
    link()->header(header);
    header.encode_type = encode_type_;
  }

  unsigned read(void* out) override {
    while (coder_.lines_coded() < coder_.height()) {
      const uint32_t bad = coder_.bad_lines();
      const uint32_t missing = coder_.missing_lines();
      const unsigned n = coder_.encode_line(out);
      report_line(bad, missing);
      if (n > 0) return n;
      if (!repeat_) return 0;
    }
    return 0;
  }

  unsigned skip(unsigned n) override {
    const unsigned m = link()->skip(n);
    coder_.skip_lines(m);
    return m;
  }

  void reset() override {
    link()->reset();
    coder_.reset();
  }

  unsigned line_bytes() override { return coder_.capacity(); }

 protected:
  // The line coder with its input: the node's input delivers the run lists.
  class Line : public Coder {
   public:
    Line(RstCCITTEncodeNode* node, uint32_t width, uint32_t height, const Option& option,
         uint64_t fetch_bytes)
        : Coder(width, height, option, fetch_bytes), node_(node) {}
    unsigned fetch_line(void* runs) override { return node_->link()->read(runs); }

   private:
    RstCCITTEncodeNode* node_;
  };

  RstCCITTEncodeNode(RstRead* input, const RstHeader& h, const Option& option, int32_t encode_type,
                     bool repeat, const RstCCITTEncodeTexts& texts)
      : RstProcess(input),
        coder_(this, h.width, h.height, option, input->line_bytes()),
        encode_type_(encode_type),
        repeat_(repeat),
        texts_(texts) {}
  ~RstCCITTEncodeNode() override = default;

  bool initiate() override {
    if (!coder_.init()) {
      rst_report(RST_STATUS_NO_MEMORY, texts_.init);
      return false;
    }
    return true;
  }

  // The create steps the three encoders share. `make` allocates the node over
  // the (possibly wrapped) input and its header.
  template <class Make>
  static RstRead* create_node(RstRead* input, const RstCCITTEncodeTexts& texts, Make make) {
    RstCreateGuard guard(input);
    if (!input) {
      rst_report(RST_STATUS_BAD_ARGUMENT, texts.create);
      return nullptr;
    }
    const RstHeader h(*input);
    if (h.bits_per_sample != 1 || h.samples_per_pixel != 1 || !h.color_type ||
        !h.color_type->is_gray_reverse() ||
        (h.encode_type != RstEncodeType::kRaw && h.encode_type != RstEncodeType::kRunLength) ||
        !rst_rle_width_ok(h.width)) {
      rst_report(RST_STATUS_BAD_LINK, texts.create);
      return nullptr;
    }
    // A run-list wrapper made here is ended again when this create fails, so
    // that the input goes back to the caller alone.
    RstNodeHolder<RstRead> wrapper;
    RstRead* source = input;
    if (h.encode_type == RstEncodeType::kRaw) {
      source = RstEncodeRLE::create(input);
      if (!source) return nullptr;
      wrapper.reset(source);
    }
    RstRead* node = rst_create_end(static_cast<RstRead*>(make(source, h)), guard);
    if (node) wrapper.release();
    return node;
  }

 private:
  void report_line(uint32_t bad, uint32_t missing) {
    if (coder_.fault() == RstEncodeRLEToCCITTBW::Fault::kOverflow) {
      // Cannot happen with the capacities of the line coders; reported as the
      // failure it would be.
      rst_report(this, 0, texts_.encode_line);
    }
    if (coder_.missing_lines() != missing) {
      rst_report(this, 3, std::string(texts_.read) + "input ended early; line coded white.");
    }
    if (coder_.bad_lines() != bad) {
      rst_report(this, 4, std::string(texts_.read) + "malformed run list mended.");
    }
  }

  Line coder_;
  int32_t encode_type_;
  bool repeat_;  // call the line coder again when a line completed no byte
  RstCCITTEncodeTexts texts_;
};
