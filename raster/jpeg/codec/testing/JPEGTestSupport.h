// Test kit of the JPEG codec: seeded photo-like images, JPEG streams made
// from them by cjpeg and jpegtran, our decoder run over a stream in memory,
// our encoder run over an image into memory, and djpeg's decoding of a stream
// for comparison.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/TamselObject.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/jpeg/codec/JPEGDecoder.h"
#include "raster/jpeg/codec/JPEGEncoder.h"
#include "tests/interop/ToolRun.h"

using Bytes = std::vector<uint8_t>;

// A photo-like picture: smooth gradients, soft waves, a few hard edges and
// some noise, all from one seed.
inline RstTestPnm jpeg_test_photo(uint32_t width, uint32_t height, uint32_t channels,
                                  uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> phase(0, 6.283);
  std::normal_distribution<double> noise(0, 5);
  double p[6];
  for (double& v : p) v = phase(rng);
  std::vector<RstTestPnm::Row> rows(height, RstTestPnm::Row(size_t{width} * channels));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const bool edge = ((x / 37) + (y / 29)) % 5 == 3;
      for (uint32_t ch = 0; ch < channels; ++ch) {
        double v = 128 + 50 * std::sin(x * 0.031 + p[ch]) * std::cos(y * 0.023 + p[ch + 3]) +
                   25 * std::sin(x * 0.29 + y * 0.17 + p[ch + 1]) +
                   12 * std::sin(x * 0.7 - y * 0.45 + p[ch + 2]) +
                   40.0 * (x + 2.0 * y) / (width + 2.0 * height) - 20 + noise(rng);
        if (edge) v = ch == 0 ? 230 : 40 + 60 * ch;
        rows[y][size_t{x} * channels + ch] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
      }
    }
  }
  return channels == 1 ? RstTestPnm::pgm(width, std::move(rows))
                       : RstTestPnm::ppm(width, std::move(rows));
}

// Runs cjpeg with `args` on the picture; empty when it fails.
inline Bytes jpeg_test_cjpeg(const RstTestPnm& image, const std::string& args, const TempDir& dir) {
  const auto in = dir.path() / "in.pnm";
  const auto out = dir.path() / "out.jpg";
  if (!image.save(in.string())) return {};
  const ToolRun r =
      run("cjpeg " + args + " -outfile " + out.string() + " " + in.string(), dir.path());
  if (r.exit_code != 0) return {};
  return RstTestTempDir::read_file(out.string());
}

inline bool jpeg_test_write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// Runs jpegtran with `args` on a stream; empty when it fails.
inline Bytes jpeg_test_jpegtran(const Bytes& stream, const std::string& args, const TempDir& dir) {
  const auto in = dir.path() / "tran_in.jpg";
  const auto out = dir.path() / "tran_out.jpg";
  if (!jpeg_test_write_file(in, stream)) return {};
  const ToolRun r =
      run("jpegtran " + args + " -outfile " + out.string() + " " + in.string(), dir.path());
  if (r.exit_code != 0) return {};
  return RstTestTempDir::read_file(out.string());
}

// The stream with its APP0 segments replaced by an Adobe APP14 segment with
// transform 0, so that djpeg hands out the three components as they are
// coded (no colour conversion).
inline Bytes jpeg_test_as_stored_components(const Bytes& s) {
  Bytes out(s.begin(), s.begin() + 2);
  const uint8_t adobe[] = {0xFF, 0xEE, 0x00, 0x0E, 'A',  'd',  'o',  'b',
                           'e',  0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00};
  out.insert(out.end(), std::begin(adobe), std::end(adobe));
  size_t i = 2;
  while (i + 4 <= s.size() && s[i] == 0xFF && s[i + 1] == 0xE0) {
    i += 2 + ((s[i + 2] << 8) | s[i + 3]);
  }
  out.insert(out.end(), s.begin() + static_cast<ptrdiff_t>(std::min(i, s.size())), s.end());
  return out;
}

// djpeg's decoding of a stream as PNM; nothing when it fails.
inline std::optional<RstTestPnm> jpeg_test_djpeg(const Bytes& stream, const std::string& args,
                                                 const TempDir& dir) {
  const auto in = dir.path() / "d_in.jpg";
  const auto out = dir.path() / "d_out.pnm";
  if (!jpeg_test_write_file(in, stream)) return std::nullopt;
  const ToolRun r =
      run("djpeg -pnm " + args + " -outfile " + out.string() + " " + in.string(), dir.path());
  if (r.exit_code != 0) return std::nullopt;
  return RstTestPnm::load(out.string());
}

struct JPEGDecodeOptions {
  int first_line = 0;
  uint16_t color_code = 0xFFFF;
  int accepted_kinds = 0xFFFF;
  int luminance_only = 0;
  int lookahead_bits = 8;
  uint8_t rgb = 0;
  int scale = 1;
  int strip_lines = 0;
  int64_t data_size = -1;  // the stream's size when negative
};

struct JPEGDecodeResult {
  int32_t create_status = 0;  // the object's status
  TamselImageHeader header{};
  std::vector<int32_t> line_status;
  Bytes pixels;  // every line, packed
};

// Decodes a stream in memory with our decoder, line by line.
inline JPEGDecodeResult jpeg_test_decode(const Bytes& stream, const JPEGDecodeOptions& o = {}) {
  JPEGDecodeResult result;
  ByteArrayInputStorage storage(stream.data(), static_cast<int64_t>(stream.size()));
  LiranoStream* s = rstCreateStreamByLiranoInputStorage(&storage);
  const uint64_t size = o.data_size < 0 ? stream.size() : static_cast<uint64_t>(o.data_size);
  TamselObject* d = rstCreateJPEGDecoder(s, 0, o.first_line, 0x7FFFFFFF, nullptr, o.color_code,
                                         o.accepted_kinds, 0, o.luminance_only, o.lookahead_bits,
                                         size, o.rgb, o.scale, o.strip_lines);
  result.create_status = d ? d->status : -1;
  if (d && d->status > 0) {
    d->header(d, &result.header);
    const size_t line_bytes = size_t{result.header.width} * (result.header.format >> 16) / 8;
    Bytes line(line_bytes);
    for (uint32_t y = 0; y < result.header.height; ++y) {
      result.line_status.push_back(d->line(d, line.data()));
      result.pixels.insert(result.pixels.end(), line.begin(), line.end());
    }
  }
  rst_tamsel_destroy(d);
  s->close(s);
  return result;
}

// Per-sample differences of two equally sized sample arrays.
struct JPEGDiff {
  size_t samples = 0;
  size_t within1 = 0;
  int max = 0;
};

inline JPEGDiff jpeg_test_diff(const Bytes& a, const Bytes& b) {
  JPEGDiff d;
  d.samples = std::min(a.size(), b.size());
  for (size_t i = 0; i < d.samples; ++i) {
    const int e = std::abs(int{a[i]} - int{b[i]});
    if (e <= 1) ++d.within1;
    d.max = std::max(d.max, e);
  }
  return d;
}

// The PNM's samples packed row after row.
inline Bytes jpeg_test_samples(const RstTestPnm& p) {
  Bytes out;
  for (const auto& row : p.rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

// A whole file in one read (pages of samples are large).
inline Bytes jpeg_test_read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return {};
  Bytes out(static_cast<size_t>(f.tellg()));
  f.seekg(0);
  f.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return f ? out : Bytes{};
}

// djpeg's decoding of a stream with its standard error: the samples of its
// PNM output, packed (empty when djpeg fails).
struct JPEGDjpegRun {
  int exit_code = -1;
  std::string err;
  uint32_t width = 0;
  uint32_t height = 0;
  Bytes samples;
};

inline JPEGDjpegRun jpeg_test_djpeg_run(const Bytes& stream, const std::string& args,
                                        const TempDir& dir) {
  JPEGDjpegRun result;
  const auto in = dir.path() / "dr_in.jpg";
  const auto out = dir.path() / "dr_out.pnm";
  if (!jpeg_test_write_file(in, stream)) return result;
  const ToolRun r =
      run("djpeg -pnm " + args + " -outfile " + out.string() + " " + in.string(), dir.path());
  result.exit_code = r.exit_code;
  result.err = r.err;
  if (r.exit_code != 0) return result;
  // djpeg writes "P5" or "P6", width, height and 255, each followed by one
  // white-space byte.
  const Bytes file = jpeg_test_read_file(out);
  size_t at = 2;
  uint32_t fields[3] = {};
  for (uint32_t& f : fields) {
    while (at < file.size() && std::isspace(file[at])) ++at;
    while (at < file.size() && std::isdigit(file[at])) f = f * 10 + (file[at++] - '0');
  }
  ++at;
  if (at > file.size()) return result;
  result.width = fields[0];
  result.height = fields[1];
  result.samples.assign(file.begin() + static_cast<ptrdiff_t>(at), file.end());
  return result;
}

// jpegtran -copy all over a stream (it walks every marker): its exit code and
// standard error.
inline ToolRun jpeg_test_jpegtran_walk(const Bytes& stream, const TempDir& dir) {
  const auto in = dir.path() / "walk_in.jpg";
  const auto out = dir.path() / "walk_out.jpg";
  if (!jpeg_test_write_file(in, stream)) return {};
  return run("jpegtran -copy all -outfile " + out.string() + " " + in.string(), dir.path());
}

struct JPEGEncodeOptions {
  uint32_t color_code = 0;  // 0: grey for one channel, YCbCr for three
  int32_t quality = 75;     // percent
  uint8_t h[3] = {1, 1, 1};
  uint8_t v[3] = {1, 1, 1};
  uint64_t kind = kJPEGKindJFIF;
  int32_t method = 1;  // down-sampling: 0 decimates, 1 averages
  uint32_t resolution = 200;
  bool open_height = false;
  int32_t restart_interval = 0;
  uint32_t lines = 0xFFFFFFFF;  // lines to send: all when above the height
  size_t capacity = 0;          // output bytes; 0: plenty
  int32_t convert_rgb = 0;      // the direct-conversion flag: RGB lines to YCbCr
};

// An encoder writing into a buffer of fixed size, as a test drives it.
struct JPEGBufferEncoder {
  std::vector<uint8_t> buffer;
  ByteArrayOutputStorage storage;
  LiranoStream* stream;
  TamselObject* encoder;

  explicit JPEGBufferEncoder(size_t capacity, uint64_t kind = kJPEGKindJFIF, int32_t method = 1,
                             JPEGApp1Writer writer = nullptr, int32_t convert_rgb = 0)
      : buffer(capacity),
        storage(buffer.data(), static_cast<int64_t>(buffer.size())),
        stream(rstCreateStreamByLiranoOutputStorage(&storage)),
        encoder(rstCreateJPEGEncoder(stream, writer, kind, 0, method, 0, convert_rgb)) {}
  ~JPEGBufferEncoder() {
    destroy();
    stream->close(stream);
  }
  JPEGBufferEncoder(const JPEGBufferEncoder&) = delete;
  JPEGBufferEncoder& operator=(const JPEGBufferEncoder&) = delete;

  int32_t header(JPEGEncoderHeader* record) { return encoder->header(encoder, record); }
  int32_t line(const uint8_t* line) { return encoder->line(encoder, const_cast<uint8_t*>(line)); }
  // Destroys the encoder once; its result.
  int32_t destroy() {
    const int32_t r = encoder ? rst_tamsel_destroy(encoder) : 1;
    encoder = nullptr;
    return r;
  }
  size_t size() { return static_cast<size_t>(storage.size()); }
  Bytes bytes() { return Bytes(buffer.begin(), buffer.begin() + storage.size()); }
};

struct JPEGEncodeResult {
  int32_t create_status = 0;
  int32_t header_status = 0;
  std::vector<int32_t> line_status;
  int32_t destroy_status = 0;
  JPEGEncoderHeader record{};
  Bytes stream;
};

// Sampling codes as the sub-sampling options name them: 1x1, 2x1, 2x2, 4x1
// (chroma divisors).
inline void jpeg_test_sampling(JPEGEncodeOptions* o, int h, int v) {
  o->h[0] = o->v[0] = 1;
  o->h[1] = o->h[2] = static_cast<uint8_t>(h);
  o->v[1] = o->v[2] = static_cast<uint8_t>(v);
}

// Encodes `height` lines of `width` x `channels` samples with our encoder
// into memory.
inline JPEGEncodeResult jpeg_test_encode(const Bytes& pixels, uint32_t width, uint32_t height,
                                         uint32_t channels, const JPEGEncodeOptions& o = {}) {
  JPEGEncodeResult result;
  JPEGBufferEncoder e(o.capacity ? o.capacity : size_t{width} * height * channels * 2 + 65536,
                      o.kind, o.method, nullptr, o.convert_rgb);
  result.create_status = e.encoder->status;
  JPEGEncoderHeader& r = result.record;
  r.width = width;
  r.height = o.open_height ? 0 : height;
  const uint32_t code = o.color_code ? o.color_code : channels == 1 ? 0x48 : 0x28;
  r.format = (channels * 8) << 16 | code;
  r.x_resolution = r.y_resolution = o.resolution;
  r.quality = -o.quality;
  std::copy(o.h, o.h + 3, r.h_ratio);
  std::copy(o.v, o.v + 3, r.v_ratio);
  r.restart_interval = o.restart_interval;
  result.header_status = e.header(&r);
  if (result.header_status > 0) {
    const size_t line_bytes = size_t{width} * channels;
    for (uint32_t y = 0; y < height && y < o.lines; ++y) {
      result.line_status.push_back(e.line(pixels.data() + size_t{y} * line_bytes));
    }
  }
  result.destroy_status = e.destroy();
  result.stream = e.bytes();
  return result;
}

// Peak signal-to-noise ratio of two equally sized sample arrays, in dB.
inline double jpeg_test_psnr(const Bytes& a, const Bytes& b) {
  double se = 0;
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const double e = static_cast<double>(a[i]) - b[i];
    se += e * e;
  }
  const double mse = n ? se / static_cast<double>(n) : 0;
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}
