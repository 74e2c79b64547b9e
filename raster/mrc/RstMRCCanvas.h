// One mixed-raster-content page in memory: a page size in pixels, a
// background colour and an ordered list of placed objects. An object is an
// image, an image shown through a one-bit mask, or a constant colour shown
// through a one-bit mask. Objects keep their pixel data as pipeline nodes
// behind no-buffer tees, so that a canvas can be painted any number of times
// (each painting takes new readers of the tees, which start at line 0) and
// copied without copying pixels.
//
// A canvas owns its objects, an object its links, and a link shares its tee
// with the links of its clones: the pixel sources live until the last canvas
// or painting pipeline that reaches them is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/color/Cloneable.h"
#include "raster/core/RstColorType.h"

class RstDivide;
class RstRead;

// The placement of an object on the canvas; all four edges inclusive. The
// object's own pixel data may have another size and is scaled to the
// rectangle when painted.
struct RstMRCRect {
  uint32_t left = 0;
  uint32_t right = 0;
  uint32_t top = 0;
  uint32_t bottom = 0;
};

class RstMRCCanvas {
 public:
  // A colour value: one byte per channel in the colour type's channel order,
  // the colour type (a singleton, not owned) and the depth at which the
  // components are meant (1 or 8).
  class ConstantColor {
   public:
    // Reports -2 "RstMRCCanvas::ConstantColor::ConstantColor()" unless the
    // colour type is present, there are at least as many components as it
    // has channels and the depth is not 0; the value is built all the same.
    ConstantColor(std::vector<uint8_t> components, const RstColorType* color_type,
                  int32_t bits_per_sample);
    ConstantColor(const ConstantColor&) = default;
    ConstantColor& operator=(const ConstantColor&) = default;

    const std::vector<uint8_t>& components() const { return components_; }
    const RstColorType* color_type() const { return color_type_; }
    int32_t bits_per_sample() const { return bits_per_sample_; }

   private:
    std::vector<uint8_t> components_;
    const RstColorType* color_type_;
    int32_t bits_per_sample_;
  };

  // An object's link to one pixel source: a no-buffer tee over the source and
  // one reader of it that is never read (the anchor), which keeps the tee
  // alive, since a tee ends itself and its source with its last reader.
  class RstLink {
   public:
    // Takes `source` into a new tee. A null source reports -2
    // "RstMRCCanvas::RstLink::RstLink()" and leaves the link empty.
    explicit RstLink(RstRead* source);
    // Shares the tee and makes an anchor of its own (empty stays empty).
    RstLink(const RstLink& other);
    RstLink& operator=(const RstLink&) = delete;
    // Ends the anchor; the tee lives on while another reader of it exists.
    ~RstLink();

    // A further reader of the tee, from line 0, owned by the caller; null for
    // an empty link.
    RstRead* new_reader() const;
    bool empty() const { return tee_ == nullptr; }

   private:
    RstDivide* tee_ = nullptr;
    RstRead* anchor_ = nullptr;
  };

  class ObjectVisitor;

  class MRCObject : public Cloneable<MRCObject> {
   public:
    explicit MRCObject(const RstMRCRect& rect) : rect_(rect) {}
    ~MRCObject() override = default;
    // Deletes the object.
    void destroy() { delete this; }
    // Calls the visitor operation of the object's own kind and returns its
    // result unchanged.
    virtual int32_t accept(ObjectVisitor& visitor) = 0;
    const RstMRCRect& rect() const { return rect_; }

   protected:
    MRCObject(const MRCObject&) = default;

   private:
    RstMRCRect rect_;
  };

  class UnmaskedImage : public MRCObject {
   public:
    // Takes `image` into the image link.
    UnmaskedImage(RstRead* image, const RstMRCRect& rect);
    std::unique_ptr<MRCObject> clone() const override;
    int32_t accept(ObjectVisitor& visitor) override;
    RstRead* image_reader() const { return image_.new_reader(); }

   private:
    UnmaskedImage(const UnmaskedImage&) = default;
    RstLink image_;
  };

  class MaskedImage : public MRCObject {
   public:
    // The mask must be 1 bit x 1 sample, else -3
    // "RstMRCCanvas::MaskedImage::create()", null, and both nodes stay with
    // the caller. Otherwise both nodes go into the object's links.
    static MRCObject* create(RstRead* image, RstRead* mask, const RstMRCRect& rect);
    std::unique_ptr<MRCObject> clone() const override;
    int32_t accept(ObjectVisitor& visitor) override;
    RstRead* image_reader() const { return image_.new_reader(); }
    RstRead* mask_reader() const { return mask_.new_reader(); }

   private:
    MaskedImage(RstRead* image, RstRead* mask, const RstMRCRect& rect)
        : MRCObject(rect), image_(image), mask_(mask) {}
    MaskedImage(const MaskedImage&) = default;
    RstLink image_;
    RstLink mask_;
  };

  // A constant colour shown where its mask's bits are 1, or, for a mask
  // of the other polarity, where they are 0.
  class MaskedColor : public MRCObject {
   public:
    // The mask must be 1 bit x 1 sample, else -3
    // "RstMRCCanvas::MaskedColor::create()" and null (the mask stays with the
    // caller).
    static MRCObject* create(const ConstantColor& color, RstRead* mask, const RstMRCRect& rect,
                             bool clear_bits_paint = false);
    std::unique_ptr<MRCObject> clone() const override;
    int32_t accept(ObjectVisitor& visitor) override;
    const ConstantColor& color() const { return color_; }
    RstRead* mask_reader() const { return mask_.new_reader(); }
    // True when the colour is painted where the mask's bits are 0.
    bool clear_bits_paint() const { return clear_bits_paint_; }

   private:
    MaskedColor(const ConstantColor& color, RstRead* mask, const RstMRCRect& rect,
                bool clear_bits_paint)
        : MRCObject(rect), color_(color), mask_(mask), clear_bits_paint_(clear_bits_paint) {}
    MaskedColor(const MaskedColor&) = default;
    ConstantColor color_;
    RstLink mask_;
    bool clear_bits_paint_;
  };

  // The painting interface. A result above 0 means the object was handled;
  // 0 or below is the failure code.
  class ObjectVisitor {
   public:
    virtual ~ObjectVisitor() = default;
    virtual int32_t visit_unmasked_image(UnmaskedImage& object) = 0;
    virtual int32_t visit_masked_image(MaskedImage& object) = 0;
    virtual int32_t visit_masked_color(MaskedColor& object) = 0;
  };

  using ObjectList = std::vector<std::unique_ptr<MRCObject>>;

  // A new canvas with no objects; width and height are taken as they are.
  // No memory: -1 "RstMRCCanvas::create()", null.
  static RstMRCCanvas* create(uint32_t width, uint32_t height, const ConstantColor& background);
  // A copy: same size and background, a clone of every object in order. No
  // memory for the copy: -1 "RstMRCCanvas::clone()"; for an object's clone:
  // -1 "RstMRCCanvas::RstMRCCanvas()". Null either way.
  RstMRCCanvas* clone() const;
  virtual ~RstMRCCanvas() = default;
  RstMRCCanvas(const RstMRCCanvas&) = delete;
  RstMRCCanvas& operator=(const RstMRCCanvas&) = delete;

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  const ConstantColor& background() const { return background_; }
  void set_background(const ConstantColor& color) {
    if (&color != &background_) background_ = color;
  }
  // The objects in painting order; the canvas owns what is appended.
  ObjectList& objects() { return objects_; }
  const ObjectList& objects() const { return objects_; }
  // Appends an object the canvas then owns; false (the object deleted) when
  // the list cannot grow.
  bool append(std::unique_ptr<MRCObject> object);

 private:
  RstMRCCanvas(uint32_t width, uint32_t height, const ConstantColor& background)
      : width_(width), height_(height), background_(background) {}
  uint32_t width_;
  uint32_t height_;
  ConstantColor background_;
  ObjectList objects_;
};

// Deletes a canvas; a null canvas is fine.
void rst_delete_canvas(RstMRCCanvas* canvas);

// Deleter for holding a canvas in a std::unique_ptr.
struct RstCanvasDelete {
  void operator()(RstMRCCanvas* canvas) const { rst_delete_canvas(canvas); }
};
