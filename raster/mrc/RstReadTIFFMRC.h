// The reader of a TIFF-FX mixed raster content page (profile M): the primary
// IFD holds the 1-bit mask in strips, its SubIFDs (and their next-IFD chains)
// the background and foreground layer IFDs, each placed by XPosition and
// YPosition at a resolution of its own. The reader walks the mask strip by
// strip; for each strip (a band) it finds the layers that overlap the band,
// scales them to the mask's resolution (area averaging for backgrounds,
// nearest neighbour for foregrounds), pastes them onto a band of default
// colour (white background, black foreground) and selects per pixel: the
// foreground where the mask bit is 1, the background elsewhere. The page
// comes out as 8-bit, 3-sample ITU Lab lines at the mask's size.
//
// Scaling against the mask (scale_by_mask) instead brings each enlarged
// layer to the mask's resolution under the guidance of the mask's own
// pixels there, so that background colour does not bleed into foreground
// pixels and the reverse (RstScaleMaskRef: cubic for backgrounds, bilinear
// for foregrounds). The band's mask strip is then shared through a tee that
// keeps its lines while the band is read. Layers at a higher resolution
// than the mask are reduced by the plain scalers in either mode.
//
// Layers may be 8-bit ITU Lab (3 samples) or L* (1 sample, given neutral a
// and b), colour-mapped (1-, 4- or 8-bit indexes), 1-bit, or 8-bit of any
// colour type the library converts to ITU Lab; other sample depths are
// refused (-50) and leave the layer's area its default colour, as do
// layers far wider than the page or far above the mask's resolution (-13).
//
// Layer IFDs are read lazily, once each, and kept for later bands and for a
// reset. Every layer reader reads the file through a view of its own, so the
// mask and the layers take turns on the one storage. The storage must stay
// open while the reader lives.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "raster/core/InputStorage.h"
#include "raster/core/MoveInMoveOutInputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/readers/RstReadAndDecodeCodeTiles.h"
#include "raster/tiff/RstReadTIFFHeader.h"

class RstDivide;

// Rows and columns of a band in mask pixels, inclusive.
struct RstBandRect {
  bool empty = false;
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = -1;
};

class RstReadTIFFMRC {
 public:
  // The composed-page reader of the MRC primary IFD `header` (the caller
  // keeps it). Null or failed storage, null header or a header that is not an
  // MRC primary IFD: -2 "RstReadTIFFMRC::create()"; a mask resolution of 0:
  // -13. `scale_by_mask` chooses the scaling of enlarged layers (above).
  static RstRead* create(InputStorage* storage, RstReadTIFFHeader* header, bool scale_by_mask);

  // A layer IFD and whether its next-IFD chain has been followed.
  class RstReadTIFFMRCChildHeader : public RstReadTIFFHeader {
   public:
    RstReadTIFFMRCChildHeader(InputStorage& storage, int byte_order, uint32_t offset);
    // The IFD's next-IFD offset, 0 when it ends the chain or could not be read.
    uint32_t next_ifd_offset = 0;
    bool chain_followed = false;
  };

  // Layer kinds as ImageLayer[0] gives them.
  static constexpr uint32_t kBackground = 1;
  static constexpr uint32_t kForeground = 3;

 protected:
  RstReadTIFFMRC(InputStorage* storage, const RstReadTIFFHeader& header);
  ~RstReadTIFFMRC();

  // The layer headers of `kind` that overlap the band, in the order found;
  // reads layer IFDs not read so far. Grows `views` so that out[i] reads
  // through views[i].
  void next_layer_headers(std::vector<RstReadTIFFMRCChildHeader*>& out,
                          std::vector<std::unique_ptr<MoveInMoveOutInputStorage>>& views,
                          uint32_t kind);
  // The composed band of one kind from `layers`, or the default band.
  // `mask` (null unless layers are scaled against the mask) is the tee over
  // the band's mask strip.
  RstRead* kind_band(const std::vector<RstReadTIFFMRCChildHeader*>& layers,
                     std::vector<std::unique_ptr<MoveInMoveOutInputStorage>>& views, uint32_t kind,
                     RstDivide* mask);

  InputStorage* mrc_storage_;
  std::vector<std::unique_ptr<MoveInMoveOutInputStorage>> background_views_;
  std::vector<std::unique_ptr<MoveInMoveOutInputStorage>> foreground_views_;
  RstBandRect band_;
  double x_ratio_ = 0;  // mask pixels per resolution unit
  double y_ratio_ = 0;
  int byte_order_;
  uint32_t next_sub_ifd_ = 0;
  std::vector<std::unique_ptr<RstReadTIFFMRCChildHeader>> layers_;
  std::vector<uint32_t> sub_ifds_;
  std::set<uint32_t> offsets_read_;  // layer IFDs read, each at most once
  int64_t file_size_ = 0;

 private:
  // Reads the layer IFD at `offset` and keeps it; null after a report when
  // the offset is outside the file, read before, or the IFD cannot be made.
  RstReadTIFFMRCChildHeader* read_layer(uint32_t offset);
  // True when the layer lies in the band (and is readable): its mask rows.
  bool placed_rows(const RstReadTIFFMRCChildHeader& layer, int64_t& top, int64_t& height) const;
  bool selected(const RstReadTIFFMRCChildHeader& layer, uint32_t kind) const;
};

class RstReadTIFFMRCChild {
 public:
  // The default band of `kind` over `band`: white (255, 128, 96) for the
  // background, black (0, 128, 96) for the foreground. Empty band: -2.
  static RstRead* create(const RstBandRect& band, uint32_t kind);
  // One layer placed in the full-width rows [top, top + height) of the page
  // (the part of the layer's rows a band takes):
  // its DefaultImageColor (or the kind's default) with the layer's pixels,
  // scaled to the mask's resolution, pasted at its position. Bad arguments:
  // -2; a DefaultImageColor count other than the samples per pixel: -3; a
  // layer wider than twice the page and 64 pixels, or of more than 16
  // pixels per mask pixel: -13.
  // With `mask`, the tee over the mask rows from `mask_top` on (the band's),
  // an enlarged layer is scaled against the mask; null: plain scaling.
  static RstRead* create(InputStorage* view, RstReadTIFFHeader* layer, uint32_t width, int64_t top,
                         int64_t height, double x_ratio, double y_ratio, RstDivide* mask = nullptr,
                         int64_t mask_top = 0);
};
