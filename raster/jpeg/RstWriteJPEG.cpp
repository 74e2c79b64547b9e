#include "raster/jpeg/RstWriteJPEG.h"

#include <cstdint>
#include <vector>

#include "raster/color/RstSelectChannel.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstCodedBlockReader.h"
#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstPushPullWriteBridge.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/filters/RstConvolutionFilter.h"
#include "raster/geometry/RstDivide.h"
#include "raster/jpeg/RstPushWriteJPEG.h"
#include "raster/pixelops/RstMerge8bitPlanes.h"

namespace {

constexpr const char* kCreateText = "RstWriteJPEG::create()";

// Low-pass kernels of the chroma channels, weights in 1/4096.
constexpr int32_t kHorizontal3[] = {1024, 2048, 1024};
constexpr int32_t kCross3x3[] = {0, 682, 0, 682, 1365, 682, 0, 682, 0};

// The tee of the low-pass: a window of as many lines as the kernel is high.
// The filtered channels read one line ahead of the unfiltered one under a
// 3 x 3 kernel; with a window that holds those lines every reader is served
// from it and the source is read once, in order, never rewound.
constexpr int kTeeWindow = 2;

// Channel 0 as it is, channels 1 and 2 convolved with `kernel`, merged again
// with the source's colour type. Null when a stage fails (reported by it);
// the source then stays with the caller.
RstRead* chroma_low_pass(RstRead* source, const RstKernel& kernel) {
  const RstHeader h(*source);
  RstDivide* tee = RstDivide::create(source, kTeeWindow, static_cast<int>(kernel.height));
  if (tee == nullptr) return nullptr;
  RstNodeHolder<RstRead> channel[3];
  for (unsigned k = 0; k < 3; ++k) {
    RstRead* reader = tee->create_reader();
    if (reader == nullptr) {
      if (k == 0) tee->end();
      return nullptr;
    }
    RstRead* selected = RstSelectChannel::create(reader, k, RstColorType::gray());
    if (selected == nullptr) {
      reader->end();
      return nullptr;
    }
    channel[k].reset(selected);
  }
  for (unsigned k = 1; k < 3; ++k) {
    RstRead* filtered = RstConvolutionFilter::create(channel[k].get(), kernel, false);
    if (filtered == nullptr) return nullptr;
    channel[k].release();
    channel[k].reset(filtered);
  }
  RstRead* merged = RstMerge8bitPlanes::create(
      std::vector<RstRead*>{channel[0].get(), channel[1].get(), channel[2].get()}, h.color_type);
  if (merged == nullptr) return nullptr;
  for (RstNodeHolder<RstRead>& c : channel) c.release();
  return merged;
}

}  // namespace

bool RstWriteJPEG::chroma_kernel(uint32_t sampling_code, RstKernel& kernel) {
  switch (sampling_code) {
    case RstEncodeJPEGOption::kSampling21:
    case RstEncodeJPEGOption::kSampling41:
      return kernel.set(3, 1, 1, 0, kHorizontal3);
    case RstEncodeJPEGOption::kSampling22:
      return kernel.set(3, 3, 1, 1, kCross3x3);
    default:
      return false;
  }
}

RstWrite* RstWriteJPEG::create(RstRead* input, OutputStorage* storage,
                               const RstWriteJPEGOption* option) {
  RstCreateGuard guard(input);
  if (input == nullptr || storage == nullptr || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (dynamic_cast<RstCodedBlockReader*>(input) != nullptr) {
    rst_report(RST_STATUS_NOT_POSSIBLE, kCreateText);
    return nullptr;
  }
  RstWriteJPEGOptionEx in_force = RstWriteJPEGOptionEx::standard();
  if (option != nullptr) in_force.assign(*option);

  const RstHeader first(*input);
  // The low-pass is due for a sub-sampled three-channel image in mode 2; a
  // code without a kernel codes as mode 1.
  RstKernel kernel;
  bool low_pass = false;
  if (in_force.mode == RstEncodeJPEGOption::kModeLowPass &&
      in_force.sampling_code != RstEncodeJPEGOption::kSampling11) {
    if (RstWriteJPEG::chroma_kernel(in_force.sampling_code, kernel)) {
      low_pass = first.samples_per_pixel == 3;
    } else if (kernel.width != 0 && !kernel.weights) {
      return nullptr;  // no memory for the weights, reported
    } else {
      in_force.mode = RstEncodeJPEGOption::kModePlain;
    }
  }

  RstNodeHolder<RstRead> made;
  RstRead* source = input;
  bool direct = false;
  const RstColorType* target = in_force.target_color_type;
  if (in_force.has_target() && target != first.color_type) {
    const bool rgb_to_ycbcr =
        first.color_type != nullptr && first.color_type->is_rgb() && target->is_ycbcr();
    if (in_force.direct_conversion && rgb_to_ycbcr &&
        in_force.sampling_code != RstEncodeJPEGOption::kSampling41 && !low_pass) {
      direct = true;
    } else {
      RstRead* converted = RstTransformColorTo::create(source, target);
      if (converted == nullptr) return nullptr;  // reported
      if (converted != source) {
        made.reset(converted);
        source = converted;
      }
    }
  }
  if (low_pass) {
    RstRead* merged = chroma_low_pass(source, kernel);
    if (merged == nullptr) return nullptr;  // reported
    made.release();
    made.reset(merged);
    source = merged;
  }

  const RstHeader last(*source);
  RstNodeHolder<RstPushWriteJPEG> pusher(
      RstPushWriteJPEG::create(storage, last, &in_force, direct));
  if (!pusher) return nullptr;  // reported
  RstPushPullWriteBridge* bridge = RstPushPullWriteBridge::create(source, pusher.get(), storage);
  if (bridge == nullptr) return nullptr;  // reported; the holder ends the writer
  pusher.release();
  made.release();
  guard.commit();
  return bridge;
}
