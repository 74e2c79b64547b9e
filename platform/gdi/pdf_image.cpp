/*
 * Works out which device pixels a PDF image covers, and turns its sample stream into rows of blue,
 * green and red bytes or into masks of one byte a pixel. ImagePlacement inverts the image's matrix
 * once in init, which must succeed before pixel_at can take a pixel centre back to a column and
 * row. The stream readers share read_rows, which unpacks one row at a time, and RowColours
 * converts colours both for samples already in memory and for rows as they arrive. visible_bands
 * joins the two halves: it looks up each pixel of a window in a mask and gathers those that show
 * into rectangles.
 */
#include "platform/gdi/pdf_image.h"

#include <GfxState.h>
#include <Stream.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/eng_region.h"

namespace platform::gdi {
namespace {

// Casting a double outside the range of LONG is undefined, so clamp_edge first holds an edge to
// 16777216 pixels either side of zero.
constexpr double kMaxCoordinate = 1 << 24;

LONG clamp_edge(double v) {
  return static_cast<LONG>(std::clamp(v, -kMaxCoordinate, kMaxCoordinate));
}

bool size_ok(int width, int height, std::uint64_t bytes_per_pixel) {
  return width > 0 && height > 0 &&
         std::uint64_t(width) * std::uint64_t(height) * bytes_per_pixel <= kMaxImageBytes;
}

// Reads the rows of an image of `comps` components of `bits` each, handing
// each to `row` (null rows are not passed: the image was cut short).
template <typename Row>
void read_rows(Stream* str, int width, int height, int comps, int bits, Row&& row) {
  ImageStream image(str, width, comps, bits);
  image.reset();
  for (int y = 0; y < height; ++y) {
    const unsigned char* line = image.getLine();
    // Nothing is handed on after the first missing row, so callers give the rest a value
    // themselves: the sample and mask readers zero their buffers beforehand, read_colour_rows
    // fills in afterwards.
    if (line == nullptr) break;
    row(y, line);
  }
  image.close();
}

}  // namespace

bool ImagePlacement::init(const double* m, int width, int height) {
  double det = m[0] * m[3] - m[1] * m[2];
  if (width <= 0 || height <= 0 || !std::isfinite(det) || std::abs(det) < 1e-9) return false;
  width_ = width;
  height_ = height;
  // The inverse takes device pixels back to the unit square. For m = {100, 0, 0, -50, 10, 80}, det
  // is -5000 and inv_ becomes {0.01, 0, 0, -0.02, -0.1, 1.6}, so the pixel centre (10.5, 30.5)
  // gives u = 0.005 and v = 0.99.
  inv_[0] = m[3] / det;
  inv_[1] = -m[1] / det;
  inv_[2] = -m[2] / det;
  inv_[3] = m[0] / det;
  inv_[4] = (m[2] * m[5] - m[3] * m[4]) / det;
  inv_[5] = (m[1] * m[4] - m[0] * m[5]) / det;
  double xs[4], ys[4];
  for (int k = 0; k < 4; ++k) {
    double u = k & 1, v = k >> 1;
    xs[k] = m[0] * u + m[2] * v + m[4];
    ys[k] = m[1] * u + m[3] * v + m[5];
  }
  // Pixels whose centres may lie in the image.
  bounds_ = RECTL{clamp_edge(std::floor(*std::min_element(xs, xs + 4))),
                  clamp_edge(std::floor(*std::min_element(ys, ys + 4))),
                  clamp_edge(std::ceil(*std::max_element(xs, xs + 4))),
                  clamp_edge(std::ceil(*std::max_element(ys, ys + 4)))};
  // A mirrored image counts as upright too; one turned by a quarter does not.
  upright_ = std::abs(m[1]) < 1e-9 && std::abs(m[2]) < 1e-9;
  return true;
}

bool ImagePlacement::pixel_at(LONG x, LONG y, int* column, int* row) const {
  double px = x + 0.5, py = y + 0.5;
  double u = inv_[0] * px + inv_[2] * py + inv_[4];
  double v = inv_[1] * px + inv_[3] * py + inv_[5];
  // Row 0 lies at v = 1, so v includes 1 and leaves out 0, the reverse of u. A v so small that 1.0
  // - v rounds to 1 would give row height_, hence the limit to the last row.
  if (!(u >= 0.0 && u < 1.0 && v > 0.0 && v <= 1.0)) return false;
  *column = std::min(int(u * width_), width_ - 1);
  *row = std::min(int((1.0 - v) * height_), height_ - 1);
  return true;
}

bool read_samples(Stream* str, int width, int height, int comps, int bits,
                  std::vector<BYTE>* samples) {
  if (comps < 1 || comps > 32 || !size_ok(width, height, std::uint64_t(comps))) return false;
  const std::size_t row = std::size_t(width) * comps;
  samples->assign(row * height, 0);
  read_rows(str, width, height, comps, bits, [&](int y, const unsigned char* line) {
    std::memcpy(samples->data() + row * y, line, row);
  });
  return true;
}

RowColours::RowColours(GfxImageColorMap* colours)
    : colours_(colours), comps_(colours->getNumPixelComps()) {
  const GfxColorSpaceMode mode = colours->getColorSpace()->getMode();
  const int bits = colours->getBits();
  // In these spaces red, green and blue each follow one component alone
  // (grey: all three the one), so a sample value's colour is looked up.
  tables_ = bits >= 1 && bits <= 8 &&
            ((mode == csDeviceRGB && comps_ == 3) || (mode == csDeviceGray && comps_ == 1));
  if (!tables_) return;
  // One getRGB call a value serves all three tables, since each colour depends on a single
  // component. v is an int because a BYTE could not reach 256, the end of the loop at 8 bits.
  for (int v = 0; v < (1 << bits); ++v) {
    const BYTE same[3] = {BYTE(v), BYTE(v), BYTE(v)};
    GfxRGB rgb;
    colours->getRGB(same, &rgb);
    red_[v] = colToByte(rgb.r);
    green_[v] = colToByte(rgb.g);
    blue_[v] = colToByte(rgb.b);
  }
}

void RowColours::row(const BYTE* in, int width, BYTE* out) const {
  if (tables_ && comps_ == 3) {
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
      // The samples {10, 20, 30} become blue_[30], green_[20], red_[10].
      out[0] = blue_[in[2]];
      out[1] = green_[in[1]];
      out[2] = red_[in[0]];
    }
  } else if (tables_) {
    for (int x = 0; x < width; ++x, out += 3) {
      out[0] = blue_[in[x]];
      out[1] = green_[in[x]];
      out[2] = red_[in[x]];
    }
  } else {
    for (int x = 0; x < width; ++x, in += comps_, out += 3) {
      GfxRGB rgb;
      colours_->getRGB(in, &rgb);
      out[0] = colToByte(rgb.b);
      out[1] = colToByte(rgb.g);
      out[2] = colToByte(rgb.r);
    }
  }
}

void colour_rows(const std::vector<BYTE>& samples, int width, int height, GfxImageColorMap* colours,
                 std::uint64_t row_bytes, BYTE* out) {
  const RowColours colour(colours);
  const std::size_t row = std::size_t(width) * colours->getNumPixelComps();
  for (int y = 0; y < height; ++y)
    colour.row(samples.data() + std::size_t(y) * row, width, out + std::size_t(y) * row_bytes);
}

// Gives the same pixels as read_samples followed by colour_rows, without holding the whole image's
// samples. `out` must have room for `height` rows set row_bytes apart.
bool read_colour_rows(Stream* str, int width, int height, GfxImageColorMap* colours,
                      std::uint64_t row_bytes, BYTE* out) {
  const int comps = colours->getNumPixelComps();
  if (comps < 1 || comps > 32 || !size_ok(width, height, std::uint64_t(comps))) return false;
  const RowColours colour(colours);
  int rows = 0;
  read_rows(str, width, height, comps, colours->getBits(), [&](int y, const unsigned char* line) {
    colour.row(line, width, out + std::size_t(y) * row_bytes);
    rows = y + 1;
  });
  // The rows of a cut-short image are samples of 0.
  if (rows < height) {
    // These go through the colour map as well, because a sample of 0 need not be black.
    const std::vector<BYTE> zeros(std::size_t(width) * comps, 0);
    for (int y = rows; y < height; ++y)
      colour.row(zeros.data(), width, out + std::size_t(y) * row_bytes);
  }
  return true;
}

bool read_stencil(Stream* str, int width, int height, bool invert, std::vector<BYTE>* visible) {
  if (!size_ok(width, height, 1)) return false;
  visible->assign(std::size_t(width) * height, 0);
  // A sample of 0 shows unless `invert` is set; rows the stream lacks stay hidden either way.
  const BYTE shows = invert ? 1 : 0;
  read_rows(str, width, height, 1, 1, [&](int y, const unsigned char* line) {
    BYTE* row = visible->data() + std::size_t(y) * width;
    for (int x = 0; x < width; ++x) row[x] = (line[x] & 1) == shows ? 1 : 0;
  });
  return true;
}

bool read_soft_mask(Stream* str, int width, int height, GfxImageColorMap* greys,
                    std::vector<BYTE>* visible) {
  if (greys == nullptr || !greys->isOk() || !size_ok(width, height, 1)) return false;
  visible->assign(std::size_t(width) * height, 0);
  const int comps = greys->getNumPixelComps();
  read_rows(str, width, height, comps, greys->getBits(), [&](int y, const unsigned char* line) {
    BYTE* row = visible->data() + std::size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      GfxGray g;
      greys->getGray(line + std::size_t(x) * comps, &g);
      // A pixel shows or it does not: grey of half or more counts as fully visible.
      row[x] = g >= gfxColorComp1 / 2 ? 1 : 0;
    }
  });
  return true;
}

// Compares raw samples, before any colour conversion, with an inclusive low and high bound for
// each component. A pixel is hidden only when all its components are in range: with 250 to 255 for
// each of three, {255, 251, 249} still shows.
void colour_key(const std::vector<BYTE>& samples, int width, int height, int comps,
                const int* ranges, std::vector<BYTE>* visible) {
  visible->assign(std::size_t(width) * height, 1);
  for (std::size_t i = 0; i < visible->size(); ++i) {
    bool hidden = true;
    for (int c = 0; c < comps && hidden; ++c) {
      int v = samples[i * comps + c];
      hidden = v >= ranges[2 * c] && v <= ranges[2 * c + 1];
    }
    (*visible)[i] = hidden ? 0 : 1;
  }
}

bool visible_bands(const ImagePlacement& placement, const std::vector<BYTE>& visible,
                   const RECTL& window, std::vector<RECTL>* bands) {
  RECTL box = intersect_rect(placement.bounds(), window);
  bands->clear();
  // An empty overlap succeeds with no bands, while a mask whose size differs from the image's
  // fails.
  if (empty_rect(box) ||
      visible.size() != std::size_t(placement.width()) * std::size_t(placement.height()))
    return empty_rect(box);
  std::vector<RowSpan> spans;
  for (LONG y = box.top; y < box.bottom; ++y) {
    LONG start = box.left;
    bool in = false;
    // The extra step at box.right, where nothing shows, closes a run that reaches the edge. In a
    // box from 0 to 4 with pixels 2 and 3 showing, the span {y, 2, 4} is added at x = 4.
    for (LONG x = box.left; x <= box.right; ++x) {
      bool shows = false;
      int c, r;
      if (x < box.right && placement.pixel_at(x, y, &c, &r))
        shows = visible[std::size_t(r) * placement.width() + c] != 0;
      if (shows && !in) start = x;
      if (!shows && in) spans.push_back(RowSpan{y, start, x});
      in = shows;
    }
  }
  return bands_of_spans(std::move(spans), bands);
}

}  // namespace platform::gdi
