#include "raster/filters/RstPixelBinaryOperationCommand.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "raster/color/RstApplyColormap.h"
#include "raster/color/RstConvertBits1To8.h"
#include "raster/color/RstPixelNot.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstStatus.h"
#include "raster/filters/RstPixelAnd.h"
#include "raster/filters/RstPixelOr.h"
#include "raster/filters/RstPixelSub.h"
#include "raster/geometry/RstClip.h"
#include "raster/geometry/RstPaste.h"
#include "raster/pixelops/RstPixelBinaryOperation.h"
#include "raster/pixelops/RstReinterpret.h"

namespace {

// The pair of inputs one unification step works on. Unless the step
// commits, every stage it built over its entry nodes is ended again and the
// pair goes back to the entry nodes, so a failed step (a null result under
// a returning observer, or a thrown report) leaves no half-unified input.
// Declared after the step's create guard: the stages are ended while the
// guard still holds the entry nodes, which therefore stay alive.
class StepScope {
 public:
  StepScope(RstRead*& first, RstRead*& second)
      : first_(first), second_(second), entry_first_(first), entry_second_(second) {}
  ~StepScope() {
    if (committed_) return;
    drop(first_, entry_first_);
    drop(second_, entry_second_);
  }
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

  void commit() { committed_ = true; }

 private:
  static void drop(RstRead*& now, RstRead* entry) {
    RstRead* built = std::exchange(now, entry);
    if (built == entry || !built) return;
    try {
      built->end();
    } catch (const RstStatus&) {
      // Already reported to the status centre.
    }
  }

  RstRead*& first_;
  RstRead*& second_;
  RstRead* entry_first_;
  RstRead* entry_second_;
  bool committed_ = false;
};

// Replaces `node` by `stage` (the result of a create over it): false when
// the create failed, `node` then unchanged.
bool replace(RstRead*& node, RstRead* stage) {
  if (!stage) return false;
  node = stage;
  return true;
}

bool same_colormaps(const RstHeader& a, const RstHeader& b) {
  return a.colormap && b.colormap && rst_same_colormap(a, b, true);
}

}  // namespace

bool RstPixelBinaryOperationCommandBasic::unify_colormap(RstRead*& first, RstRead*& second) {
  RstCreateGuard guard(first, second);
  StepScope scope(first, second);
  if (!replace(first, RstApplyColormap::create(first)) ||
      !replace(second, RstApplyColormap::create(second))) {
    return false;
  }
  scope.commit();
  guard.commit();
  return true;
}

bool RstPixelBinaryOperationCommandBasic::accepts(RstHeader header) {
  const bool depth = (header.bits_per_sample == 1 && header.samples_per_pixel == 1) ||
                     (header.bits_per_sample == 8 &&
                      (header.samples_per_pixel == 1 || header.samples_per_pixel == 3 ||
                       header.samples_per_pixel == 4));
  return depth && (header.encode_type == RstEncodeType::kRaw ||
                   header.encode_type == RstEncodeType::kRunLength);
}

std::optional<bool> RstPixelBinaryOperationCommandBasic::change_depth_color(RstRead*& first,
                                                                            RstRead*& second) {
  RstCreateGuard guard(first, second);
  StepScope scope(first, second);
  const RstHeader a(*first);
  const RstHeader b(*second);
  if (!accepts(a) || !accepts(b)) {
    rst_report(RST_STATUS_BAD_LINK, "RstPixelBinaryOperationCommandBasic::change_depth_color()");
    return std::nullopt;
  }
  bool first_replaced = false;
  if (a.bits_per_sample == b.bits_per_sample && a.color_type == b.color_type) {
    if (a.samples_per_pixel != b.samples_per_pixel) {
      rst_report(RST_STATUS_NOT_SUPPORTED, "RstPixelBinaryOperationCommand::unify_attribute()");
      return std::nullopt;
    }
  } else if (a.bits_per_sample == 1 && b.bits_per_sample == 1) {
    // Opposite gray senses: the second is inverted so that ink stays ink,
    // then it takes the first's colour type.
    const bool opposite = a.color_type && b.color_type &&
                          ((b.color_type->is_gray() && a.color_type->is_gray_reverse()) ||
                           (b.color_type->is_gray_reverse() && a.color_type->is_gray()));
    if (opposite && !replace(second, RstPixelNot::create(second))) {
      rst_report(RST_STATUS_NO_MEMORY, "RstPixelBinaryOperationCommand::unify_attribute()");
      return std::nullopt;
    }
    RstHeader relabelled(*second);
    relabelled.color_type = a.color_type;
    if (!replace(second, RstReinterpret::create(second, relabelled))) return std::nullopt;
  } else if (a.bits_per_sample == 8 && b.bits_per_sample == 8) {
    // The side with fewer channels takes the other's colour type.
    if (a.samples_per_pixel < b.samples_per_pixel) {
      if (!replace(first, RstTransformColorTo::create(first, b.color_type))) return std::nullopt;
      first_replaced = true;
    } else if (!replace(second, RstTransformColorTo::create(second, a.color_type))) {
      return std::nullopt;
    }
  } else {
    // One side 1-bit, the other 8-bit: the 1-bit side becomes 0/255 and
    // takes the other's colour type.
    const bool first_is_bits = a.bits_per_sample == 1;
    RstRead*& side = first_is_bits ? first : second;
    const RstColorType* target = first_is_bits ? b.color_type : a.color_type;
    if (!replace(side, RstConvertBits1To8::create(side, 0, 255)) ||
        !replace(side, RstTransformColorTo::create(side, target))) {
      return std::nullopt;
    }
    first_replaced = first_is_bits;
  }
  scope.commit();
  guard.commit();
  return first_replaced;
}

std::optional<bool> RstPixelBinaryOperationCommand::unify_attribute(RstRead*& first,
                                                                    RstRead*& second, int& x,
                                                                    int& y) {
  constexpr const char* kText = "RstPixelBinaryOperationCommand::unify_attribute()";
  RstCreateGuard guard(first, second);
  StepScope scope(first, second);
  const RstHeader a(*first);
  const RstHeader b(*second);
  if (!accepts(a) || !accepts(b)) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return std::nullopt;
  }
  // The part of the second image that lies over the first, in 64 bits.
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + b.width, a.width);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + b.height, a.height);
  if (right <= left || bottom <= top) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return std::nullopt;
  }
  const auto cut_x = static_cast<uint32_t>(std::max<int64_t>(-int64_t{x}, 0));
  const auto cut_y = static_cast<uint32_t>(std::max<int64_t>(-int64_t{y}, 0));
  if (!replace(second, RstClip::create(second, cut_x, cut_y, static_cast<uint32_t>(right - left),
                                       static_cast<uint32_t>(bottom - top)))) {
    return std::nullopt;
  }
  const std::optional<bool> result = change_depth_color(first, second);
  if (!result) return std::nullopt;
  x = static_cast<int>(left);
  y = static_cast<int>(top);
  scope.commit();
  guard.commit();
  return result;
}

RstRead* RstPixelBinaryOperationCommand::create_with(RstRead* first, RstRead* second, int x, int y,
                                                     const char* text,
                                                     RstRead* (*operation)(RstRead*, RstRead*, int,
                                                                           int)) {
  RstCreateGuard guard(first, second);
  if (!first || !second) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  StepScope scope(first, second);
  if (!unify_colormap(first, second)) return nullptr;
  if (!unify_attribute(first, second, x, y)) return nullptr;
  RstRead* node = operation(first, second, x, y);
  if (!node) return nullptr;
  scope.commit();
  return rst_create_end(node, guard);
}

RstRead* RstPixelAndCommand::create(RstRead* first, RstRead* second, int x, int y) {
  return create_with(first, second, x, y, "RstPixelAndCommand::create()",
                     [](RstRead* a, RstRead* b, int ux, int uy) {
                       return RstPixelAnd::create({a, b}, ux, uy);
                     });
}

RstRead* RstPixelOrCommand::create(RstRead* first, RstRead* second, int x, int y) {
  return create_with(first, second, x, y, "RstPixelOrCommand::create()",
                     [](RstRead* a, RstRead* b, int ux, int uy) {
                       return RstPixelOr::create({a, b}, ux, uy);
                     });
}

RstRead* RstPixelSubCommand::create(RstRead* first, RstRead* second, int x, int y) {
  return create_with(first, second, x, y, "RstPixelSubCommand::create()",
                     [](RstRead* a, RstRead* b, int ux, int uy) {
                       return RstPixelSub::create({a, b}, ux, uy);
                     });
}

RstRead* RstPixelOpaqueCommand::create(RstRead* first, RstRead* second, int x, int y) {
  return create_with(
      first, second, x, y, "RstPixelOpaqueCommand::create()",
      [](RstRead* a, RstRead* b, int ux, int uy) {
        return RstPaste::create({a, b}, static_cast<unsigned>(ux), static_cast<unsigned>(uy));
      });
}

bool RstPixelOpaqueCommand::unify_colormap(RstRead*& first, RstRead*& second) {
  if (first && second) {
    const RstHeader a(*first);
    const RstHeader b(*second);
    // Equal maps on images of one layout: the indices are pasted as they are.
    if (a.bits_per_sample == b.bits_per_sample && a.samples_per_pixel == b.samples_per_pixel &&
        same_colormaps(a, b)) {
      return true;
    }
  }
  return RstPixelBinaryOperationCommandBasic::unify_colormap(first, second);
}

RstRead* RstPixelBinaryOperation::create(RstRead* first, RstRead* second,
                                         RstPixelBinaryOperationCommand& command, int x, int y) {
  RstCreateGuard guard(first, second);
  if (!first || !second) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstPixelBinaryOperation::create()");
    return nullptr;
  }
  const RstHeader a(*first);
  const RstHeader b(*second);
  // The rectangles overlap when the second starts inside the first, or
  // starts before it and reaches into it; the same in both directions.
  const auto overlaps = [](int at, uint32_t first_size, uint32_t second_size) {
    return at >= 0 ? static_cast<uint32_t>(at) < first_size
                   : static_cast<uint32_t>(-int64_t{at}) < second_size;
  };
  if (!overlaps(x, a.width, b.width) || !overlaps(y, a.height, b.height)) {
    second->end();
    return rst_create_end(first, guard);
  }
  return rst_create_end_inner(command.create(first, second, x, y), guard);
}
