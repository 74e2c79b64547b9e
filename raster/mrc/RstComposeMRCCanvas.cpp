/*
 * Builds a lazy raster pipeline that paints a canvas's objects over a constant background at a
 * chosen size. The first create makes the background source, sends each object through the visitor
 * in list order, and wraps the finished page in a node that takes the canvas over. Inside the
 * visitor, page_ is the top of the chain so far, and every painted object puts more stages on it.
 * A visit works in a fixed order: place, decode, scale, match page and object in colour and depth,
 * then combine. The flag first_ is shared by all visits and lets page_ change colour type and
 * depth only until one object has been combined.
 */
#include "raster/mrc/RstComposeMRCCanvas.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "raster/codec/RstByteDecode.h"
#include "raster/codec/RstDecodeCCITTBWToRLE.h"
#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstReadJBIG.h"
#include "raster/codec/RstUnPackBits.h"
#include "raster/color/RstApplyColormap.h"
#include "raster/color/RstConvertBits1To8.h"
#include "raster/color/RstConvertBits8To1ED.h"
#include "raster/color/RstConvertBits8To1Threshold.h"
#include "raster/color/RstGenerateConstantColorRaster.h"
#include "raster/color/RstPixelNot.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/filters/RstPixelBinaryOperationCommand.h"
#include "raster/filters/RstPixelConditionalOperation.h"
#include "raster/geometry/RstScaleFactories.h"
#include "raster/pixelops/RstPixelBinaryOperation.h"
#include "raster/readers/RstReadJPEG.h"

namespace {

constexpr const char* kCreateText = "RstComposeMRCCanvas::create()";
// 2^31 - 1 as a double, which holds it exactly, so sizes computed in floating point can be tested
// before they are cast to int.
constexpr double kMaxSize = 0x7FFFFFFF;

using Holder = RstNodeHolder<RstRead>;

RstHeader header_of(RstRead* node) { return RstHeader(*node); }

// Replaces the held node by what `make` (node) yields. The node is held by a
// guard meanwhile, so a stage that ends its input and then fails still
// leaves it with us; null leaves the holder as it was.
template <class Make>
bool step(Holder& node, Make make) {
  RstCreateGuard guard(node.get());
  RstRead* made = make(node.get());
  if (!made) return false;
  guard.commit();
  // Once the stage is made it has the old node as its input, so the holder must let go of that
  // node before it takes the new one; otherwise both would claim it.
  node.release();
  node.reset(made);
  return true;
}

// Rounds half away from zero.
double round_half_away(double v) { return v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }

}  // namespace

// ------------------------------------------------------------------- node

RstComposeMRCCanvas::~RstComposeMRCCanvas() {
  // The flag is still false if the node goes away before initiate() has run, and the canvas is
  // then left to the caller.
  if (owns_canvas_) rst_delete_canvas(canvas_);
  canvas_ = nullptr;
}

// Ownership passes here and not in the constructor, so a node that never gets this far does not
// delete a canvas its caller still holds.
bool RstComposeMRCCanvas::initiate() {
  owns_canvas_ = true;
  return true;
}

RstRead* RstComposeMRCCanvas::create(RstMRCCanvas* canvas, uint32_t width, uint32_t height,
                                     RstScale::ScaleCommand& command) {
  if (!canvas || width == 0 || height == 0 || width > kMaxSize || height > kMaxSize) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  const RstMRCCanvas::ConstantColor& background = canvas->background();
  // The page starts with the background's own depth, component count and colour type; conform()
  // and narrow_first() may change them for the first object.
  const RstHeader page_header(width, height, static_cast<uint32_t>(background.bits_per_sample()),
                              static_cast<uint32_t>(background.components().size()),
                              RstEncodeType::kRaw, background.color_type());
  RstRead* page =
      RstGenerateConstantColorRaster::create(page_header, background.components().data());
  if (!page) {
    rst_report(RST_STATUS_NO_MEMORY, kCreateText);
    return nullptr;
  }
  // A canvas without an area has no scale: every object is left out.
  const bool empty = canvas->width() == 0 || canvas->height() == 0;
  // Each axis has its own factor, so a target of other proportions stretches the objects: a 2000 x
  // 3000 canvas painted at 1000 x 1000 gives 0.5 and about 0.333. The 0.0 for an empty canvas
  // avoids a division by zero and is not used, as the loop below is skipped.
  MRCObjectVisitor visitor(page, command,
                           empty ? 0.0 : static_cast<double>(width) / canvas->width(),
                           empty ? 0.0 : static_cast<double>(height) / canvas->height());
  if (!empty) {
    for (const auto& object : canvas->objects()) {
      // Any answer of 0 or less stops the painting. The visitor still holds the page on this
      // return, so the stages built so far end with it. The visit's own code is not passed on.
      if (object->accept(visitor) <= 0) {
        rst_report(RST_STATUS_NO_MEMORY, kCreateText);
        return nullptr;
      }
    }
  }
  // From here until the new node takes it, the page is a bare pointer, so any return added in
  // between has to end it.
  page = visitor.release_page();
  RstNodeHolder<RstRead> node(new (std::nothrow) RstComposeMRCCanvas(page, canvas));
  if (!node) {
    // The painting reads the canvas's objects while its lines are read, so
    // it cannot be handed out without the node that keeps the canvas: the
    // page is ended and the canvas stays with the caller.
    Holder ended(page);
    rst_report(RST_STATUS_NO_MEMORY, kCreateText);
    return nullptr;
  }
  return rst_create_end(node);
}

RstRead* RstComposeMRCCanvas::create(RstMRCCanvas* canvas, double scale,
                                     RstScale::ScaleCommand& command) {
  // Written as a negated comparison because NaN compares false with everything and would slip
  // through `scale <= 0`.
  if (!canvas || !(scale > 0)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  // Rounds halves up: a canvas 5 wide at scale 0.5 gives trunc(2.5 + 0.5) = 3. A result of 0, such
  // as width 1 at 0.4, passes the test below and is refused by the other create with the same
  // status.
  const double width = std::trunc(canvas->width() * scale + 0.5);
  const double height = std::trunc(canvas->height() * scale + 0.5);
  // Must come before the casts, since converting a double outside the range of uint32_t is
  // undefined.
  if (width > kMaxSize || height > kMaxSize) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  return create(canvas, static_cast<uint32_t>(width), static_cast<uint32_t>(height), command);
}

// ---------------------------------------------------------------- visitor

struct RstComposeMRCCanvas::MRCObjectVisitor::Place {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // Set when either scaled side rounds to 0; the visit then answers 1 and leaves the page
  // untouched.
  bool skip = false;
};

RstComposeMRCCanvas::MRCObjectVisitor::MRCObjectVisitor(RstRead* page,
                                                        RstScale::ScaleCommand& command,
                                                        double x_scale, double y_scale)
    : page_(page), command_(command), x_scale_(x_scale), y_scale_(y_scale) {}

// Right and bottom are inclusive, hence the + 1: left 10 and right 19 make 10 pixels, which at
// scale 0.25 become trunc(2.5 + 0.5) = 3. The cast to double comes before the subtraction so that
// extreme coordinates cannot overflow. A reversed rectangle gets size 0 and is skipped.
bool RstComposeMRCCanvas::MRCObjectVisitor::place(const RstMRCRect& rect, Place& at) const {
  const double width = static_cast<double>(rect.right) - rect.left + 1;
  const double height = static_cast<double>(rect.bottom) - rect.top + 1;
  const double scaled_width = width > 0 ? std::trunc(width * x_scale_ + 0.5) : 0;
  const double scaled_height = height > 0 ? std::trunc(height * y_scale_ + 0.5) : 0;
  // The origin may be negative for an object that starts off the page, so it is rounded
  // symmetrically: -2.5 becomes -3, as 2.5 becomes 3.
  const double x = round_half_away(rect.left * x_scale_);
  const double y = round_half_away(rect.top * y_scale_);
  if (scaled_width > kMaxSize || scaled_height > kMaxSize || x > kMaxSize || y > kMaxSize) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return false;
  }
  at.width = static_cast<int>(scaled_width);
  at.height = static_cast<int>(scaled_height);
  at.x = static_cast<int>(x);
  at.y = static_cast<int>(y);
  at.skip = at.width == 0 || at.height == 0;
  return true;
}

bool RstComposeMRCCanvas::MRCObjectVisitor::fail(int32_t code, const char* text) {
  failure_ = code;  // kept first: with the default observer the report raises
  rst_report(code, text);
  return false;
}

// Each visit sets failure_ to 1 at its start, so a value above 0 here means that a stage's create
// returned null without fail() being called.
int32_t RstComposeMRCCanvas::MRCObjectVisitor::finish(bool ok) const {
  if (ok) return 1;
  return failure_ <= 0 ? failure_ : RST_STATUS_NOT_POSSIBLE;
}

bool RstComposeMRCCanvas::MRCObjectVisitor::decode(Holder& node) {
  // Copied before any step, because the steps replace the node and the declared size would be
  // lost; declared_size() reads the header again from the new node.
  const RstHeader coded = header_of(node.get());
  // A JPEG or JBIG stream states its own size; it must be the size its
  // object declares, or a few bytes of data could stand for any size.
  auto declared_size = [&] {
    const RstHeader decoded = header_of(node.get());
    if (decoded.width == coded.width && decoded.height == coded.height) return true;
    return fail(RST_STATUS_BAD_LINK, "RstComposeMRCCanvas::MRCObjectVisitor::decode()");
  };
  switch (coded.encode_type) {
    case RstEncodeType::kRaw:
      return true;
    // The three fax codings need two stages, first to run lengths and then to raw lines. If the
    // second cannot be made, the holder keeps the first stage's node, which still ends its input.
    case RstEncodeType::kMH:
      return step(node, [](RstRead* n) { return RstDecodeMH::create(n); }) &&
             step(node, RstDecodeRLE::create);
    case RstEncodeType::kMR:
      return step(node, [](RstRead* n) { return RstDecodeMR::create(n); }) &&
             step(node, RstDecodeRLE::create);
    case RstEncodeType::kMMR:
      return step(node, [](RstRead* n) { return RstDecodeMMR::create(n); }) &&
             step(node, RstDecodeRLE::create);
    case RstEncodeType::kJPEG:
      return step(node, [](RstRead* n) { return RstReadProcessBridge<RstReadJPEG>::create(n); }) &&
             declared_size();
    case RstEncodeType::kJBIGT85:
      return step(node,
                  [](RstRead* n) { return RstReadProcessBridge<RstReadJBIGT85>::create(n); }) &&
             declared_size();
    case RstEncodeType::kByteRunLength:
      return step(node, RstByteDecode::create);
    case RstEncodeType::kPackBits:
      return step(node, RstUnPackBits::create);
    case RstEncodeType::kRunLength:
      return step(node, RstDecodeRLE::create);
    default:
      return fail(RST_STATUS_NOT_SUPPORTED, "RstComposeMRCCanvas::MRCObjectVisitor::decode()");
  }
}

bool RstComposeMRCCanvas::MRCObjectVisitor::scale(Holder& node, int width, int height) {
  const RstHeader h = header_of(node.get());
  // An object already at its target size gets no scaling stage.
  if (width > 0 && h.width == static_cast<uint32_t>(width) &&
      h.height == static_cast<uint32_t>(height)) {
    return true;
  }
  if (width <= 0) {
    return fail(RST_STATUS_BAD_LINK, "RstComposeMRCCanvas::MRCObjectVisitor::scale()");
  }
  return step(node, [&](RstRead* n) { return command_.make(n, width, height); });
}

// Call this after conform() and narrow_first(), since both can change the page depth that picks
// the method here. The eight-bit route widens the mask to 0 and 255, scales it with intermediate
// levels, and brings it back to one bit for combine().
bool RstComposeMRCCanvas::MRCObjectVisitor::scale_mask(Holder& mask, int width, int height,
                                                       RstRead* raster) {
  const RstHeader h = header_of(mask.get());
  if (width > 0 && h.width == static_cast<uint32_t>(width) &&
      h.height == static_cast<uint32_t>(height)) {
    return true;
  }
  if (width <= 0) {
    return fail(RST_STATUS_BAD_LINK, "RstComposeMRCCanvas::MRCObjectVisitor::scale_mask()");
  }
  const uint32_t bits =
      std::max(header_of(page_.get()).bits_per_sample, header_of(raster).bits_per_sample);
  if (bits == 8) {
    return step(mask, [](RstRead* n) { return RstConvertBits1To8::create(n, 0, 255); }) &&
           step(mask, [&](RstRead* n) { return RstScalePP::create(n, width, height); }) &&
           step(mask, RstConvertBits8To1EDType1::create);
  }
  return step(mask, [&](RstRead* n) { return RstScaleNN::create(n, width, height); });
}

bool RstComposeMRCCanvas::MRCObjectVisitor::conform(Holder& raster) {
  const RstHeader page = header_of(page_.get());
  const RstHeader object = header_of(raster.get());
  // While nothing is painted the page follows the object. A one-bit page is widened before the
  // colour transform, so the transform already works on 8-bit samples. Later objects skip this
  // block, as changing the page then would alter what is already painted.
  if (first_) {
    if (page.bits_per_sample == 1 && object.bits_per_sample == 8 &&
        !step(page_, [](RstRead* n) { return RstConvertBits1To8::create(n, 0, 255); })) {
      return false;
    }
    if (!step(page_,
              [&](RstRead* n) { return RstTransformColorTo::create(n, object.color_type); })) {
      return false;
    }
  }
  return step(page_, RstApplyColormap::create) && step(raster, RstApplyColormap::create);
}

// Runs after conform(), so the threshold sees the page in the object's colour type. With an 8-bit
// background and a one-bit first image the page drops to one bit, and scale_mask() then finds a
// depth of 1 and uses nearest neighbour.
bool RstComposeMRCCanvas::MRCObjectVisitor::narrow_first(RstRead* raster) {
  if (!first_ || header_of(raster).bits_per_sample >= header_of(page_.get()).bits_per_sample) {
    return true;
  }
  return step(page_, [](RstRead* n) { return RstConvertBits8To1Threshold::create(n, 127); });
}

bool RstComposeMRCCanvas::MRCObjectVisitor::combine(Holder* mask, Holder& source, int x, int y) {
  RstRead* page = page_.get();
  RstCreateGuard guard(page, mask ? mask->get() : nullptr, source.get());
  RstRead* made;
  if (mask) {
    RstPixelConditionalOPCommand<RstPixelOperator::Opaque> command;
    made = RstPixelConditionalOperation::create(page, mask->get(), source.get(), command, x, y);
  } else {
    RstPixelOpaqueCommand command;
    made = RstPixelBinaryOperation::create(page, source.get(), command, x, y);
  }
  if (!made) return false;
  // On success the new stage owns all its inputs, so every holder is released before page_ takes
  // the result. On the null return above nothing has been released, and each holder still ends its
  // own node.
  guard.commit();
  page_.release();
  if (mask) mask->release();
  source.release();
  page_.reset(made);
  return true;
}

int32_t RstComposeMRCCanvas::MRCObjectVisitor::visit_unmasked_image(
    RstMRCCanvas::UnmaskedImage& object) {
  failure_ = 1;
  // Held before anything can fail, so every early return below ends the reader.
  Holder image(object.image_reader());
  if (!image) return RST_STATUS_NO_MEMORY;
  Place at;
  if (!place(object.rect(), at)) return RST_STATUS_BAD_ARGUMENT;
  if (at.skip) return 1;  // left out; the readers end with their holders
  const bool ok = decode(image) && scale(image, at.width, at.height) && conform(image) &&
                  narrow_first(image.get()) && combine(nullptr, image, at.x, at.y);
  // Cleared only after a successful combine: a skipped object leaves the page free to take the
  // colour type of the next one.
  if (ok) first_ = false;
  return finish(ok);
}

int32_t RstComposeMRCCanvas::MRCObjectVisitor::visit_masked_image(
    RstMRCCanvas::MaskedImage& object) {
  failure_ = 1;
  Holder mask(object.mask_reader());
  Holder image(object.image_reader());
  if (!mask || !image) return RST_STATUS_NO_MEMORY;
  Place at;
  if (!place(object.rect(), at)) return RST_STATUS_BAD_ARGUMENT;
  if (at.skip) return 1;
  // Tested on the coded header, before any decoding stage is built.
  if (header_of(mask.get()).bits_per_sample != 1) {
    return finish(fail(RST_STATUS_BAD_LINK, "RstComposeMRCCanvas::visit_masked_image()"));
  }
  // The mask is scaled last because its method depends on the final depths of page and image; the
  // image is scaled to the same size, so the two line up in combine().
  const bool ok = decode(mask) && decode(image) && scale(image, at.width, at.height) &&
                  conform(image) && narrow_first(image.get()) &&
                  scale_mask(mask, at.width, at.height, image.get()) &&
                  combine(&mask, image, at.x, at.y);
  if (ok) first_ = false;
  return finish(ok);
}

int32_t RstComposeMRCCanvas::MRCObjectVisitor::visit_masked_color(
    RstMRCCanvas::MaskedColor& object) {
  failure_ = 1;
  Holder mask(object.mask_reader());
  if (!mask) return RST_STATUS_NO_MEMORY;
  Place at;
  if (!place(object.rect(), at)) return RST_STATUS_BAD_ARGUMENT;
  if (at.skip) return 1;
  if (header_of(mask.get()).bits_per_sample != 1) {
    return finish(fail(RST_STATUS_BAD_LINK, "RstComposeMRCCanvas::visit_masked_color()"));
  }
  // A mask of the other polarity is inverted in place, line by line, once
  // decoded: the pixel operation paints where a bit is 1.
  if (!decode(mask) || (object.clear_bits_paint() && !step(mask, RstPixelNot::create))) {
    return finish(false);
  }
  const RstMRCCanvas::ConstantColor& color = object.color();
  // Takes the deeper of colour and page, so a one-bit colour on an 8-bit page is generated at 8
  // bits. The raster is therefore never shallower than the page, and narrow_first() is not needed
  // here.
  const uint32_t bits = std::max(static_cast<uint32_t>(color.bits_per_sample()),
                                 header_of(page_.get()).bits_per_sample);
  const RstHeader color_header(static_cast<uint32_t>(at.width), static_cast<uint32_t>(at.height),
                               bits, static_cast<uint32_t>(color.components().size()),
                               RstEncodeType::kRaw, color.color_type());
  // Generated at the target size, so only the mask needs scaling. A null raster makes `ok` false
  // and the visit answers through finish().
  Holder raster(RstGenerateConstantColorRaster::create(color_header, color.components().data()));
  const bool ok = raster && conform(raster) &&
                  scale_mask(mask, at.width, at.height, raster.get()) &&
                  combine(&mask, raster, at.x, at.y);
  if (ok) first_ = false;
  return finish(ok);
}
