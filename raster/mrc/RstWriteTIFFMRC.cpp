/*
 * Splits an 8-bit, three-sample raw page into a mask and one or two colour layers and writes them
 * as TIFF, the mask's IFD pointing to the layers' through SubIFDs. Creation converts the page to
 * ITU Lab, makes the layers, cuts each colour layer into stripes that follow the mask's strips,
 * and pairs each stripe with its own option as a child. The mask's writer then drives the
 * children: strip_coming starts the next child of each layer and strip_recorded runs those to
 * their end. The first child of a layer must start exactly at the offset that SubIFDs already
 * holds, so the background is handled before the foreground throughout.
 */
#include "raster/mrc/RstWriteTIFFMRC.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <string>
#include <utility>

#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScaleFactories.h"
#include "raster/mrc/RstMakeMRCLayers.h"
#include "raster/segment/RstNodeList.h"
#include "raster/segment/RstStripe.h"
#include "raster/tiff/RstEncodeAndWriteTIFF.h"
#include "raster/tiff/RstRational.h"
#include "raster/tiff/RstWriteTIFFBuild.h"
#include "raster/tiff/RstWriteTIFFRaw.h"

namespace {

constexpr const char* kCreateText = "RstWriteTIFFMRC::create()";
constexpr const char* kEncodeCreateText = "RstEncodeAndWriteTIFFMRC::create()";
constexpr const char* kLayersText = "RstEncodeAndWriteTIFFMRC::create_option_and_layers()";
constexpr const char* kChildrenText = "RstWriteTIFFMRC::create_children_vector()";
constexpr const char* kInitializeText = "RstWriteTIFFMRC::initialize()";

// The stripes' tee: every line read so far, so that each stripe is read from
// the layer once, in order.
constexpr int kStripeTeeType = 3;
constexpr int kStripeTeeCount = 8;

// The layer modes.
constexpr int kThreeLayers = 0;
constexpr int kMaskAndForeground = 1;
// The highest mode that create() accepts; its range check relies on the modes running without a
// gap from kThreeLayers to this one.
constexpr int kMaskAndBackground = 2;

// p / q exactly, reduced, when both fit 32 bits; else the nearest the
// rational conversion gives. A position or resolution stored exactly lets a
// reader get whole rows back (1000 rows at 300 dpi is 10/3 inch, which no
// power-of-two denominator holds).
RstRational ratio(uint64_t p, uint64_t q) {
  // A zero divisor gives 0/1, as when a position is asked for at a resolution whose numerator is
  // 0.
  if (q == 0) return RstRational{0, 1};
  const uint64_t g = std::gcd(p, q);
  p /= g;
  q /= g;
  // The limits are tested after the reduction, so a large product can still be exact: 6000000000 /
  // 2000000000 becomes 3/1, although neither number fits 32 bits.
  if (p <= UINT32_MAX && q <= UINT32_MAX) {
    return RstRational{static_cast<uint32_t>(p), static_cast<uint32_t>(q)};
  }
  RstRational r;
  rst_rational_from_double(r, static_cast<double>(p) / static_cast<double>(q));
  return r;
}

// The mask Compressions: none, CCITT T.4, CCITT T.6, JBIG T.85.
bool mask_compression(uint32_t c) {
  return c == RstTIFF6Types::kCompressionNone || c == RstTIFF6Types::kCompressionCCITTT4 ||
         c == RstTIFF6Types::kCompressionCCITTT6 || c == RstTIFF6Types::kCompressionJBIGT85;
}

// ImageLayer with exactly its two values; -1 `text` when it cannot be sized.
bool two_values(std::vector<uint32_t>& v, const char* text) {
  // Two entries already there are kept as they are. create_option_and_layers() sets only the
  // second one, so a first entry that came with the option survives it.
  if (v.size() == 2) return true;
  return rst_make_list(v, 2, text);
}

// The status of the last report, for a create that failed after reporting.
int last_code() {
  // Needed where a callee returns only a bool, as next_children() does; without a status center
  // the code falls back to a general one.
  const RstStatusCenter* center = RstStatusCenter::instance();
  return center != nullptr ? center->last_code() : RST_STATUS_NOT_POSSIBLE;
}

// The maker that RstWriteTIFF::create hands mixed raster content pages to.
template <class Target>
RstWrite* write_page(RstRead* link, Target* target, const RstWriteTIFFOption* option) {
  // The cast of a null option is null too, so that case falls through to the next test. An MRC
  // option goes on unchanged, with its layer mode and reductions.
  if (const auto* mrc = dynamic_cast<const RstWriteTIFFMRCOption*>(option)) {
    return RstWriteTIFFMRC::create(link, target, mrc);
  }
  if (option == nullptr) {
    return RstWriteTIFFMRC::create(link, target,
                                   static_cast<const RstWriteTIFFMRCOption*>(nullptr));
  }
  // A plain option that marks an MRC mask: its fields with the MRC settings
  // at their defaults.
  const RstWriteTIFFMRCOption defaults(static_cast<const RstWriteTIFFHeader&>(*option));
  // The option lives on this stack frame, which is enough: RstEncodeAndWriteTIFFMRC::create()
  // copies it before changing anything.
  return RstWriteTIFFMRC::create(link, target, &defaults);
}

RstWrite* write_page_to_storage(RstRead* link, OutputStorage* storage,
                                const RstWriteTIFFOption* option) {
  return write_page(link, storage, option);
}

RstWrite* write_page_to_manager(RstRead* link, RstWriteTIFFMultiPageManager* manager,
                                const RstWriteTIFFOption* option) {
  return write_page(link, manager, option);
}

// Static storage keeps the address that page_writer_maker() hands out valid for the whole run of
// the program.
constexpr RstWriteTIFF::PageWriterMaker kPageWriterMaker{&write_page_to_storage,
                                                         &write_page_to_manager};

// RstWriteTIFFMRC::create of both forms.
RstWrite* create_page(RstRead* page, const RstWriteTIFF::Target& target,
                      const RstWriteTIFFMRCOption* option) {
  RstCreateGuard guard(page);
  // Tiles are refused because every layer child belongs to one strip of the mask.
  if (!target.valid(page) || (option != nullptr && option->is_tiled())) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  const RstHeader h(*page);
  // A page without rows or columns has nothing to segment.
  if (h.bits_per_sample != 8 || h.samples_per_pixel != 3 || h.encode_type != RstEncodeType::kRaw ||
      h.width == 0 || h.height == 0) {
    rst_report(RST_STATUS_BAD_LINK, std::string(kCreateText) + ".");
    return nullptr;
  }
  RstRead* lab = RstTransformColorTo::create(page, RstColorType::itu_lab());
  if (lab == nullptr) return nullptr;  // reported
  // A conversion made here is ended again when the writer cannot be made; the
  // guard keeps the page the caller's.
  RstNodeHolder<RstRead> converted(lab != page ? lab : nullptr);
  RstWrite* node = target.manager != nullptr
                       ? RstEncodeAndWriteTIFFMRC::create(lab, target.manager, option)
                       : RstEncodeAndWriteTIFFMRC::create(lab, target.storage, option);
  // On this return the conversion is ended before the guard acts, since locals are destroyed in
  // reverse order. On success the new writer holds the conversion, so it has to be released here
  // or it would be ended twice.
  if (node == nullptr) return nullptr;
  converted.release();
  guard.commit();
  return node;
}

}  // namespace

// ------------------------------------------------------------ layer part

RstWriteTIFFMRC::RstWriteTIFFMRC(Children background, Children foreground,
                                 RstWriteTIFFMultiPageManager* parent_manager)
    : foreground_children_(std::move(foreground)),
      background_children_(std::move(background)),
      parent_manager_(parent_manager) {}

// The writers go first because they were made on the managers reset below. The child lists are
// members and outlive this body, so links that were not handed over are still valid while the
// managers go.
RstWriteTIFFMRC::~RstWriteTIFFMRC() {
  RstEnd()(std::exchange(background_writer_, nullptr));
  RstEnd()(std::exchange(foreground_writer_, nullptr));
  // Each manager takes back a link to a stripe that was not completed.
  background_manager_.reset();
  foreground_manager_.reset();
  // The stripes never handed to a writer end with the lists.
}

const RstWriteTIFF::PageWriterMaker& RstWriteTIFFMRC::page_writer_maker() {
  return kPageWriterMaker;
}

RstWrite* RstWriteTIFFMRC::create(RstRead* page, OutputStorage* storage,
                                  const RstWriteTIFFMRCOption* option) {
  return create_page(page, RstWriteTIFF::Target{storage, nullptr}, option);
}

RstWrite* RstWriteTIFFMRC::create(RstRead* page, RstWriteTIFFMultiPageManager* manager,
                                  const RstWriteTIFFMRCOption* option) {
  return create_page(page, RstWriteTIFF::Target{nullptr, manager}, option);
}

// Picks the scaler by layer: RstScalePP for the background, RstScaleNN for any other layer value.
// It is used only when the reduction is not 1.
bool RstWriteTIFFMRC::create_children_vector(std::vector<RstRead*> stripes, uint32_t reduction,
                                             const RstWriteTIFFMRCOption& option,
                                             const RstCodingOption* coding, uint32_t layer,
                                             Children& children) {
  return create_children_vector(
      std::move(stripes), reduction, option, coding, layer,
      layer == RstTIFFFXTypes::kLayerBackground ? &RstScalePP::create : &RstScaleNN::create,
      children);
}

// Takes over the stripes and builds one child for each, in order. The result is gathered in a
// local list and moved to `children` only when every stripe has succeeded, so a failure leaves the
// caller's list as it was.
bool RstWriteTIFFMRC::create_children_vector(std::vector<RstRead*> stripes, uint32_t reduction,
                                             const RstWriteTIFFMRCOption& option,
                                             const RstCodingOption* coding, uint32_t layer,
                                             Scaler scaler, Children& children) {
  RstNodeList links(std::move(stripes));
  // An empty list is refused because the caller reads children[0] after success; a zero reduction
  // has no scale.
  if (reduction == 0 || links.size() == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kChildrenText);
    return false;
  }
  RstWriteTIFFMRCChildOption preset(200, 200, coding);
  if (!two_values(preset.image_layer, kChildrenText)) return false;
  // A reduced layer covers the same area with fewer pixels, so its resolution falls by the same
  // factor: 300/1 with reduction 3 gives 100/1, and 200/1 gives 200/3. The divisor is widened to
  // 64 bits before the product, which could overflow 32.
  preset.x_resolution =
      ratio(option.x_resolution.numerator, uint64_t{option.x_resolution.denominator} * reduction);
  preset.y_resolution =
      ratio(option.y_resolution.numerator, uint64_t{option.y_resolution.denominator} * reduction);
  // The positions are in the page's unit.
  preset.resolution_unit = option.resolution_unit;
  preset.x_position = RstRational{0, 1};
  preset.y_position = RstRational{0, 1};
  preset.image_layer[0] = layer;
  // The rows every strip but the last has, when the strips are not listed.
  const uint64_t rows_per_strip = RstWriteTIFFMRCOption(option).rows_per_strip();
  const double scale = 1.0 / reduction;

  Children made;
  if (!rst_make_list(made, links.size(), kChildrenText)) return false;
  for (size_t i = 0; i < links.size(); ++i) {
    const RstHeader hs(*links[i]);
    if (reduction != 1) {
      // Rounds to nearest but never below 1: with reduction 3, 1700 columns become 567, and a
      // stripe of a single row, which would round to 0, keeps one row.
      const int width = std::max(1, static_cast<int>(hs.width * scale + 0.5));
      const uint32_t height = std::max(1u, static_cast<uint32_t>(hs.height * scale + 0.5));
      RstRead* scaled = scaler(links[i], width, height);
      if (scaled == nullptr) return false;  // reported
      // The stripe leaves the list only once the scaler has succeeded and its node stands on it;
      // the scaled node then takes the same slot, keeping the stripe order.
      links.take(i);
      links.put(i, scaled);
      // Scales the height back to see whether rows were lost. With reduction 3, 99 rows become 33
      // and return as 99, but 100 rows also become 33 and return as 99, which is reported. The
      // child is made all the same.
      if (static_cast<uint32_t>(height / scale + 0.5) != hs.height) {
        rst_report(202,
                   "create_children_vector() in writetiffmrc - child's height will not be the "
                   "same as original.");
      }
    }
    // The first row of this stripe, counted in rows of the unreduced page. Listed counts of 100,
    // 50 and 100 put the third stripe at row 150.
    uint64_t top = 0;
    if (!option.strip_row_counts.empty()) {
      for (size_t k = 0; k < i && k < option.strip_row_counts.size(); ++k) {
        top += option.strip_row_counts[k];
      }
    } else {
      top = i * rows_per_strip;
    }
    // Uses the page's resolution, not the reduced one in preset, because top counts page rows. Row
    // 256 at 300/1 is 256/300, stored as 64/75 of the unit.
    preset.y_position = ratio(top * option.y_resolution.denominator, option.y_resolution.numerator);
    // Stripes are numbered from 1 within their layer.
    preset.image_layer[1] = static_cast<uint32_t>(i + 1);
    made[i].option.reset(new (std::nothrow) RstWriteTIFFMRCChildOption(preset));
    if (!made[i].option) {
      rst_report(RST_STATUS_NO_MEMORY, kChildrenText);
      return false;
    }
  }
  // Links move over in a loop of their own, after the last step that can fail, so until then a
  // single list holds them all.
  for (size_t i = 0; i < links.size(); ++i) made[i].link.reset(links.take(i));
  children = std::move(made);
  return true;
}

bool RstWriteTIFFMRC::initialize(OutputStorage* storage, int byte_order) {
  // With a parent manager, its storage and byte order replace the arguments, so the children go to
  // the same file as the mask and in the same byte order.
  if (parent_manager_ != nullptr) {
    storage = parent_manager_->storage();
    byte_order = parent_manager_->byte_order();
  }
  // A layer that the mode leaves out still gets a manager, for zero pages; start() returns before
  // it would use it.
  background_manager_.reset(new (std::nothrow) RstWriteTIFFChildMultiPageManager(
      storage, static_cast<int>(background_children_.size()), byte_order));
  foreground_manager_.reset(new (std::nothrow) RstWriteTIFFChildMultiPageManager(
      storage, static_cast<int>(foreground_children_.size()), byte_order));
  if (!background_manager_ || !foreground_manager_) {
    rst_report(RST_STATUS_NO_MEMORY, kInitializeText);
    return false;
  }
  return true;
}

// Starts the writer of a layer's next child. An absent or used-up layer is a success that leaves
// `writer` alone. The index advances before anything can fail, so a child that fails is not tried
// again.
bool RstWriteTIFFMRC::start(Children& children, uint32_t& index,
                            RstWriteTIFFMultiPageManager* manager, RstWrite*& writer,
                            OutputStorage& storage, const std::vector<uint32_t>& sub_ifds,
                            size_t slot) {
  if (index >= children.size()) return true;
  Child& child = children[index++];
  // The page's IFD has told readers where the layer's first IFD is.
  if (index == 1 && (slot >= sub_ifds.size() || storage.tell() != sub_ifds[slot])) {
    rst_report(RST_STATUS_IO_ERROR,
               "RstWriteTIFFMRC::next_children() - a layer's first IFD is not where SubIFDs "
               "points.");
    return false;
  }
  RstWrite* made = RstWriteTIFF::create(child.link.get(), manager, child.option.get());
  if (made == nullptr) return false;  // reported; the stripe is still ours
  child.link.release();
  writer = made;
  return true;
}

bool RstWriteTIFFMRC::next_children(OutputStorage& storage, const std::vector<uint32_t>& sub_ifds) {
  if (!start(background_children_, background_index_, background_manager_.get(), background_writer_,
             storage, sub_ifds, 0)) {
    return false;
  }
  // SubIFDs has no background entry when that layer is absent: the foreground is then entry 0, and
  // entry 1 when there are three layers.
  const size_t foreground_slot = background_children_.empty() ? 0 : 1;
  return start(foreground_children_, foreground_index_, foreground_manager_.get(),
               foreground_writer_, storage, sub_ifds, foreground_slot);
}

// Runs a started writer to its end and returns its status. The member is emptied first, so the
// destructor cannot end the same writer again. No writer counts as success, 1, because callers
// take only values above 0 as good.
int RstWriteTIFFMRC::finish(RstWrite*& writer) {
  std::unique_ptr<RstWrite, RstEnd> running(std::exchange(writer, nullptr));
  if (!running) return 1;
  while (running->write() != 0) {
  }
  return running->status();
}

// Both writers are run to their end even if the background fails; the background's failure is then
// the one returned.
int RstWriteTIFFMRC::finish_children() {
  const int background = finish(background_writer_);
  const int foreground = finish(foreground_writer_);
  return background <= 0 ? background : foreground;
}

// ------------------------------------------------------------ page writer

RstEncodeAndWriteTIFFMRC* RstEncodeAndWriteTIFFMRC::create(RstRead* page, OutputStorage* storage,
                                                           const RstWriteTIFFMRCOption* option) {
  return create(page, RstWriteTIFF::Target{storage, nullptr}, option);
}

RstEncodeAndWriteTIFFMRC* RstEncodeAndWriteTIFFMRC::create(RstRead* page,
                                                           RstWriteTIFFMultiPageManager* manager,
                                                           const RstWriteTIFFMRCOption* option) {
  return create(page, RstWriteTIFF::Target{nullptr, manager}, option);
}

RstEncodeAndWriteTIFFMRC* RstEncodeAndWriteTIFFMRC::create(RstRead* page,
                                                           const RstWriteTIFF::Target& target,
                                                           const RstWriteTIFFMRCOption* option) {
  RstCreateGuard guard(page);
  if (!target.valid(page)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kEncodeCreateText);
    return nullptr;
  }
  // A working copy, since making the layers changes the image length, the layer numbers and the
  // list of children. Without an option the page gets a mask and a foreground.
  RstWriteTIFFMRCOption work =
      option != nullptr
          ? *option
          : RstWriteTIFFMRCOption(kMaskAndForeground, 200, 200, 0, nullptr, nullptr, nullptr, 1, 1);
  if (!(work.x_resolution == work.y_resolution)) {
    rst_report(RST_STATUS_BAD_ARGUMENT,
               std::string(kEncodeCreateText) + " - X resolution != Y resolution.");
    return nullptr;
  }
  // Another mode makes no layers, so no mask to write.
  if (work.layer_mode < kThreeLayers || work.layer_mode > kMaskAndBackground) {
    rst_report(RST_STATUS_BAD_ARGUMENT, std::string(kEncodeCreateText) + " - invalid layer mode.");
    return nullptr;
  }
  // Refused before anything is written: no strip of such a mask could be.
  if (!mask_compression(work.compression().value())) {
    rst_report(0, "RstEncodeAndWriteTIFFMRC::create_encoder() - invalid compression is specified");
    return nullptr;
  }
  std::unique_ptr<RstRead, RstEnd> mask;
  Children foreground, background;
  if (!create_option_and_layers(page, target.manager, work, mask, foreground, background)) {
    return nullptr;
  }
  RstNodeHolder<RstRead> made(mask.release());
  RstWriteTIFFOption prepared(200, 200, 0);
  // The header is the mask's, not the page's: the main IFD describes the mask, while the colour is
  // in the children.
  if (!RstWriteTIFF::prepare_page_option(&work, RstHeader(*made.get()), prepared)) return nullptr;
  // The layer IFDs the mask's SubIFDs point to.
  prepared.children = work.children;
  // The background goes first here, but create_option_and_layers() above takes the foreground
  // first. Both have the same type, so swapping them would compile without complaint.
  return RstWriteTIFF::build<RstEncodeAndWriteTIFFMRC>(guard, made.get(), target, prepared, false,
                                                       &made, std::move(background),
                                                       std::move(foreground));
}

// Makes the mask and the children of each colour layer, and completes the option for the mask's
// IFD. The three results are assigned only at the end; before that, a failure leaves them empty
// while the option may already be changed.
bool RstEncodeAndWriteTIFFMRC::create_option_and_layers(
    RstRead* page, RstWriteTIFFMultiPageManager* manager, RstWriteTIFFMRCOption& option,
    std::unique_ptr<RstRead, RstEnd>& mask, Children& foreground, Children& background) {
  const RstHeader h(*page);
  if (!two_values(option.image_layer, kLayersText)) return false;
  // Numbers the page from 1 in its document: with two pages counted by the manager this one is 3,
  // and without a manager it is 1.
  option.image_layer[1] = manager != nullptr ? manager->page_count() + 1 : 1;
  option.image_length = h.height;
  option.validate_strip_attrs();

  // The rows of the mask's strips, which the layers' stripes follow.
  std::vector<uint32_t> rows;
  if (!option.strip_row_counts.empty()) {
    if (!rst_make_list(rows, option.strip_row_counts.size(), kLayersText)) return false;
    std::copy(option.strip_row_counts.begin(), option.strip_row_counts.end(), rows.begin());
  } else {
    const uint32_t n = option.strips_count(h.width, h.height);
    const uint32_t r = option.rows_per_strip();
    // Zero strips must stop here, as n - 1 would wrap around below.
    if (n == 0 || !rst_make_list(rows, n, kLayersText)) return false;
    std::fill(rows.begin(), rows.end(), r);
    // The last strip takes what is left: 1000 rows in 8 strips of 128 leave 1000 - 7 * 128 = 104.
    rows[n - 1] = h.height - (n - 1) * r;
  }

  std::vector<RstRead*> made;
  switch (option.layer_mode) {
    case kThreeLayers:
      made = RstMakeMRC3Layers::create_white_bg(page, option.rows_per_strip());
      break;
    case kMaskAndForeground:
      made = RstMakeMRC2LayersFore::create(page);
      break;
    case kMaskAndBackground:
      made = RstMakeMRC2LayersBack::create(page);
      break;
    default:
      break;
  }
  if (made.empty()) return false;  // reported
  RstNodeList layers(std::move(made));
  const bool with_background = option.layer_mode != kMaskAndForeground;
  const bool with_foreground = option.layer_mode != kMaskAndBackground;
  // The layers come as mask, background, foreground, without the one the mode leaves out. The
  // count must match because they are reached by position below: three for kThreeLayers, two for
  // the other modes.
  if (layers.size() != 1u + with_background + with_foreground) {
    rst_report(RST_STATUS_NOT_POSSIBLE, kLayersText);
    return false;
  }

  // Each colour layer in stripes, one per mask strip, then its children; the
  // mask's SubIFDs list the first background stripe before the first
  // foreground one.
  size_t next = 1;
  Children back, fore;
  // Handles the layer at `next` and steps on, so the calls must follow the order of the layers.
  // The list keeps the layer until its stripes exist.
  auto cut = [&](Children& children, uint32_t reduction, const RstCodingOption* coding,
                 uint32_t layer) {
    std::vector<RstRead*> stripes =
        RstStripe::create(layers[next], rows, kStripeTeeType, kStripeTeeCount);
    if (stripes.empty()) return false;  // reported
    layers.take(next++);
    if (!create_children_vector(std::move(stripes), reduction, option, coding, layer, children)) {
      return false;
    }
    // Only the first child of the layer is entered in the mask's option. start() later compares
    // the storage position with the resulting offset, so this child's header and option must not
    // change from here on.
    return option.add_child(RstHeader(*children[0].link), *children[0].option);
  };
  if (with_background &&
      !cut(back, option.background_reduction, option.background_coding_option.get(),
           RstTIFFFXTypes::kLayerBackground)) {
    return false;
  }
  if (with_foreground &&
      !cut(fore, option.foreground_reduction, option.foreground_coding_option.get(),
           RstTIFFFXTypes::kLayerForeground)) {
    return false;
  }
  mask.reset(layers.take(0));
  background = std::move(back);
  foreground = std::move(fore);
  return true;
}

void RstEncodeAndWriteTIFFMRC::header(RstHeader& header) { header_.rst_header(header); }

// The base comes first, then the layers' managers, which next_children() needs before the first
// child can start.
bool RstEncodeAndWriteTIFFMRC::initiate() {
  if (!RstWriteTIFFBridge::initiate()) return false;
  return initialize(RstWriteTIFFBase::storage_, header_.byte_order);
}

// Serves the strips of the mask only; the stripes of the colour layers get their writers from
// RstWriteTIFF::create() in start().
RstWrite* RstEncodeAndWriteTIFFMRC::create_encoder(RstRead* strip, OutputStorage* storage) {
  const uint32_t c = header_.compression().value();
  if (c == RstTIFF6Types::kCompressionNone) {
    return RstWriteTIFFRaw::create_strip_writer(strip, storage, header_.fill_order == 2);
  }
  if (!mask_compression(c)) {
    rst_report(0, "RstEncodeAndWriteTIFFMRC::create_encoder() - invalid compression is specified");
    return nullptr;
  }
  return RstEncodeAndWriteTIFF::create_strip_encoder(header_, encoder_option_.get(), strip,
                                                     storage);
}

// Completes the children that strip_coming() started. A status of 0 or below becomes this writer's
// own failure, so a broken layer stops the page.
bool RstEncodeAndWriteTIFFMRC::strip_recorded() {
  const int status = finish_children();
  if (status > 0) return true;
  fail_reported(status);
  return false;
}

bool RstEncodeAndWriteTIFFMRC::strip_coming() {
  if (next_children(*RstWriteTIFFBase::storage_, header_.sub_ifds)) return true;
  // next_children() gives only a bool, so the code is taken from the report made where it failed.
  fail_reported(last_code());
  return false;
}
