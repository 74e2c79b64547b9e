// Writing the seeded photograph-like A4 colour page at 300 dpi (2480 x 3508)
// as a Compression 7 (JPEG) TIFF file in memory at quality 75, side by side
// with libtiff's JPEG codec writing the same RGB pixels in the same run: as
// YCbCr 4:2:0 (ours converts through its colour stage, libtiff through
// libjpeg) and as RGB without sub-sampling, in one strip and in 64-row
// strips. The colour stage is the path a caller takes: the TIFF writer codes
// a page in the colour type it is given (its JPEG writer has no target
// colour type, so the encoder's own RGB conversion is never asked for), and
// an RGB page would be written as RGB. Ours also runs the 4:2:0 page with the chroma low-pass (mode 2),
// and from the page already in YCbCr (the pipeline's colour stage left out),
// which shows the writer and encoder alone. Reports pixels per second and the
// file size.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "bench/raster/PhotoPage.h"
#include "bench/raster/codec/LibtiffMemFile.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/jpeg/RstEncodeJPEGOption.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/tiff/RstWriteTIFF.h"

namespace {

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

constexpr int kQuality = 75;
enum Kind { kYCbCr420 = 0, kRGB = 1, kYCbCr420FromYCbCr = 2 };

const bench_pages::RgbPage& page() { return bench_pages::photo_page(300); }

// The page in YCbCr (JFIF, fixed point), made once.
const std::vector<uint8_t>& page_ycc() {
  static const std::vector<uint8_t> ycc = [] {
    const std::vector<uint8_t>& rgb = page().pixels;
    std::vector<uint8_t> out(rgb.size());
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
      out[i] = static_cast<uint8_t>((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
      out[i + 1] =
          static_cast<uint8_t>((-11059 * r - 21709 * g + 32768 * b + (128 << 16) + 32767) >> 16);
      out[i + 2] =
          static_cast<uint8_t>((32768 * r - 27439 * g - 5329 * b + (128 << 16) + 32767) >> 16);
    }
    return out;
  }();
  return ycc;
}

// A source over a page of 3-sample pixels held elsewhere: rows handed out
// without a copy of the page.
class PageSource : public RstRead {
 public:
  static PageSource* create(const uint8_t* pixels, const RstColorType* type) {
    auto* node = new (std::nothrow) PageSource(pixels, type);
    if (node != nullptr) node->initiate_once();
    return node;
  }
  void header(RstHeader& h) override {
    h = RstHeader(page().width, page().height, 8, 3, RstEncodeType::kRaw, type_);
  }
  unsigned read(void* line) override {
    if (row_ >= page().height) return 0;
    const size_t bytes = size_t{page().width} * 3;
    std::memcpy(line, pixels_ + bytes * row_++, bytes);
    return static_cast<unsigned>(bytes);
  }
  void reset() override { row_ = 0; }

 protected:
  PageSource(const uint8_t* pixels, const RstColorType* type) : pixels_(pixels), type_(type) {}
  ~PageSource() override = default;

 private:
  const uint8_t* pixels_;
  const RstColorType* type_;
  uint32_t row_ = 0;
};

// range(0) kind, range(1) rows per strip (0: one strip), range(2) mode.
void BM_Ours(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  const auto rows = static_cast<unsigned>(state.range(1));
  const bench_pages::RgbPage& p = page();
  RstEncodeJPEGOption coding(
      kQuality, kind == kRGB ? RstEncodeJPEGOption::kSampling11 : RstEncodeJPEGOption::kSampling22);
  coding.mode = static_cast<int>(state.range(2));
  const RstWriteTIFFOption option(300, 300, 4, rows, &coding);
  int64_t size = 0;
  for (auto _ : state) {
    MemoryOutputStorage out;
    RstRead* source = kind == kYCbCr420FromYCbCr
                          ? PageSource::create(page_ycc().data(), RstColorType::ycbcr())
                          : PageSource::create(p.pixels.data(), RstColorType::rgb());
    if (kind == kYCbCr420) source = RstTransformColorTo::create(source, RstColorType::ycbcr());
    std::unique_ptr<RstWrite, RstEnd> w(RstWriteTIFF::create(source, &out, &option));
    if (!w) {
      state.SkipWithError("create failed");
      return;
    }
    while (w->write() != 0) {
    }
    if (w->status() != 1) {
      state.SkipWithError("write failed");
      return;
    }
    w.reset();
    size = out.size();
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["bytes"] = static_cast<double>(size);
}

void BM_Libtiff(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  const auto rows = static_cast<uint32_t>(state.range(1));
  const bench_pages::RgbPage& p = page();
  TIFFSetWarningHandler(nullptr);
  LibtiffMemFile f;
  for (auto _ : state) {
    f.data.clear();
    TIFF* t = f.open("w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows == 0 ? p.height : rows);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    if (kind != kRGB) {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
      TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
      TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    } else {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    }
    TIFFSetField(t, TIFFTAG_JPEGQUALITY, kQuality);
    for (uint32_t y = 0; y < p.height; ++y) {
      if (TIFFWriteScanline(t, const_cast<uint8_t*>(p.row(y)), y, 0) < 0) {
        state.SkipWithError("libtiff failed");
        break;
      }
    }
    TIFFWriteDirectory(t);
    TIFFClose(t);
    benchmark::DoNotOptimize(f.data.data());
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["bytes"] = static_cast<double>(f.data.size());
}

void Pages(benchmark::internal::Benchmark* b, bool with_mode) {
  b->ArgNames({"kind", "rows", "mode"});
  for (int kind : {kYCbCr420, kRGB}) {
    for (int rows : {0, 64}) b->Args({kind, rows, 1});
  }
  if (with_mode) {
    for (int rows : {0, 64}) b->Args({kYCbCr420, rows, 2});
    for (int rows : {0, 64}) b->Args({kYCbCr420FromYCbCr, rows, 1});
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Ours)->Apply([](benchmark::internal::Benchmark* b) { Pages(b, true); });
BENCHMARK(BM_Libtiff)->Apply([](benchmark::internal::Benchmark* b) { Pages(b, false); });

}  // namespace
