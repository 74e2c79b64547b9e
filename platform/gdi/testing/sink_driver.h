// A DDI driver built into the process for tests and benchmarks of the
// engine's drawing on a device surface: a 1-bit device (palette black,
// white) of a given size, resolution and halftone pattern whose surface
// hooks DrvCopyBits, and DrvTextOut when a text callback is given. Each call
// goes to the callback the device was made with.
#pragma once

#include <functional>
#include <memory>

#include "platform/gdi/ddi_device.h"

namespace platform::gdi::testing {

using CopyBitsSink = std::function<BOOL(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip,
                                        XLATEOBJ* xlate, RECTL* rect, POINTL* source_point)>;
using TextOutSink = std::function<BOOL(SURFOBJ* surface, STROBJ* string, FONTOBJ* font,
                                       CLIPOBJ* clip, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
                                       BRUSHOBJ* opaque_brush, POINTL* brush_origin, MIX mix)>;

class SinkDevice {
 public:
  ~SinkDevice();
  // Null when the device cannot be enabled.
  static std::unique_ptr<SinkDevice> create(LONG width, LONG height, LONG dpi, ULONG ht_pattern,
                                            CopyBitsSink sink, TextOutSink text = nullptr);
  SURFOBJ* surface() const { return surface_; }
  const CopyBitsSink& sink() const { return sink_; }
  const TextOutSink& text_sink() const { return text_; }

 private:
  SinkDevice() = default;
  std::shared_ptr<DdiDriver> driver_;
  std::shared_ptr<DdiDevice> device_;
  SURFOBJ* surface_ = nullptr;
  CopyBitsSink sink_;
  TextOutSink text_;
};

}  // namespace platform::gdi::testing
