// Writing one colour page as a TIFF-FX mixed raster content page: the 1-bit
// mask in the page's primary IFD (NewSubfileType 18, ImageLayer {2, page}),
// and the background and foreground layers cut into horizontal stripes that
// match the mask's strips, each stripe in an IFD of its own (ImageLayer {1 or
// 3, stripe}) at 1/n of the page resolution, with YPosition its top in the
// page. The mask's SubIFDs point to the first background and the first
// foreground stripe IFD; the later stripes of a layer are chained through
// their next-IFD fields by a child multi-page manager.
//
// The layers come from the layer makers by the option's layer mode: 0 mask,
// background and foreground; 1 mask and foreground; 2 mask and background.
// The page is converted to ITU L*a*b* first. The mask is written with
// Compression 1, 3, 4 or 9 (the option's mask coding), the layers
// uncompressed or in JPEG (their coding options).
//
// In the file, per mask strip: the IFDs of the layers' next stripes, the
// mask strip, then the stripes' data. Calling order as for every TIFF writer:
// create, write until 0, end. A page that fails (a layer that cannot be made
// or written, a stripe writer that cannot be created) is reported, its
// status() is the failing code, and it is taken back out of a multi-page
// file's chain when the writer ends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/codec/RstCodingOption.h"
#include "raster/core/OutputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstWrite.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFBridge.h"
#include "raster/tiff/RstWriteTIFFMRCOption.h"
#include "raster/tiff/RstWriteTIFFMultiPageManager.h"

// The layer part of the MRC page writer: the stripes of each layer with their
// IFD presets, the writer of the stripe being written in each layer and the
// managers that chain each layer's stripe IFDs.
class RstWriteTIFFMRC {
 public:
  // One stripe of a layer: its link (scaled when reduced) and its preset.
  struct Child {
    std::unique_ptr<RstRead, RstEnd> link;
    std::unique_ptr<RstWriteTIFFMRCChildOption> option;
  };
  using Children = std::vector<Child>;

  // The MRC page writer over `page` (8 bits, 3 samples, raw lines; converted
  // to ITU L*a*b*), or null. Null page or target, a failed storage or a tiled
  // option: -2 "RstWriteTIFFMRC::create()"; another page: -3
  // "RstWriteTIFFMRC::create()." The option may be null (mode 1 at 200 dpi,
  // uncompressed).
  static RstWrite* create(RstRead* page, OutputStorage* storage,
                          const RstWriteTIFFMRCOption* option);
  static RstWrite* create(RstRead* page, RstWriteTIFFMultiPageManager* manager,
                          const RstWriteTIFFMRCOption* option);

  // What RstWriteTIFF::create hands mixed raster content pages to: an
  // RstWriteTIFFMRCOption is used as it is; a plain option that marks an MRC
  // mask gets the MRC settings at their defaults (mask and foreground, no
  // reduction, no layer coding options).
  static const RstWriteTIFF::PageWriterMaker& page_writer_maker();

  // The scalers of the reduced layers: area average for the background,
  // nearest neighbour for the foreground.
  using Scaler = RstRead* (*)(RstRead* input, int width, uint32_t height);

  // One child per stripe, the stripes taken over (ended on failure): each
  // stripe scaled by 1 / `reduction` with `scaler`, its preset at the
  // page's resolution / `reduction` with `coding`, YPosition the stripe's top
  // row in the page's resolution unit, ImageLayer {layer, stripe from 1}. A
  // scaled height that does not give the stripe's height back: warning 202
  // "create_children_vector() in writetiffmrc - child's height will not be
  // the same as original."; no memory: -1
  // "RstWriteTIFFMRC::create_children_vector()". False when a child is not
  // made.
  static bool create_children_vector(std::vector<RstRead*> stripes, uint32_t reduction,
                                     const RstWriteTIFFMRCOption& option,
                                     const RstCodingOption* coding, uint32_t layer, Scaler scaler,
                                     Children& children);
  static bool create_children_vector(std::vector<RstRead*> stripes, uint32_t reduction,
                                     const RstWriteTIFFMRCOption& option,
                                     const RstCodingOption* coding, uint32_t layer,
                                     Children& children);

  RstWriteTIFFMRC(const RstWriteTIFFMRC&) = delete;
  RstWriteTIFFMRC& operator=(const RstWriteTIFFMRC&) = delete;

 protected:
  RstWriteTIFFMRC(Children background, Children foreground,
                  RstWriteTIFFMultiPageManager* parent_manager);
  // Ends the running stripe writers and the stripes never handed to one,
  // then finishes the two layer chains. Never throws.
  virtual ~RstWriteTIFFMRC();

  // Makes the two layer managers on the page's storage in `byte_order`;
  // -1 "RstWriteTIFFMRC::initialize()" and false when it cannot.
  bool initialize(OutputStorage* storage, int byte_order);
  // Starts the next stripe of each layer, background first: its writer
  // writes the stripe's IFD (linked from the layer's previous stripe). The
  // first stripe IFD of each layer must land at the offset the page's
  // SubIFDs holds for it in `sub_ifds`, which `storage` is checked against
  // (-11 "RstWriteTIFFMRC::next_children() - a layer's first IFD is not where
  // SubIFDs points."). False when a stripe cannot be started (reported).
  bool next_children(OutputStorage& storage, const std::vector<uint32_t>& sub_ifds);
  // Runs the stripe writers started for the finished mask strip to their end
  // and ends them; the failing status of the first that did not complete, or
  // 1.
  int finish_children();

  uint32_t background_index_ = 0;
  uint32_t foreground_index_ = 0;
  Children foreground_children_;
  Children background_children_;
  RstWrite* background_writer_ = nullptr;
  RstWrite* foreground_writer_ = nullptr;
  std::unique_ptr<RstWriteTIFFChildMultiPageManager> foreground_manager_;
  std::unique_ptr<RstWriteTIFFChildMultiPageManager> background_manager_;
  RstWriteTIFFMultiPageManager* parent_manager_;

 private:
  // Starts the next stripe of one layer, or returns true when the layer has
  // no stripe left. `slot`: its entry in `sub_ifds`.
  static bool start(Children& children, uint32_t& index, RstWriteTIFFMultiPageManager* manager,
                    RstWrite*& writer, OutputStorage& storage,
                    const std::vector<uint32_t>& sub_ifds, size_t slot);
  // Runs one stripe writer to its end and ends it; its final status.
  static int finish(RstWrite*& writer);
};

// The page writer node: the mask's strip loop with the layers' stripes
// written between the strips.
class RstEncodeAndWriteTIFFMRC : public RstWriteTIFFBridge, public RstWriteTIFFMRC {
 public:
  // The MRC page writer over a page already in ITU L*a*b*, or null. A bad
  // target: -2 "RstEncodeAndWriteTIFFMRC::create()"; unequal resolutions:
  // -2 "RstEncodeAndWriteTIFFMRC::create() - X resolution != Y
  // resolution."; a layer mode outside 0 to 2: -2
  // "RstEncodeAndWriteTIFFMRC::create() - invalid layer mode."; a mask
  // Compression other than 1, 3, 4 and 9: 0
  // "RstEncodeAndWriteTIFFMRC::create_encoder() - invalid compression is
  // specified". The option may be null (mode 1 at 200 dpi, uncompressed).
  static RstEncodeAndWriteTIFFMRC* create(RstRead* page, OutputStorage* storage,
                                          const RstWriteTIFFMRCOption* option);
  static RstEncodeAndWriteTIFFMRC* create(RstRead* page, RstWriteTIFFMultiPageManager* manager,
                                          const RstWriteTIFFMRCOption* option);

  // Prepares the page's option from `option` for a page written into
  // `manager` (null: a file of its own) and makes the layers: `mask` the
  // mask, the two lists the layers' stripes with their presets. False when
  // the option or a layer cannot be made (reported); nothing is left made
  // then and the page stays with the caller.
  static bool create_option_and_layers(RstRead* page, RstWriteTIFFMultiPageManager* manager,
                                       RstWriteTIFFMRCOption& option,
                                       std::unique_ptr<RstRead, RstEnd>& mask, Children& foreground,
                                       Children& background);

  // The mask as the file stores it: its current strip.
  void header(RstHeader& header) override;

 protected:
  friend class RstWriteTIFF;
  RstEncodeAndWriteTIFFMRC(RstNestedProcess* view, const RstWriteTIFFOption& prepared,
                           const RstHeader& mask, int byte_order,
                           RstWriteTIFFMultiPageManager* manager, OutputStorage* storage,
                           Children background, Children foreground)
      : RstWriteTIFFBridge(view, prepared, mask, byte_order, manager, storage, false),
        RstWriteTIFFMRC(std::move(background), std::move(foreground), manager) {}
  ~RstEncodeAndWriteTIFFMRC() override = default;

  // The page's header and IFD, then the layer managers.
  bool initiate() override;
  // The mask strip's sink by Compression: 1 raw lines, 3 MH or MR, 4 MMR,
  // 9 JBIG T.85, bit-reversed for FillOrder 2.
  RstWrite* create_encoder(RstRead* strip, OutputStorage* storage) override;
  // The stripes of the finished mask strip are written.
  bool strip_recorded() override;
  // The IFDs of the next stripes are written.
  bool strip_coming() override;

 private:
  static RstEncodeAndWriteTIFFMRC* create(RstRead* page, const RstWriteTIFF::Target& target,
                                          const RstWriteTIFFMRCOption* option);
};
