// The stage that runs one owned colour transformer over every line of its
// input. It is the base of every transformer stage; a derived stage differs
// only in the transformer its create chooses.
//
// The output header is the input's with bits per sample, samples per pixel and
// sample format from the transformer's output side and the stage's colour type;
// width, height, encode type and colour map stay the input's. A trailing partial
// pixel of an input line is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "raster/color/ColorTransformer.h"
#include "raster/color/ColorTransformerList.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstProcess.h"

class RstColorType;

class RstTransformColor : public RstProcess {
 public:
  // The stage owns `transformer` in every case: a failed create deletes it. A
  // null colour type means the input's. Null input or transformer: -2; coded
  // input lines: -3.
  static RstRead* create(RstRead* input, ColorTransformer* transformer,
                         const RstColorType* color_type);

  // Stages for every transformer of `list` but the last, each holding a clone
  // and keeping the colour type of its input; returns the last stage built, the
  // input itself for a list of fewer than two, or null (-1) for a null or
  // invalid entry or clone.
  static RstRead* create_previous(RstRead* input, const ColorTransformerList& list);

  // For stages of several transformers: the stages of create_previous, then a
  // Stage over them holding a clone of the last transformer. A null colour type
  // means that of the last stage built. An empty list or a null last entry
  // leaves the stage without transformer, so its initiation fails with -1.
  template <class Stage>
  static RstRead* create_from_list(RstRead* input, const ColorTransformerList& list,
                                   const RstColorType* color_type, const char* text);

  // The last step of a derived stage's create: a Stage over `input` owning `t`.
  template <class Stage>
  static RstRead* make_stage(RstRead* input, std::unique_ptr<ColorTransformer> t,
                             const RstColorType* color_type, RstCreateGuard& guard) {
    Stage* stage = new (std::nothrow) Stage(input, t.get(), color_type);
    if (stage) t.release();
    return rst_create_end(static_cast<RstRead*>(stage), guard);
  }

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return out_bytes_; }

  const ColorTransformer* transformer() const { return transformer_.get(); }

 protected:
  // Takes ownership of `transformer`; a null colour type means the input's,
  // read here.
  RstTransformColor(RstRead* input, ColorTransformer* transformer, const RstColorType* color_type);
  ~RstTransformColor() override = default;
  bool initiate() override;

 private:
  std::uint32_t in_bits_per_pixel_ = 0;
  std::uint32_t out_bits_per_pixel_ = 0;
  unsigned out_bytes_ = 0;
  std::unique_ptr<std::uint8_t[]> line_;
  unsigned in_line_bytes_ = 0;
  std::unique_ptr<ColorTransformer> transformer_;
  const RstColorType* color_type_;
};

template <class Stage>
RstRead* RstTransformColor::create_from_list(RstRead* input, const ColorTransformerList& list,
                                             const RstColorType* color_type, const char* text) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  RstRead* previous = create_previous(input, list);
  if (!previous) return nullptr;
  // The stages before the last are ended when the last cannot be made.
  RstNodeHolder<RstRead> made(previous != input ? previous : nullptr);
  std::unique_ptr<ColorTransformer> last;
  if (ColorTransformer* entry = list.back()) last = entry->clone();
  Stage* stage = new (std::nothrow) Stage(previous, last.get(), color_type);
  if (stage) last.release();
  RstRead* result = rst_create_end(static_cast<RstRead*>(stage), guard);
  if (result) made.release();
  return result;
}
