/*
 * Turns one page of a TIFF file into a chain of readers. The probe parses the page's header and
 * check_header accepts or rejects it by its status and the reader switches; create then builds the
 * strip reader from that header and wraps it in further stages, each taking over the chain below
 * it. The factory comes in through the table row kFormat, which also recodes pages that have a
 * Decode field. The mixed raster content maker is state shared by all calls and must be registered
 * before such pages are created.
 */
#include "raster/readers/RstReadTIFF.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "raster/codec/RstDecodeRLE.h"
#include "raster/color/RstColorRange.h"
#include "raster/color/RstConvertBits1To8.h"
#include "raster/color/RstConvertColorRange.h"
#include "raster/color/RstSelectChannel.h"
#include "raster/color/RstTransformColorLUT.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/RstReadTIFFOneIFD.h"

namespace {
constexpr const char* kCreateText = "RstReadTIFF::create()";
constexpr const char* kProbeText = "RstReadTIFF::private_header()";

// Reader switches of the status centre read by the TIFF reader.
constexpr size_t kSwitchTIFF = 0;
constexpr size_t kSwitchJBIGT43 = 1;
constexpr size_t kSwitchJBIGT85 = 2;
constexpr size_t kSwitchMRCLayers = 3;

// Without a status centre every switch counts as on.
bool switch_on(size_t index) {
  RstStatusCenter* centre = RstStatusCenter::instance();
  return !centre || centre->reader_switch(index);
}

bool usable(InputStorage* storage) { return storage && !storage->fail(); }

// Replaces the chain in `node` by `next` when the stage could be made; a
// stage that could not be made leaves the chain as it was.
void add_stage(RstNodeHolder<RstRead>& node, RstRead* next) {
  // The new stage already owns the old chain, so the holder must let go of it before taking the
  // stage; a plain reset would destroy the reader the stage reads from. A create that hands back
  // its own input has added nothing to take over.
  if (!next || next == node.get()) return;
  node.release();
  node.reset(next);
}

RstPrivateHeader* probe(InputStorage* storage, unsigned page) {
  return RstReadTIFF::private_header(storage, page, 3);
}

// A page whose Decode field gives colour ranges of its own is recoded onto
// the default ITU Lab range; when that conversion cannot be built (it has
// reported), the page is read as it is.
RstRead* create_from_probe(InputStorage* storage, RstPrivateHeader* header) {
  // The cast relies on the header having come from probe above, which makes no other type.
  auto* tiff = static_cast<RstReadTIFFHeader*>(header);
  RstNodeHolder<RstRead> reader(RstReadTIFF::create(storage, tiff, false));
  if (!reader || tiff->decode.empty()) return reader.release();
  RstColorRange range;
  tiff->color_range(range);
  RstRead* converted = RstConvertColorRange::create(reader.get(), range.matrix(),
                                                    rst_default_color_range().matrix(), nullptr);
  // The conversion now owns the reader. If it was not made, the holder still has the reader and
  // gives it out unconverted.
  if (converted) reader.release();
  return converted ? converted : reader.release();
}

// The CIE L*a*b* re-bias: L* unchanged, the signed a* and b* offset by half
// the code range, for `channels` channels of `bits` (8 or 16) bits: 256
// entries per channel, or 65536 16-bit entries per channel.
RstRead* add_cie_lab_shift(RstRead* node, uint32_t bits, uint32_t channels) {
  const uint32_t entries = bits == 16 ? 65536u : 256u;
  if (bits == 16) {
    std::vector<uint16_t> table(std::size_t{entries} * channels);
    for (uint32_t c = 0; c < channels; ++c) {
      // The cast wraps modulo 65536, which moves the signed codes into unsigned order: 0x8000
      // (-32768) becomes 0, 0 becomes 32768 and 0x7FFF becomes 65535.
      for (uint32_t i = 0; i < entries; ++i)
        table[c * entries + i] = static_cast<uint16_t>(c == 0 ? i : i + 32768);
    }
    return RstTransformColorLUT::create(node, table.data(), nullptr);
  }
  std::vector<uint8_t> table(std::size_t{entries} * channels);
  for (uint32_t c = 0; c < channels; ++c) {
    // The same wrap in 8 bits: 0x80 (-128) becomes 0, 0 becomes 128 and 0x7F becomes 255.
    for (uint32_t i = 0; i < entries; ++i)
      table[c * entries + i] = static_cast<uint8_t>(c == 0 ? i : i + 128);
  }
  return RstTransformColorLUT::create(node, table.data(), nullptr);
}

// Atomic, so that a registration on one thread may meet a create on another.
std::atomic<RstReadTIFF::MRCReaderMaker> g_mrc_reader{nullptr};

constexpr RstReadRasterFormat kFormat{RstReadRaster::kTIFF, probe, create_from_probe};
}  // namespace

const RstReadRasterFormat* RstReadTIFF::raster_format() { return &kFormat; }

void RstReadTIFF::register_mrc_reader(MRCReaderMaker maker) { g_mrc_reader.store(maker); }

bool RstReadTIFF::check_header(RstReadTIFFHeader* header, const std::string& source) {
  if (!header || !switch_on(kSwitchTIFF)) return false;
  // The layer test comes first, so a JBIG-coded MRC layer depends on the layer switch alone and
  // not on the JBIG ones.
  if (header->is_mrc_layer()) {
    if (!switch_on(kSwitchMRCLayers)) return false;
  } else if (header->compression().is_jbig_t43()) {
    if (!switch_on(kSwitchJBIGT43)) return false;
  } else if (header->compression().is_jbig_t85()) {
    if (!switch_on(kSwitchJBIGT85)) return false;
  }
  const int status = header->status;
  if (status == 1) return true;
  if (status > 1) {
    rst_report(status, source);
    return true;
  }
  // These two stay silent here; create(storage, page) then reports BAD_DATA under its own name, so
  // a file that is no TIFF gives one report there and not two.
  if (status != RST_STATUS_BAD_DATA && status != -206) rst_report(status, source);
  return false;
}

RstReadTIFFHeader* RstReadTIFF::private_header(InputStorage* storage, unsigned page,
                                               int8_t check_level) {
  if (!usable(storage)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kProbeText);
    return nullptr;
  }
  RstPrivateHeaderHolder<RstReadTIFFHeader> header(
      page == 0 ? new (std::nothrow) RstReadTIFFHeader(*storage, check_level)
                : new (std::nothrow) RstReadTIFFHeader(*storage, page, true, check_level));
  if (!header) {
    rst_report(RST_STATUS_NO_MEMORY, kProbeText);
    return nullptr;
  }
  return check_header(header.get(), kProbeText) ? header.release() : nullptr;
}

RstReadTIFFHeader* RstReadTIFF::private_header(InputStorage* storage, int8_t check_level) {
  return private_header(storage, 0, check_level);
}

RstRead* RstReadTIFF::create(InputStorage* storage, unsigned page) {
  if (!switch_on(kSwitchTIFF)) return nullptr;
  if (!usable(storage) || page == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  RstPrivateHeaderHolder<RstReadTIFFHeader> header(private_header(storage, page, 3));
  if (!header) {
    rst_report(RST_STATUS_BAD_DATA, kCreateText);
    return nullptr;
  }
  return create(storage, header.get(), false);
}

RstRead* RstReadTIFF::create(InputStorage* storage, RstReadTIFFHeader* header,
                             bool keep_run_length) {
  if (!switch_on(kSwitchTIFF)) return nullptr;
  if (!usable(storage)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (!header) {
    RstPrivateHeaderHolder<RstReadTIFFHeader> first(private_header(storage, 3));
    if (!first) {
      rst_report(RST_STATUS_BAD_DATA, kCreateText);
      return nullptr;
    }
    return create(storage, first.get(), false);
  }
  // Decided before a strip reader is made, because the maker builds the whole chain for such a
  // page itself.
  if (header->is_mrc_mask_layer()) {
    if (MRCReaderMaker maker = g_mrc_reader.load()) return maker(storage, header, false);
    rst_report(RST_STATUS_NOT_SUPPORTED,
               std::string(kCreateText) + " - mixed raster content pages are not supported.");
    return nullptr;
  }
  RstNodeHolder<RstRead> node(RstReadTIFFOneIFD::create(storage, header));
  if (!node) return nullptr;
  // Taken from the strip reader before any stage is added, so the tests on h below describe the
  // samples as stored, even after the chain has been widened to 8 bits.
  const RstHeader h(*node.get());
  if (h.encode_type == RstEncodeType::kRunLength && !keep_run_length) {
    add_stage(node, RstDecodeRLE::create(node.get()));
  }
  if (h.bits_per_sample == 1 && (h.samples_per_pixel == 3 || h.samples_per_pixel == 4)) {
    add_stage(node, RstConvertBits1To8::create(node.get(), 0, 255));
  }
  // A colour-mapped pixel is one index, whatever the channels of its colour type. With neither map
  // nor colour type the count is 0 and nothing is dropped. An RGB page with alpha has 3 channels
  // against 4 samples, so samples 0 to 2 are kept.
  const uint32_t channels = h.colormap ? 1 : (h.color_type ? h.color_type->channels() : 0);
  if (channels != 0 && channels < h.samples_per_pixel) {
    add_stage(node, RstSelectChannel::create(node.get(), 0, channels, h.color_type));
  }
  if (header->photometric_interpretation == kPhotometricCIELab) {
    // Read again from the end of the chain: the selection above may have removed an alpha sample,
    // and the table needs one block for each channel that is left. A single sample is L* alone and
    // needs no shift.
    const RstHeader lab(*node.get());
    if (lab.samples_per_pixel > 1) {
      add_stage(node, add_cie_lab_shift(node.get(), lab.bits_per_sample, lab.samples_per_pixel));
    }
  }
  return node.release();
}

RstRead* RstReadTIFF::create(InputStorage* storage, RstReadTIFFHeader* header) {
  if (!header) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  RstNodeHolder<RstRead> node(RstReadTIFFOneIFD::create(storage, header));
  if (!node) return nullptr;
  // Expanding run-length lines is the one adaptation made here; 1-bit colour, extra samples and
  // CIE Lab codes pass through as stored.
  if (RstHeader(*node.get()).encode_type == RstEncodeType::kRunLength) {
    add_stage(node, RstDecodeRLE::create(node.get()));
  }
  return node.release();
}
