// TIFF-FX MRC pages as independent tools read them: tiffinfo reads the page
// and every uncompressed layer IFD, tifftopnm decodes the mask to exactly the
// mask the layer maker builds, jbgtopbm85 decodes a JBIG mask strip, djpeg
// decodes the JPEG layer stripes, and the layers read back from the file and
// scaled up recompose the page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstEncodeJBIGOption.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/jpeg/RstEncodeJPEGOption.h"
#include "raster/mrc/RstMakeMRCLayers.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/mrc/testing/RstMRCWriteTesting.h"
#include "raster/readers/RstReadJPEG.h"
#include "raster/tiff/testing/TiffReadBack.h"
#include "tests/interop/ToolRun.h"

namespace {

using namespace rst_mrc_write_testing;

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

constexpr uint32_t kImageWidth = 256, kImageLength = 257, kCompression = 259, kYPosition = 287,
                   kSubIFDs = 330;

// The page in ITU L*a*b*, as the writer converts it.
Image itu_lab(const Image& rgb) {
  std::unique_ptr<RstRead, RstEnd> lab(
      RstTransformColorTo::create(page_source(rgb, RstColorType::rgb()), RstColorType::itu_lab()));
  EXPECT_NE(lab, nullptr);
  return lab ? rst_layer_testing::read_image(lab.get()) : Image{};
}

// The directories of the chain that starts at `offset` (a SubIFDs entry).
TiffReadBack chain_at(const std::vector<uint8_t>& file, uint32_t offset) {
  std::vector<uint8_t> bytes = file;
  // The image file header's first-IFD offset, in the file's byte order.
  const bool little = !bytes.empty() && bytes[0] == 'I';
  for (int i = 0; i < 4; ++i) {
    bytes[little ? 4 + i : 7 - i] = static_cast<uint8_t>(offset >> (8 * i));
  }
  TiffReadBack chain;
  EXPECT_TRUE(chain.parse(bytes));
  return chain;
}

// A rational of an IFD entry.
double rational(const TiffReadBack& f, uint32_t ifd, uint32_t tag) {
  const uint32_t count = f.u16(ifd);
  for (uint32_t e = 0; e < count; ++e) {
    const size_t at = ifd + 2 + 12 * static_cast<size_t>(e);
    if (f.u16(at) != tag) continue;
    const uint32_t value = f.u32(at + 8);
    return f.u32(value + 4) == 0 ? 0 : double(f.u32(value)) / f.u32(value + 4);
  }
  return -1;
}

// The mask a maker builds for the page, one byte (0 or 1) per pixel.
std::vector<uint8_t> maker_mask(const Image& lab, int mode, uint32_t rows_per_strip) {
  RstRead* page = page_source(lab, RstColorType::itu_lab());
  std::vector<RstRead*> layers = mode == 0
                                     ? RstMakeMRC3Layers::create_white_bg(page, rows_per_strip)
                                 : mode == 1 ? RstMakeMRC2LayersFore::create(page)
                                             : RstMakeMRC2LayersBack::create(page);
  EXPECT_FALSE(layers.empty());
  std::vector<uint8_t> bits;
  if (layers.empty()) {
    RstEnd()(page);
    return bits;
  }
  std::vector<uint8_t> line(layers[0]->line_bytes() + 8);
  while (layers[0]->read(line.data()) != 0) {
    for (uint32_t x = 0; x < lab.width; ++x) bits.push_back((line[x / 8] >> (7 - x % 8)) & 1);
  }
  for (RstRead* node : layers) RstEnd()(node);
  return bits;
}

std::vector<uint8_t> pbm_bits(const RstTestPnm& pbm) {
  std::vector<uint8_t> bits;
  for (uint32_t y = 0; y < pbm.height; ++y) {
    for (uint32_t x = 0; x < pbm.width; ++x) bits.push_back(static_cast<uint8_t>(pbm.sample(x, y)));
  }
  return bits;
}

TEST(TiffMRCWriteInteropTest, TiffinfoReadsThePageAndEveryUncompressedLayerIFD) {
  const Image rgb = rgb_page(240, 180, 5);
  struct InfoCase {
    int mode;
    int byte_order;
  };
  for (const InfoCase& c :
       {InfoCase{0, RstTIFFTypes::kLittleEndian}, InfoCase{1, RstTIFFTypes::kLittleEndian},
        InfoCase{2, RstTIFFTypes::kLittleEndian}, InfoCase{0, RstTIFFTypes::kBigEndian}}) {
    const int mode = c.mode;
    SCOPED_TRACE("mode " + std::to_string(mode) +
                 (c.byte_order == RstTIFFTypes::kBigEndian ? " MM" : " II"));
    RstWriteTIFFMRCOption option(mode, 300, 300, 60, nullptr, nullptr, nullptr, 2, 1);
    option.byte_order = c.byte_order;
    const Written w = write_page(page_source(rgb, RstColorType::rgb()), &option);
    ASSERT_EQ(w.status, 1);
    RstTestTempDir dir;
    const std::string file = dir.write_file("mrc.tif", w.file);
    const ToolRun page = run("tiffinfo -D " + file, dir.path());
    EXPECT_EQ(page.exit_code, 0) << page.err;
    EXPECT_EQ(page.err.find("rror"), std::string::npos) << page.err;
    TiffReadBack f;
    ASSERT_TRUE(f.parse(w.file));
    const std::vector<uint32_t>& sub = f.pages[0].values(kSubIFDs);
    ASSERT_EQ(sub.size(), mode == 0 ? 2u : 1u);
    for (uint32_t first : sub) {
      const TiffReadBack chain = chain_at(w.file, first);
      ASSERT_EQ(chain.pages.size(), 3u);
      for (const TiffReadBack::Directory& stripe : chain.pages) {
        const ToolRun layer =
            run("tiffinfo -D -o " + std::to_string(stripe.offset) + " " + file, dir.path());
        EXPECT_EQ(layer.exit_code, 0) << layer.err;
        EXPECT_EQ(layer.err.find("rror"), std::string::npos) << layer.err;
        EXPECT_NE(layer.out.find("Image Width: " + std::to_string(stripe.value(kImageWidth))),
                  std::string::npos)
            << layer.out;
      }
    }
  }
}

TEST(TiffMRCWriteInteropTest, TifftopnmDecodesTheMaskTheMakerBuilt) {
  const Image lab = itu_lab(rgb_page(300, 200, 8));
  const RstMMROption mmr(true, false, false);
  const RstMHOption mh(true, false, true, false, false);
  const RstMROption mr;
  struct MaskCase {
    int mode;
    const RstCodingOption* coding;
    uint32_t rows;
    uint32_t fill_order;
  };
  for (const MaskCase& c :
       {MaskCase{0, &mmr, 50, 1}, MaskCase{0, nullptr, 0, 2}, MaskCase{1, nullptr, 64, 2},
        MaskCase{1, &mmr, 0, 2}, MaskCase{2, &mh, 40, 1}, MaskCase{2, &mr, 0, 2}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " rows " + std::to_string(c.rows) + " fill " +
                 std::to_string(c.fill_order));
    RstWriteTIFFMRCOption option(c.mode, 200, 200, c.rows, c.coding, nullptr, nullptr, 1, 1);
    option.fill_order = c.fill_order;
    const Written w = write_page(page_source(lab, RstColorType::itu_lab()), &option);
    ASSERT_EQ(w.status, 1);
    RstTestTempDir dir;
    const std::string file = dir.write_file("mrc.tif", w.file);
    const ToolRun pnm = run("tifftopnm " + file + " > " + dir.path("mask.pbm"), dir.path());
    ASSERT_EQ(pnm.exit_code, 0) << pnm.err;
    std::string error;
    const auto pbm = RstTestPnm::load(dir.path("mask.pbm"), &error);
    ASSERT_TRUE(pbm) << error;
    ASSERT_EQ(pbm->format, RstTestPnm::Format::kPbm);
    ASSERT_EQ(pbm->width, lab.width);
    const std::vector<uint8_t> expected = maker_mask(lab, c.mode, c.rows);
    uint64_t set = 0;
    for (uint8_t b : expected) set += b;
    EXPECT_GT(set, 0u);
    EXPECT_EQ(pbm_bits(*pbm), expected);
  }
}

TEST(TiffMRCWriteInteropTest, AJBIGMaskStripDecodesWithJbgtopbm85) {
  const Image lab = itu_lab(rgb_page(260, 120, 9));
  const RstEncodeJBIGT85Option jbig;
  for (uint32_t fill_order : {1u, 2u}) {
    SCOPED_TRACE("fill " + std::to_string(fill_order));
    RstWriteTIFFMRCOption option(1, 200, 200, 0, &jbig, nullptr, nullptr, 1, 1);
    option.fill_order = fill_order;
    const Written w = write_page(page_source(lab, RstColorType::itu_lab()), &option);
    ASSERT_EQ(w.status, 1);
    TiffReadBack f;
    ASSERT_TRUE(f.parse(w.file));
    EXPECT_EQ(f.pages[0].value(kCompression), 9u);
    const auto strips = f.strips(0);
    ASSERT_EQ(strips.size(), 1u);
    std::vector<uint8_t> bie = strips[0];
    if (fill_order == 2) {
      for (uint8_t& b : bie) {
        uint8_t r = 0;
        for (int i = 0; i < 8; ++i) r |= ((b >> i) & 1) << (7 - i);
        b = r;
      }
    }
    RstTestTempDir dir;
    const std::string in = dir.write_file("mask.jbg", bie);
    const ToolRun dec = run("jbgtopbm85 " + in + " " + dir.path("mask.pbm"), dir.path());
    ASSERT_EQ(dec.exit_code, 0) << dec.err;
    const auto pbm = RstTestPnm::load(dir.path("mask.pbm"));
    ASSERT_TRUE(pbm);
    EXPECT_EQ(pbm_bits(*pbm), maker_mask(lab, 1, 0));
  }
}

// One layer read back: its stripes in page rows.
struct Stripe {
  uint32_t top = 0;  // first page row
  Image image;
};

std::vector<Stripe> read_layer(const std::vector<uint8_t>& file, uint32_t first, double dpi,
                               const std::filesystem::path& dir) {
  const TiffReadBack chain = chain_at(file, first);
  std::vector<Stripe> stripes;
  for (size_t i = 0; i < chain.pages.size(); ++i) {
    const TiffReadBack::Directory& d = chain.pages[i];
    Stripe s;
    s.top = static_cast<uint32_t>(std::lround(rational(chain, d.offset, kYPosition) * dpi));
    const auto data = chain.strips(i);
    EXPECT_EQ(data.size(), 1u);
    if (data.empty()) return {};
    const uint32_t w = d.value(kImageWidth), h = d.value(kImageLength);
    if (d.value(kCompression) == 1) {
      s.image = Image{w, h, 3, data[0]};
    } else {
      EXPECT_EQ(d.value(kCompression), 7u);
      // djpeg reads the stream as it stands.
      RstTestTempDir tmp;
      const std::string jpg = tmp.write_file("stripe.jpg", data[0]);
      const ToolRun dj = run("djpeg -pnm " + jpg + " > " + tmp.path("stripe.ppm"), dir);
      EXPECT_EQ(dj.exit_code, 0) << dj.err;
      const auto ppm = RstTestPnm::load(tmp.path("stripe.ppm"));
      EXPECT_TRUE(ppm && ppm->width == w && ppm->height == h);
      // The samples, in ITU L*a*b*, from the library's own JPEG reader.
      ByteArrayInputStorage in(data[0].data(), static_cast<int64_t>(data[0].size()));
      std::unique_ptr<RstRead, RstEnd> reader(RstReadJPEG::create(&in, nullptr, nullptr));
      EXPECT_NE(reader, nullptr);
      if (!reader) return {};
      EXPECT_EQ(RstHeader(*reader).color_type, RstColorType::itu_lab());
      s.image = rst_layer_testing::read_image(reader.get());
    }
    EXPECT_EQ(s.image.width, w);
    EXPECT_EQ(s.image.height, h);
    stripes.push_back(std::move(s));
  }
  return stripes;
}

// The layer's pixel for page pixel (x, y), the layer scaled up by repetition;
// `fallback` when the layer is absent.
const uint8_t* layer_pixel(const std::vector<Stripe>& layer, uint32_t x, uint32_t y,
                           uint32_t reduction, const uint8_t* fallback) {
  if (layer.empty()) return fallback;
  const Stripe* s = &layer[0];
  for (const Stripe& t : layer) {
    if (t.top <= y) s = &t;
  }
  const uint32_t lx = std::min(x / reduction, s->image.width - 1);
  const uint32_t ly = std::min((y - s->top) / reduction, s->image.height - 1);
  return s->image.at(lx, ly);
}

double psnr_of(double squares, double samples) {
  return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * samples / squares);
}

// The page recomposed from its layers read back from the file (mask ?
// foreground : background, each scaled up), against the page in ITU L*a*b*.
// Two measures: the whole page, and the pixels whose side of the mask has a
// layer in the file, without the ring the segmentation's 2 x 2 growth of
// the three-layer mask adds around the text (pixels the layers cannot carry:
// paper under the grown mask shows the ink colour; colour under no layer
// shows white or black).
TEST(TiffMRCWriteInteropTest, TheLayersRecomposeThePage) {
  const Image rgb = rgb_page(480, 360, 12);
  const Image lab = itu_lab(rgb);
  ASSERT_EQ(lab.height, 360u);
  const RstEncodeJPEGOption jpeg(85, RstEncodeJPEGOption::kSampling11);
  // White and black in the 8-bit ITU L*a*b* encoding: what a reader shows
  // where a layer is absent.
  const uint8_t white[3] = {255, 128, 96}, black[3] = {0, 128, 96};
  for (int mode : {0, 1, 2}) {
    for (uint32_t reduction : {1u, 2u, 4u}) {
      for (const RstCodingOption* coding : {static_cast<const RstCodingOption*>(nullptr),
                                            static_cast<const RstCodingOption*>(&jpeg)}) {
        SCOPED_TRACE("mode " + std::to_string(mode) + " reduction " + std::to_string(reduction) +
                     (coding ? " JPEG" : " raw"));
        const RstWriteTIFFMRCOption option(mode, 300, 300, 120, nullptr, coding, coding, reduction,
                                           reduction);
        const Written w = write_page(page_source(rgb, RstColorType::rgb()), &option);
        ASSERT_EQ(w.status, 1);
        TiffReadBack f;
        ASSERT_TRUE(f.parse(w.file));
        // The mask, uncompressed: its strips' lines.
        std::vector<uint8_t> mask;
        for (const auto& strip : f.strips(0)) mask.insert(mask.end(), strip.begin(), strip.end());
        const uint32_t row = (lab.width + 7) / 8;
        ASSERT_EQ(mask.size(), uint64_t{row} * lab.height);
        auto selected = [&](uint32_t x, uint32_t y) {
          if (x >= lab.width || y >= lab.height) return false;
          return ((mask[y * row + x / 8] >> (7 - x % 8)) & 1) != 0;
        };
        const std::vector<uint32_t>& sub = f.pages[0].values(kSubIFDs);
        RstTestTempDir dir;
        std::vector<Stripe> back, fore;
        size_t k = 0;
        if (mode != 1) back = read_layer(w.file, sub.at(k++), 300, dir.path());
        if (mode != 2) fore = read_layer(w.file, sub.at(k++), 300, dir.path());
        ASSERT_EQ(back.size(), mode != 1 ? 3u : 0u);
        ASSERT_EQ(fore.size(), mode != 2 ? 3u : 0u);
        double all = 0, carried = 0, carried_samples = 0;
        for (uint32_t y = 0; y < lab.height; ++y) {
          for (uint32_t x = 0; x < lab.width; ++x) {
            const bool s = selected(x, y);
            const uint8_t* p = s ? layer_pixel(fore, x, y, reduction, black)
                                 : layer_pixel(back, x, y, reduction, white);
            double squares = 0;
            for (int c = 0; c < 3; ++c) {
              const double d = double(p[c]) - lab.at(x, y)[c];
              squares += d * d;
            }
            all += squares;
            const bool has_layer = s ? !fore.empty() : !back.empty();
            // The growth ring: set pixels at the mask's border.
            bool ring = false;
            for (int dy = -1; mode == 0 && s && dy <= 1; ++dy) {
              for (int dx = -1; dx <= 1; ++dx) {
                ring = ring || !selected(x + dx, y + dy);
              }
            }
            if (has_layer && !ring) {
              carried += squares;
              carried_samples += 3;
            }
          }
        }
        const double page_psnr = psnr_of(all, 3.0 * lab.width * lab.height);
        const double layer_psnr = psnr_of(carried, carried_samples);
        EXPECT_GT(carried_samples, 0);
        EXPECT_GE(layer_psnr, 30.0);
        // With both colours carried and no growth, the whole page.
        if (mode == 2) {
          EXPECT_GE(page_psnr, 30.0);
        }
        std::printf("mode %d reduction %u %s: page %.1f dB, where carried %.1f dB\n", mode,
                    reduction, coding ? "JPEG" : "raw", page_psnr, layer_psnr);
      }
    }
  }
}

}  // namespace
