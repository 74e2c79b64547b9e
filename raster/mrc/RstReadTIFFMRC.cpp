#include "raster/mrc/RstReadTIFFMRC.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "raster/codec/RstDecodeRLE.h"
#include "raster/color/RstApplyColormap.h"
#include "raster/color/RstConvertBits1To8.h"
#include "raster/color/RstGenerateConstantColorRaster.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/filters/RstPixelBinaryOperationCommand.h"
#include "raster/geometry/RstClip.h"
#include "raster/geometry/RstDivide.h"
#include "raster/geometry/RstScaleFactories.h"
#include "raster/geometry/RstScaleMaskRef.h"
#include "raster/pixelops/RstConvertBits4To8NoRangeConversion.h"
#include "raster/pixelops/RstMerge8bitPlanes.h"
#include "raster/pixelops/RstPixelBinaryOperation.h"
#include "raster/pixelops/RstSelectPlaneMask.h"
#include "raster/readers/RstReadTIFF.h"

namespace {
constexpr const char* kCreateText = "RstReadTIFFMRC::create()";
constexpr const char* kLayersText = "RstReadTIFFMRC::next_layer_headers()";
constexpr const char* kChildText = "RstReadTIFFMRCChild::create()";
constexpr const char* kLinkText = "RstReadAndDecodeTIFFMRC::next_link()";
constexpr int kDamaged = -13;

// The a and b offsets of the default ITU Lab colour range: neutral grey.
constexpr uint8_t kNeutralA = 128;
constexpr uint8_t kNeutralB = 96;

RstHeader lab_header(uint32_t width, uint32_t height) {
  return RstHeader(width, height, 8, 3, RstEncodeType::kRaw, RstColorType::itu_lab());
}

// Puts `next` in place of the chain in `node`; false (the chain ended) when
// the stage could not be made.
bool chain(RstNodeHolder<RstRead>& node, RstRead* next) {
  if (!next) return false;
  if (next != node.get()) {
    node.release();
    node.reset(next);
  }
  return true;
}

// Pastes `top` over `base` at (x, y); the base alone when the paste cannot
// be made (it has reported).
bool paste(RstNodeHolder<RstRead>& base, RstNodeHolder<RstRead>& top, int64_t x, int64_t y) {
  RstPixelOpaqueCommand opaque;
  RstRead* pasted = RstPixelBinaryOperation::create(base.get(), top.get(), opaque,
                                                    static_cast<int>(x), static_cast<int>(y));
  if (!pasted) return false;
  base.release();
  top.release();
  base.reset(pasted);
  return true;
}

// Positions and sizes in mask pixels, in 64 bits: the file's rationals can
// give values far outside any page, which are held at +-2^48 so that sums
// of them stay exact and the band cuts them.
constexpr double kFar = 281474976710656.0;
double held(double v) { return v != v ? 0 : std::clamp(v, -kFar, kFar); }
int64_t round_half_away(double v) { return static_cast<int64_t>(std::round(held(v))); }
int64_t floor_half_up(double v) { return static_cast<int64_t>(std::floor(held(v + 0.5))); }

// The most layer pixels per mask pixel in either direction.
constexpr double kMostReduction = 16;

// Brings a layer's pixels to 8-bit, 3-sample ITU Lab lines: colour maps
// applied (after widening 1- and 4-bit indexes), 1-bit samples widened to
// 0 and 255, L* given the neutral a and b, and other 8-bit colour types
// converted through the colour graph. False after a report; other depths:
// -50.
bool to_lab(RstNodeHolder<RstRead>& pixels) {
  RstHeader h(*pixels.get());
  if (h.colormap) {
    if (h.bits_per_sample == 1 && !chain(pixels, RstConvertBits1To8::create(pixels.get(), 0, 1))) {
      return false;
    }
    if (h.bits_per_sample == 4 &&
        !chain(pixels, RstConvertBits4To8NoRangeConversion::create(pixels.get()))) {
      return false;
    }
    if (!chain(pixels, RstApplyColormap::create(pixels.get()))) return false;
  } else if (h.bits_per_sample == 1 &&
             !chain(pixels, RstConvertBits1To8::create(pixels.get(), 0, 255))) {
    return false;
  }
  h = RstHeader(*pixels.get());
  if (h.bits_per_sample != 8 || h.encode_type != RstEncodeType::kRaw || h.colormap) {
    rst_report(RST_STATUS_NOT_SUPPORTED, std::string(kChildText) + " - layers of " +
                                             std::to_string(h.bits_per_sample) +
                                             "-bit samples are not supported.");
    return false;
  }
  if (h.color_type == RstColorType::itu_lab() && h.samples_per_pixel == 3) return true;
  if (h.color_type != nullptr && h.color_type->is_lstar() && h.samples_per_pixel == 1) {
    // L* is the L of ITU Lab: the a and b planes are neutral constants.
    RstHeader plane = h;
    plane.colormap.reset();
    RstNodeHolder<RstRead> a(RstGenerateConstantColorRaster::create(plane, &kNeutralA));
    RstNodeHolder<RstRead> b(RstGenerateConstantColorRaster::create(plane, &kNeutralB));
    if (!a || !b) return false;
    std::vector<RstRead*> planes;
    try {
      planes = {pixels.get(), a.get(), b.get()};
    } catch (const std::bad_alloc&) {
      rst_report(RST_STATUS_NO_MEMORY, kChildText);
      return false;
    }
    RstRead* merged = RstMerge8bitPlanes::create(planes, RstColorType::itu_lab());
    if (!merged) return false;
    a.release();
    b.release();
    pixels.release();
    pixels.reset(merged);
    return true;
  }
  return chain(pixels, RstTransformColorTo::create(pixels.get(), RstColorType::itu_lab()));
}

// The part of a layer inside the rows a band takes, scaled against the
// band's mask: of the layer placed at (x, y) with the size (w, h) in mask
// pixels, the columns inside the page and the rows [first, last] are cut
// from the layer (the layer pixels they cover) and from the mask (tee
// `mask`, whose rows start at `mask_top`), and the cut layer is brought to
// the cut mask's size by RstScaleMaskRef (cubic for a background, bilinear
// for a foreground), to be placed at (`at_x`, the cut's first row).
// `applies` is false, with `pixels` untouched, when the layer is reduced in
// either direction (the guidance needs a mask at least as large as the
// layer); `made` is null after a report when a stage cannot be made.
struct MaskScaled {
  bool applies = false;
  RstRead* made = nullptr;
  int64_t at_x = 0;
};

MaskScaled scale_against_mask(RstNodeHolder<RstRead>& pixels, RstDivide* mask, int64_t mask_top,
                              bool background, uint32_t page_width, int64_t x, int64_t y, int64_t w,
                              int64_t h, int64_t first, int64_t last) {
  MaskScaled out;
  const RstHeader ph(*pixels.get());
  const int64_t iw = ph.width, ih = ph.height;
  const int64_t cx0 = std::max<int64_t>(x, 0), cx1 = std::min<int64_t>(x + w, page_width);
  const int64_t ry0 = std::max<int64_t>(y, first), ry1 = std::min<int64_t>(y + h, last + 1);
  if (cx1 <= cx0 || ry1 <= ry0 || ry0 < mask_top) return out;
  // The layer pixels under the cut, in 64 bits: sizes are below 2^31 and
  // layer lines below 2^31 bytes, so the products stay below 2^62.
  const int64_t sx0 = (cx0 - x) * iw / w, sx1 = ((cx1 - x) * iw + w - 1) / w;
  const int64_t sy0 = (ry0 - y) * ih / h, sy1 = ((ry1 - y) * ih + h - 1) / h;
  const int64_t mw = cx1 - cx0, mh = ry1 - ry0;
  if (sx1 - sx0 > mw || sy1 - sy0 > mh || sx1 <= sx0 || sy1 <= sy0) return out;
  out.applies = true;
  out.at_x = cx0;
  RstNodeHolder<RstRead> cut_mask(mask->create_reader());
  if (!cut_mask ||
      !chain(cut_mask, RstClip::create(cut_mask.get(), uint32_t(cx0), uint32_t(ry0 - mask_top),
                                       uint32_t(mw), uint32_t(mh))) ||
      !chain(pixels, RstClip::create(pixels.get(), uint32_t(sx0), uint32_t(sy0),
                                     uint32_t(sx1 - sx0), uint32_t(sy1 - sy0)))) {
    return out;
  }
  out.made = RstScaleMaskRef::create(pixels.get(), cut_mask.get(), background ? 1 : 0);
  if (out.made) {
    pixels.release();
    cut_mask.release();
  }
  return out;
}
}  // namespace

// The node callers see: the mask strips of the primary IFD, each composed
// into a band of ITU Lab lines.
class RstReadAndDecodeTIFFMRC : public RstReadTIFFMRC, public RstReadAndDecodeCodeTiles {
 public:
  RstReadAndDecodeTIFFMRC(InputStorage* storage, const RstReadTIFFHeader& primary,
                          const RstHeader& mask, CountedPointer<RstTileSpecArray> tiles,
                          CountedPointer<RstCodingOption> option, bool bit_reverse,
                          uint32_t line_bytes, bool scale_by_mask)
      : RstReadTIFFMRC(storage, primary),
        RstReadAndDecodeCodeTiles(storage, mask, std::move(tiles), std::move(option), bit_reverse,
                                  line_bytes),
        scale_by_mask_(scale_by_mask) {}

  void header(RstHeader& header) override {
    header = lab_header(image_header_.width, image_header_.height);
  }
  unsigned line_bytes() override { return image_header_.width * 3; }
  void reset() override {
    RstReadAndDecodeCodeTiles::reset();
    if (!band_.empty) {
      band_.y0 = 0;
      band_.y1 = -1;
    }
  }
  RstRead* next_link() override;

  static bool check_mask(InputStorage* storage, const RstHeader& mask,
                         const CountedPointer<RstTileSpecArray>& tiles, uint32_t& line_bytes) {
    return check(storage, mask, tiles, line_bytes);
  }

 protected:
  ~RstReadAndDecodeTIFFMRC() override {
    // The band readers read through the layer views: they go first.
    end_row_reader();
  }
  // A mask strip that cannot be read gives white rows, so the page keeps
  // its height.
  RstRead* blank_link() override {
    if (!current_tile_) return nullptr;
    RstBandRect rows{false, 0, 0, static_cast<int32_t>(image_header_.width) - 1,
                     static_cast<int32_t>(current_tile_->rows) - 1};
    if (!band_moved_) advance_band(current_tile_->rows);
    return RstReadTIFFMRCChild::create(rows, kBackground);
  }

 private:
  void advance_band(uint32_t rows) {
    if (band_.empty) return;
    band_.y1 = band_.y0 + static_cast<int32_t>(rows) - 1;
    band_.y0 = band_.y1 + 1;
  }

  // The band of the mask strip `mask` over the bands of both kinds; when
  // that selection cannot be made (it has reported), the default bands, so
  // the rows show the mask black on white. Null when neither can be made.
  RstRead* select(RstRead* mask, RstNodeHolder<RstRead>& background,
                  RstNodeHolder<RstRead>& foreground, uint32_t rows);

  bool band_moved_ = false;  // the current mask strip has moved the band
  bool scale_by_mask_;
};

RstRead* RstReadAndDecodeTIFFMRC::next_link() {
  band_moved_ = false;
  RstNodeHolder<RstRead> mask(RstReadAndDecodeCodeTiles::next_link());
  if (!mask) return nullptr;
  if (RstHeader(*mask.get()).encode_type == RstEncodeType::kRunLength &&
      !chain(mask, RstDecodeRLE::create(mask.get()))) {
    return nullptr;
  }
  // Scaling against the mask shares the mask strip through a tee that
  // keeps its lines while the band is read: the selection reads one
  // output, every layer scaled against the mask one more. Ending the tee
  // ends its outputs.
  RstNodeHolder<RstDivide> tee;
  RstRead* mask_lines = mask.get();
  if (scale_by_mask_) {
    RstDivide* made = RstDivide::create(mask.get(), 3, 0);
    if (!made) return nullptr;
    mask.release();
    tee.reset(made);
    mask_lines = made->create_reader();
    if (!mask_lines) return nullptr;
  }
  const uint32_t rows = current_tile_->rows;
  if (!band_.empty) band_.y1 = band_.y0 + static_cast<int32_t>(rows) - 1;
  std::vector<RstReadTIFFMRCChildHeader*> found;
  next_layer_headers(found, background_views_, kBackground);
  RstNodeHolder<RstRead> background(kind_band(found, background_views_, kBackground, tee.get()));
  found.clear();
  next_layer_headers(found, foreground_views_, kForeground);
  RstNodeHolder<RstRead> foreground(kind_band(found, foreground_views_, kForeground, tee.get()));
  advance_band(rows);
  band_moved_ = true;
  RstRead* composed = select(mask_lines, background, foreground, rows);
  if (!composed) return nullptr;
  mask.release();
  tee.release();
  return composed;
}

RstRead* RstReadAndDecodeTIFFMRC::select(RstRead* mask, RstNodeHolder<RstRead>& background,
                                         RstNodeHolder<RstRead>& foreground, uint32_t rows) {
  const RstBandRect rect{false, 0, 0, band_.x1, static_cast<int32_t>(rows) - 1};
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A band of one kind that cannot be made (it has reported) is that
    // kind's default, so the mask still shows black on white; after a
    // failed selection both kinds are.
    if (attempt == 1 || !background)
      background.reset(RstReadTIFFMRCChild::create(rect, kBackground));
    if (attempt == 1 || !foreground)
      foreground.reset(RstReadTIFFMRCChild::create(rect, kForeground));
    if (!background || !foreground) return nullptr;
    std::vector<RstRead*> inputs;
    try {
      inputs = {mask, background.get(), foreground.get()};
    } catch (const std::bad_alloc&) {
      rst_report(RST_STATUS_NO_MEMORY, kLinkText);
      continue;
    }
    if (RstRead* composed = RstSelectPlaneMask::create(inputs)) {
      background.release();
      foreground.release();
      return composed;
    }
  }
  return nullptr;
}

RstReadTIFFMRC::RstReadTIFFMRCChildHeader::RstReadTIFFMRCChildHeader(InputStorage& storage,
                                                                     int byte_order,
                                                                     uint32_t offset)
    : RstReadTIFFHeader(storage, byte_order, offset, false, 3) {
  // The next-IFD offset follows the entries: count (2), 12 bytes each.
  const bool little = byte_order == RstTIFFTypes::kLittleEndian;
  auto word = [&](uint64_t at, int bytes, uint32_t& out) {
    uint8_t b[4] = {};
    if (at > uint64_t(INT64_MAX) || storage.seek(static_cast<int64_t>(at)) != int64_t(at) ||
        storage.read(b, bytes) != bytes) {
      return false;
    }
    out = 0;
    for (int i = 0; i < bytes; ++i) out |= uint32_t{b[little ? i : bytes - 1 - i]} << (8 * i);
    return true;
  };
  uint32_t count = 0;
  uint32_t next = 0;
  if (word(offset, 2, count) && word(uint64_t{offset} + 2 + uint64_t{count} * 12, 4, next)) {
    next_ifd_offset = next;
  }
}

RstReadTIFFMRC::RstReadTIFFMRC(InputStorage* storage, const RstReadTIFFHeader& header)
    : mrc_storage_(storage),
      byte_order_(header.byte_order),
      sub_ifds_(header.sub_ifds),
      file_size_(storage->size()) {
  band_.x1 = static_cast<int32_t>(header.image_width) - 1;
  x_ratio_ = header.x_resolution.to_double();
  y_ratio_ = header.y_resolution.to_double();
}

RstReadTIFFMRC::~RstReadTIFFMRC() = default;

RstRead* RstReadTIFFMRC::create(InputStorage* storage, RstReadTIFFHeader* header,
                                bool scale_by_mask) {
  if (!storage || storage->fail() || !header || !header->is_mrc_mask_layer()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (header->x_resolution.to_double() <= 0 || header->y_resolution.to_double() <= 0) {
    rst_report(kDamaged, std::string(kCreateText) + " - the mask has no resolution.");
    return nullptr;
  }
  if (header->image_width == 0 || header->image_width > RstHeader::kMaxLineBytes / 3) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  RstHeader mask;
  if (!header->rst_header(mask)) return nullptr;
  if (mask.bits_per_sample != 1 || mask.samples_per_pixel != 1) {
    rst_report(RST_STATUS_BAD_ARGUMENT, std::string(kCreateText) + " - the mask is not 1-bit.");
    return nullptr;
  }
  if (header->ccitt_black_is_zero) mask.color_type = RstColorType::gray();
  CountedPointer<RstTileSpecArray> tiles = header->tile_specs();
  if (!tiles) return nullptr;
  uint32_t line_bytes = 0;
  if (!RstReadAndDecodeTIFFMRC::check_mask(storage, mask, tiles, line_bytes)) return nullptr;
  RstNodeHolder<RstReadAndDecodeTIFFMRC> holder(new (std::nothrow) RstReadAndDecodeTIFFMRC(
      storage, *header, mask, std::move(tiles), header->coding_option(), header->fill_order == 2,
      line_bytes, scale_by_mask));
  return rst_create_end(holder);
}

RstReadTIFFMRC::RstReadTIFFMRCChildHeader* RstReadTIFFMRC::read_layer(uint32_t offset) {
  // Each IFD once, and never more IFDs than the file could hold.
  const uint64_t most = uint64_t(file_size_ > 0 ? file_size_ : 0) / 18;
  if (offset < 8 || int64_t{offset} >= file_size_ || offsets_read_.count(offset) != 0 ||
      layers_.size() >= most) {
    rst_report(kDamaged, std::string(kLayersText) + " - a layer IFD chain is damaged.");
    return nullptr;
  }
  MoveInMoveOutInputStorage view(mrc_storage_, 0);
  std::unique_ptr<RstReadTIFFMRCChildHeader> layer(
      new (std::nothrow) RstReadTIFFMRCChildHeader(view, byte_order_, offset));
  if (!layer) {
    rst_report(RST_STATUS_NO_MEMORY, kLayersText);
    return nullptr;
  }
  // A layer without a resolution cannot be placed: it is kept (its chain
  // is still followed) but never selected.
  if (layer->x_resolution.to_double() <= 0 || layer->y_resolution.to_double() <= 0) {
    rst_report(kDamaged, std::string(kLayersText) + " - a layer has no resolution.");
  }
  try {
    offsets_read_.insert(offset);
    layers_.push_back(std::move(layer));
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, kLayersText);
    return nullptr;
  }
  return layers_.back().get();
}

bool RstReadTIFFMRC::placed_rows(const RstReadTIFFMRCChildHeader& layer, int64_t& top,
                                 int64_t& height) const {
  const double resolution = layer.y_resolution.to_double();
  if (resolution <= 0) return false;
  top = floor_half_up(layer.y_position.to_double() * y_ratio_);
  height = floor_half_up(double(layer.image_length) * y_ratio_ / resolution);
  return height > 0;
}

bool RstReadTIFFMRC::selected(const RstReadTIFFMRCChildHeader& layer, uint32_t kind) const {
  if (band_.empty || layer.image_layer.empty() || layer.image_layer[0] != kind) return false;
  int64_t top = 0, height = 0;
  if (!placed_rows(layer, top, height)) return false;
  return top <= band_.y1 && top + height - 1 >= band_.y0;
}

void RstReadTIFFMRC::next_layer_headers(
    std::vector<RstReadTIFFMRCChildHeader*>& out,
    std::vector<std::unique_ptr<MoveInMoveOutInputStorage>>& views, uint32_t kind) {
  auto take = [&](RstReadTIFFMRCChildHeader* layer) {
    if (!layer || !selected(*layer, kind)) return true;
    try {
      out.push_back(layer);
      while (views.size() < out.size()) {
        views.push_back(std::make_unique<MoveInMoveOutInputStorage>(mrc_storage_, 0));
      }
    } catch (const std::bad_alloc&) {
      rst_report(RST_STATUS_NO_MEMORY, kLayersText);
      if (out.size() > views.size()) out.pop_back();
      return false;
    }
    return true;
  };
  const size_t known = layers_.size();
  for (size_t i = 0; i < known; ++i) {
    if (!take(layers_[i].get())) return;
  }
  while (next_sub_ifd_ < sub_ifds_.size()) {
    RstReadTIFFMRCChildHeader* layer = read_layer(sub_ifds_[next_sub_ifd_++]);
    if (!take(layer)) return;
  }
  // The next-IFD chains of the layers: each followed once; a new layer's
  // own chain is followed in the same pass.
  for (size_t i = 0; i < layers_.size(); ++i) {
    RstReadTIFFMRCChildHeader* from = layers_[i].get();
    if (from->chain_followed || from->next_ifd_offset == 0) continue;
    from->chain_followed = true;
    RstReadTIFFMRCChildHeader* layer = read_layer(from->next_ifd_offset);
    if (!take(layer)) return;
  }
}

RstRead* RstReadTIFFMRC::kind_band(const std::vector<RstReadTIFFMRCChildHeader*>& layers,
                                   std::vector<std::unique_ptr<MoveInMoveOutInputStorage>>& views,
                                   uint32_t kind, RstDivide* mask) {
  RstNodeHolder<RstRead> band(RstReadTIFFMRCChild::create(band_, kind));
  if (!band) return nullptr;
  const uint32_t width = static_cast<uint32_t>(band_.x1 - band_.x0 + 1);
  for (size_t i = 0; i < layers.size() && i < views.size(); ++i) {
    RstReadTIFFMRCChildHeader* layer = layers[i];
    int64_t top = 0, height = 0;
    if (!placed_rows(*layer, top, height)) continue;
    // Only the layer's rows inside the band are made: positions and sizes
    // are 64-bit and cut to the band here.
    const int64_t first = std::max<int64_t>(top, band_.y0);
    const int64_t last = std::min<int64_t>(top + height - 1, band_.y1);
    if (last < first) continue;
    RstNodeHolder<RstRead> placed(RstReadTIFFMRCChild::create(
        views[i].get(), layer, width, first, last - first + 1, x_ratio_, y_ratio_, mask, band_.y0));
    // A layer that cannot be read (it has reported) leaves the band as it is.
    if (!placed) continue;
    paste(band, placed, 0, first - band_.y0);
  }
  return band.release();
}

RstRead* RstReadTIFFMRCChild::create(const RstBandRect& band, uint32_t kind) {
  if (band.empty || band.x1 < band.x0 || band.y1 < band.y0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kChildText);
    return nullptr;
  }
  const uint8_t colour[3] = {kind == RstReadTIFFMRC::kForeground ? uint8_t{0} : uint8_t{255},
                             kNeutralA, kNeutralB};
  return RstGenerateConstantColorRaster::create(
      lab_header(static_cast<uint32_t>(band.x1 - band.x0 + 1),
                 static_cast<uint32_t>(band.y1 - band.y0 + 1)),
      colour);
}

RstRead* RstReadTIFFMRCChild::create(InputStorage* view, RstReadTIFFHeader* layer, uint32_t width,
                                     int64_t top, int64_t height, double x_ratio, double y_ratio,
                                     RstDivide* mask, int64_t mask_top) {
  if (!view || view->fail() || !layer || width == 0 || height <= 0 || height > INT32_MAX ||
      !(layer->is_background_layer() || layer->is_foreground_layer())) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kChildText);
    return nullptr;
  }
  const bool background = layer->is_background_layer();
  const double x_resolution = layer->x_resolution.to_double();
  const double y_resolution = layer->y_resolution.to_double();
  if (x_resolution <= 0 || y_resolution <= 0) {
    rst_report(kDamaged, std::string(kChildText) + " - the layer has no resolution.");
    return nullptr;
  }
  uint8_t colour[3] = {background ? uint8_t{255} : uint8_t{0}, kNeutralA, kNeutralB};
  const auto& given = layer->default_image_color;
  if (!given.empty()) {
    // Three values are ITU Lab; one is the L* of a layer without colour
    // map, given neutral a and b.
    if (given.size() != layer->samples_per_pixel ||
        !(given.size() == 3 || (given.size() == 1 && layer->color_map.empty()))) {
      rst_report(RST_STATUS_BAD_LINK, kChildText);
      return nullptr;
    }
    for (size_t i = 0; i < given.size(); ++i) colour[i] = uint8_t(given[i] & 0xFF);
  }
  RstNodeHolder<RstRead> base(RstGenerateConstantColorRaster::create(
      lab_header(width, static_cast<uint32_t>(height)), colour));
  if (!base) return nullptr;
  if (layer->strip_byte_counts.empty() || layer->strip_byte_counts[0] == 0) {
    return base.release();
  }
  const int64_t x = round_half_away(layer->x_position.to_double() * x_ratio);
  const int64_t y = round_half_away(layer->y_position.to_double() * y_ratio);
  const int64_t w = floor_half_up(double(layer->image_width) * x_ratio / x_resolution);
  const int64_t h = floor_half_up(double(layer->image_length) * y_ratio / y_resolution);
  // Every band reads the layer's lines whole, and the rows above the band:
  // a layer much wider than the page, or of a resolution far above the
  // mask's, would make each band read far more than the page holds.
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX || w > 2 * int64_t{width} + 64 ||
      uint64_t(w) * 3 > RstHeader::kMaxLineBytes || x_resolution > kMostReduction * x_ratio ||
      y_resolution > kMostReduction * y_ratio) {
    rst_report(kDamaged, std::string(kChildText) + " - the layer does not fit the page.");
    return nullptr;
  }
  // Pixels outside the rows wanted are cut by the paste; a layer that lies
  // wholly outside them leaves the base.
  if (y + h <= top || x + w <= 0 || x >= int64_t{width} || y >= top + height) {
    return base.release();
  }
  RstNodeHolder<RstRead> pixels(RstReadTIFF::create(view, layer, false));
  if (!pixels || !to_lab(pixels)) return nullptr;
  if (mask && (w > layer->image_width || h > layer->image_length)) {
    const MaskScaled cut = scale_against_mask(pixels, mask, mask_top, background, width, x, y, w, h,
                                              top, top + height - 1);
    if (cut.applies) {
      if (!cut.made) return nullptr;
      RstNodeHolder<RstRead> piece(cut.made);
      if (!paste(base, piece, cut.at_x, std::max(y, top) - top)) return nullptr;
      return base.release();
    }
  }
  if (w != layer->image_width || h != layer->image_length) {
    RstRead* scaled = background ? RstScalePP::create(pixels.get(), int(w), uint32_t(h))
                                 : RstScaleNN::create(pixels.get(), int(w), uint32_t(h));
    if (!chain(pixels, scaled)) return nullptr;
  }
  if (x > INT32_MAX || x < INT32_MIN || y - top > INT32_MAX || y - top < INT32_MIN) {
    return base.release();
  }
  if (!paste(base, pixels, x, y - top)) return nullptr;
  return base.release();
}
