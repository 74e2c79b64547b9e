/*
 * Builds the objects of a page canvas, links them to their pixel sources and copies them. Each
 * source goes under a tee, and the link's unread anchor reader holds that tee open while painters
 * draw further readers from it. Cloning a canvas clones its objects, whose links take new anchors
 * on the same tees, so no pixels are copied. Creators report a failure and return null, while a
 * link whose tee or anchor cannot be made stays empty.
 */
#include "raster/mrc/RstMRCCanvas.h"

#include <new>
#include <utility>

#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstDivide.h"

namespace {

// Only depth and sample count are tested, so a mask of either grey polarity passes; the caller
// must rule out null first.
bool is_one_bit_mask(RstRead* mask) {
  const RstHeader h(*mask);
  return h.bits_per_sample == 1 && h.samples_per_pixel == 1;
}

// Ends a node from a destructor, where a report must not escape.
void end_quietly(RstRoot* node) {
  // An exception leaving a destructor would terminate the program. Only RstStatus is caught here.
  try {
    node->end();
  } catch (const RstStatus&) {
    // Already reported to the status centre.
  }
}

}  // namespace

// ------------------------------------------------------------ ConstantColor

RstMRCCanvas::ConstantColor::ConstantColor(std::vector<uint8_t> components,
                                           const RstColorType* color_type, int32_t bits_per_sample)
    : components_(std::move(components)),
      color_type_(color_type),
      bits_per_sample_(bits_per_sample) {
  // The null test comes first because channels() is called through the pointer. RGB with one
  // component is reported (1 < 3), while grey with two passes and keeps both.
  if (!color_type_ || components_.size() < static_cast<size_t>(color_type_->channels()) ||
      bits_per_sample_ == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstMRCCanvas::ConstantColor::ConstantColor()");
  }
}

// ------------------------------------------------------------------ RstLink

RstMRCCanvas::RstLink::RstLink(RstRead* source) {
  if (!source) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstMRCCanvas::RstLink::RstLink()");
    return;
  }
  // The tee stays in a local until its anchor exists, so the members are either both set or both
  // null.
  RstDivide* tee = RstDivideNoBuffer::create(source);
  if (!tee) {
    // The link was to take the source: it must not be left to no one.
    end_quietly(source);
    return;
  }
  RstRead* anchor = tee->create_reader();
  if (!anchor) {
    // A tee without readers would never end: end it, and its source, here.
    end_quietly(tee);
    return;
  }
  tee_ = tee;
  anchor_ = anchor;
}

RstMRCCanvas::RstLink::RstLink(const RstLink& other) {
  if (!other.tee_) return;
  // The copy needs an anchor of its own: sharing the other link's anchor would end the same reader
  // twice.
  RstRead* anchor = other.tee_->create_reader();
  if (!anchor) return;
  tee_ = other.tee_;
  anchor_ = anchor;
}

RstMRCCanvas::RstLink::~RstLink() {
  // Cleared first, because ending the last reader also ends the tee and would leave this pointer
  // dangling.
  tee_ = nullptr;
  if (anchor_) end_quietly(std::exchange(anchor_, nullptr));
}

RstRead* RstMRCCanvas::RstLink::new_reader() const {
  return tee_ ? tee_->create_reader() : nullptr;
}

// ------------------------------------------------------------ object kinds

RstMRCCanvas::UnmaskedImage::UnmaskedImage(RstRead* image, const RstMRCRect& rect)
    : MRCObject(rect), image_(image) {}

std::unique_ptr<RstMRCCanvas::MRCObject> RstMRCCanvas::UnmaskedImage::clone() const {
  return std::unique_ptr<MRCObject>(new (std::nothrow) UnmaskedImage(*this));
}

int32_t RstMRCCanvas::UnmaskedImage::accept(ObjectVisitor& visitor) {
  return visitor.visit_unmasked_image(*this);
}

RstMRCCanvas::MRCObject* RstMRCCanvas::MaskedImage::create(RstRead* image, RstRead* mask,
                                                           const RstMRCRect& rect) {
  RstCreateGuard guard(image, mask);
  // Null must be tested before the header is read from the node.
  if (!mask || !is_one_bit_mask(mask)) {
    rst_report(RST_STATUS_BAD_LINK, "RstMRCCanvas::MaskedImage::create()");
    return nullptr;
  }
  // Runs before the object is built, so a failure here returns while neither node has been put
  // into a link.
  if (image && !image->initiate_once()) return nullptr;
  MRCObject* object = new (std::nothrow) MaskedImage(image, mask, rect);
  if (!object) {
    rst_report(RST_STATUS_NO_MEMORY, "RstMRCCanvas::MaskedImage::create()");
    return nullptr;
  }
  // Reached only once the object's links have been given both nodes; each earlier return leaves
  // the guard uncommitted.
  guard.commit();
  return object;
}

std::unique_ptr<RstMRCCanvas::MRCObject> RstMRCCanvas::MaskedImage::clone() const {
  return std::unique_ptr<MRCObject>(new (std::nothrow) MaskedImage(*this));
}

int32_t RstMRCCanvas::MaskedImage::accept(ObjectVisitor& visitor) {
  return visitor.visit_masked_image(*this);
}

RstMRCCanvas::MRCObject* RstMRCCanvas::MaskedColor::create(const ConstantColor& color,
                                                           RstRead* mask, const RstMRCRect& rect,
                                                           bool clear_bits_paint) {
  if (!mask || !is_one_bit_mask(mask)) {
    rst_report(RST_STATUS_BAD_LINK, "RstMRCCanvas::MaskedColor::create()");
    return nullptr;
  }
  MRCObject* object = new (std::nothrow) MaskedColor(color, mask, rect, clear_bits_paint);
  if (!object) rst_report(RST_STATUS_NO_MEMORY, "RstMRCCanvas::MaskedColor::create()");
  return object;
}

std::unique_ptr<RstMRCCanvas::MRCObject> RstMRCCanvas::MaskedColor::clone() const {
  return std::unique_ptr<MRCObject>(new (std::nothrow) MaskedColor(*this));
}

int32_t RstMRCCanvas::MaskedColor::accept(ObjectVisitor& visitor) {
  return visitor.visit_masked_color(*this);
}

// ------------------------------------------------------------------ canvas

RstMRCCanvas* RstMRCCanvas::create(uint32_t width, uint32_t height,
                                   const ConstantColor& background) {
  RstMRCCanvas* canvas = new (std::nothrow) RstMRCCanvas(width, height, background);
  if (!canvas) rst_report(RST_STATUS_NO_MEMORY, "RstMRCCanvas::create()");
  return canvas;
}

RstMRCCanvas* RstMRCCanvas::clone() const {
  // Every clone is made first; the copy exists only when all of them do.
  ObjectList clones;
  // Reserving is the one step on this list that can throw, so it is done before any object is
  // cloned.
  try {
    clones.reserve(objects_.size());
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstMRCCanvas::RstMRCCanvas()");
    return nullptr;
  }
  for (const auto& object : objects_) {
    std::unique_ptr<MRCObject> copy = object->clone();
    // Returning here destroys the clones made so far, and their links end the anchors they took;
    // the original keeps its own.
    if (!copy) {
      rst_report(RST_STATUS_NO_MEMORY, "RstMRCCanvas::RstMRCCanvas()");
      return nullptr;
    }
    clones.push_back(std::move(copy));  // reserved above: cannot throw
  }
  RstMRCCanvas* canvas = new (std::nothrow) RstMRCCanvas(width_, height_, background_);
  if (!canvas) {
    rst_report(RST_STATUS_NO_MEMORY, "RstMRCCanvas::clone()");
    return nullptr;
  }
  canvas->objects_ = std::move(clones);
  return canvas;
}

bool RstMRCCanvas::append(std::unique_ptr<MRCObject> object) {
  try {
    // When growth throws, the list is unchanged and the object is still held by the parameter,
    // which deletes it on return.
    objects_.push_back(std::move(object));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void rst_delete_canvas(RstMRCCanvas* canvas) { delete canvas; }
