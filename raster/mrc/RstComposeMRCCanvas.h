// Paints an RstMRCCanvas into one raster of a chosen size: a pipeline that
// starts with a constant raster of the background colour and lays every
// object over it in list order, each object decoded, scaled to its place and
// combined with the page through a pixel operation. Building the pipeline
// reads no pixel data of raw objects (coded JPEG and JBIG data are gathered
// when their readers are made); the pixels flow when the caller reads lines.
//
// The page takes the colour type of the first object painted: a one-bit
// background is widened to 8 bits under an 8-bit first object, and an 8-bit
// background is thresholded at 127 under a one-bit first image. Later objects
// are conformed to the page by the pixel operations.
#pragma once

#include <cstdint>

#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstReadDecorator.h"
#include "raster/geometry/RstScale.h"
#include "raster/mrc/RstMRCCanvas.h"

class RstComposeMRCCanvas : public RstReadDecorator {
 public:
  // The painted page, width x height pixels, or null. A null canvas, a size
  // of 0 or above 2^31 - 1: -2 "RstComposeMRCCanvas::create()". A canvas of
  // width or height 0 paints as its background. Once this create succeeds
  // the node owns the canvas and deletes it with itself (a second painting
  // is made from a clone); on failure the canvas stays with the caller. The
  // command stays with the caller.
  static RstRead* create(RstMRCCanvas* canvas, uint32_t width, uint32_t height,
                         RstScale::ScaleCommand& command);
  // The first form at the canvas size times `scale`, rounded. A null canvas,
  // a scale not above 0 (NaN included) or a size above 2^31 - 1: -2
  // "RstComposeMRCCanvas::create()".
  static RstRead* create(RstMRCCanvas* canvas, double scale, RstScale::ScaleCommand& command);

  // The painting state while the pipeline is built. Each visit answers from
  // its own steps: 1 when every stage was made, else the code the visit
  // itself reported, or -5 when a stage's own create failed (that create
  // reported why). The status centre's last code is neither read nor
  // changed, so a code left from an earlier failure, or the failure of a
  // painting on another thread, cannot fail this one.
  class MRCObjectVisitor : public RstMRCCanvas::ObjectVisitor {
   public:
    // Takes `page`, the background source.
    MRCObjectVisitor(RstRead* page, RstScale::ScaleCommand& command, double x_scale,
                     double y_scale);
    ~MRCObjectVisitor() override = default;

    int32_t visit_unmasked_image(RstMRCCanvas::UnmaskedImage& object) override;
    int32_t visit_masked_image(RstMRCCanvas::MaskedImage& object) override;
    int32_t visit_masked_color(RstMRCCanvas::MaskedColor& object) override;

    // The steps of a visit: each replaces the node by what its stage makes
    // and answers false when a stage could not be made (the node is then as
    // it was, the failure reported by the stage).
    // Decodes coded data to raw lines; -50
    // "RstComposeMRCCanvas::MRCObjectVisitor::decode()" for a coding it
    // cannot paint, -3 with the same text for a JPEG or JBIG stream of
    // another size than its link declares.
    bool decode(RstNodeHolder<RstRead>& node);
    // Scales with the command; -3 "...::scale()" for a width of 0 or less.
    bool scale(RstNodeHolder<RstRead>& node, int width, int height);
    // Scales a one-bit mask: area-averaged and diffused back to one bit when
    // the page or the object raster is 8-bit, else nearest neighbour; -3
    // "...::scale_mask()" for a width of 0 or less.
    bool scale_mask(RstNodeHolder<RstRead>& mask, int width, int height, RstRead* raster);
    // Brings the page to the object raster's colour type while no object has
    // been painted, and expands the colour maps of both.
    bool conform(RstNodeHolder<RstRead>& raster);

    // The page painted so far, handed to the caller.
    RstRead* release_page() { return page_.release(); }

   private:
    struct Place;
    // The object's place at the target scale; false after a report.
    bool place(const RstMRCRect& rect, Place& at) const;
    // Keeps `code` as the visit's failure and reports it with `text`; false.
    bool fail(int32_t code, const char* text);
    // The visit's answer: 1 when `ok`, else its failure code.
    int32_t finish(bool ok) const;
    // Thresholds the page to one bit under the first, one-bit image.
    bool narrow_first(RstRead* raster);
    // Lays the source over the page at (x, y), through a mask when given.
    bool combine(RstNodeHolder<RstRead>* mask, RstNodeHolder<RstRead>& source, int x, int y);

    RstNodeHolder<RstRead> page_;
    bool first_ = true;
    RstScale::ScaleCommand& command_;
    double x_scale_;
    double y_scale_;
    int32_t failure_ = 1;  // the code the current visit reported, 1 for none
  };

 protected:
  RstComposeMRCCanvas(RstRead* page, RstMRCCanvas* canvas)
      : RstReadDecorator(page), canvas_(canvas) {}
  ~RstComposeMRCCanvas() override;
  // Takes the canvas.
  bool initiate() override;

 private:
  RstMRCCanvas* canvas_;
  bool owns_canvas_ = false;
};
