/*
 * Converts images between raw netpbm bytes, rows in memory and pipeline nodes. encode() and
 * decode() handle the file form, with save() and load() around them; source() and from_node()
 * handle the pipeline form. Rows keep the file's layout throughout: 16-bit samples high byte
 * first, bilevel pixels packed from the top bit with 1 for black. Only source() and from_node()
 * change the byte order, and a refused input gives nullopt with a reason.
 */
#include "raster/core/testing/RstTestPnm.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <fstream>
#include <iterator>
#include <utility>

#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

// Largest side accepted, so that a damaged header cannot ask for a huge image.
constexpr uint64_t kMaxSide = 1u << 20;
// Limit on the pixel bytes of a whole image, needed besides kMaxSide because two accepted sides
// can still multiply to 2^40 pixels.
constexpr uint64_t kMaxBytes = uint64_t{1} << 31;

const char* magic_of(RstTestPnm::Format f) {
  switch (f) {
    case RstTestPnm::Format::kPbm:
      return "P4";
    case RstTestPnm::Format::kPgm:
      return "P5";
    case RstTestPnm::Format::kPpm:
      return "P6";
    case RstTestPnm::Format::kPam:
      break;
  }
  return "P7";
}

// Reads the header fields of a file: whitespace-separated tokens, comments
// from '#' to the end of the line.
class HeaderReader {
 public:
  explicit HeaderReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  // Stops at the whitespace after the token without taking it; end_header() and end_line() rely on
  // finding it there. At the end of the data the token is empty.
  std::string token() {
    skip_space();
    std::string t;
    while (at_ < bytes_.size() && !std::isspace(bytes_[at_]) && bytes_[at_] != '#') {
      t += static_cast<char>(bytes_[at_++]);
    }
    return t;
  }
  // A decimal number in [1, limit]; nothing otherwise.
  std::optional<uint64_t> number(uint64_t limit) {
    const std::string t = token();
    // Ten digits are at most 9999999999, so v cannot overflow before it is compared with the
    // limit. Leading zeros count towards the ten.
    if (t.empty() || t.size() > 10) return std::nullopt;
    uint64_t v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v == 0 || v > limit) return std::nullopt;
    return v;
  }
  // The rest of the line (a PAM tuple type), without surrounding blanks.
  std::string rest_of_line() {
    while (at_ < bytes_.size() && (bytes_[at_] == ' ' || bytes_[at_] == '\t')) ++at_;
    // Here '#' is ordinary text, unlike in token(). The newline stays unread for the next token()
    // to skip, and a carriage return before it is trimmed below.
    std::string t;
    while (at_ < bytes_.size() && bytes_[at_] != '\n') t += static_cast<char>(bytes_[at_++]);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    return t;
  }
  // Steps over the one whitespace byte that ends a PNM header.
  bool end_header() {
    // Takes exactly one byte: the pixels start right after it, and a pixel byte of 10 or 32 would
    // be lost if all whitespace were skipped.
    if (at_ >= bytes_.size() || !std::isspace(bytes_[at_])) return false;
    ++at_;
    return true;
  }
  // Steps over the end of the line of a PAM "ENDHDR".
  bool end_line() {
    // Blanks or a carriage return may follow ENDHDR, any other text is refused. The pixels begin
    // after the first newline.
    while (at_ < bytes_.size() && bytes_[at_] != '\n') {
      if (!std::isspace(bytes_[at_])) return false;
      ++at_;
    }
    if (at_ >= bytes_.size()) return false;
    ++at_;
    return true;
  }
  size_t at() const { return at_; }

 private:
  // A comment is skipped up to its newline, which the next round takes as whitespace, so several
  // comments in a row work.
  void skip_space() {
    while (at_ < bytes_.size()) {
      if (bytes_[at_] == '#') {
        while (at_ < bytes_.size() && bytes_[at_] != '\n') ++at_;
      } else if (std::isspace(bytes_[at_])) {
        ++at_;
      } else {
        break;
      }
    }
  }

  // A reference, so the bytes must outlive the reader.
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

// The error pointer may be null when the caller does not want the reason.
std::optional<RstTestPnm> refuse(std::string* error, const std::string& reason) {
  if (error != nullptr) *error = reason;
  return std::nullopt;
}

// The height comes from the number of rows, so the two agree. Row lengths are not checked against
// the width; encode() and source() pad or cut them.
RstTestPnm make(RstTestPnm::Format format, uint32_t width, uint32_t depth, uint32_t maxval,
                std::vector<RstTestPnm::Row> rows) {
  RstTestPnm p;
  p.format = format;
  p.width = width;
  p.height = static_cast<uint32_t>(rows.size());
  p.depth = depth;
  p.maxval = maxval;
  p.rows = std::move(rows);
  return p;
}

}  // namespace

RstTestPnm RstTestPnm::pbm(uint32_t width, std::vector<Row> rows) {
  return make(Format::kPbm, width, 1, 1, std::move(rows));
}

RstTestPnm RstTestPnm::pgm(uint32_t width, std::vector<Row> rows, uint32_t maxval) {
  return make(Format::kPgm, width, 1, maxval, std::move(rows));
}

RstTestPnm RstTestPnm::ppm(uint32_t width, std::vector<Row> rows, uint32_t maxval) {
  return make(Format::kPpm, width, 3, maxval, std::move(rows));
}

RstTestPnm RstTestPnm::pam(uint32_t width, uint32_t depth, std::string tuple_type,
                           std::vector<Row> rows, uint32_t maxval) {
  RstTestPnm p = make(Format::kPam, width, depth, maxval, std::move(rows));
  p.tuple_type = std::move(tuple_type);
  return p;
}

// A bilevel row is rounded up to whole bytes: width 10 gives 17 / 8 = 2. A 16-bit RGB row of width
// 10 takes 10 * 3 * 2 = 60.
uint32_t RstTestPnm::row_bytes() const {
  if (format == Format::kPbm) return (width + 7) / 8;
  return width * depth * (maxval > 255 ? 2 : 1);
}

// Here i counts samples, not pixels: with depth 3 the second sample of pixel 2 is i = 7. In a
// bilevel row i = 10 is byte 1 shifted right by 5. An index outside the rows throws
// std::out_of_range.
uint32_t RstTestPnm::sample(uint32_t i, uint32_t y) const {
  const Row& row = rows.at(y);
  if (format == Format::kPbm) return (row.at(i / 8) >> (7 - i % 8)) & 1;
  if (maxval > 255) return static_cast<uint32_t>(row.at(2 * i) << 8 | row.at(2 * i + 1));
  return row.at(i);
}

std::vector<uint8_t> RstTestPnm::encode() const {
  std::string head = std::string(magic_of(format)) + "\n";
  if (format == Format::kPam) {
    head += "WIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) + "\nDEPTH " +
            std::to_string(depth) + "\nMAXVAL " + std::to_string(maxval) + "\n";
    if (!tuple_type.empty()) head += "TUPLTYPE " + tuple_type + "\n";
    head += "ENDHDR\n";
  } else {
    head += std::to_string(width) + " " + std::to_string(height) + "\n";
    if (format != Format::kPbm) head += std::to_string(maxval) + "\n";
  }
  std::vector<uint8_t> out(head.begin(), head.end());
  const uint32_t n = row_bytes();
  for (uint32_t y = 0; y < height; ++y) {
    const size_t at = out.size();
    // The zero fill completes short rows and stands in for missing ones, so the output has height
    // * n pixel bytes whatever rows holds. Longer rows are cut to n.
    out.resize(at + n, 0);
    if (y < rows.size()) {
      std::copy_n(rows[y].begin(), std::min<size_t>(n, rows[y].size()), out.begin() + at);
    }
  }
  return out;
}

bool RstTestPnm::save(const std::string& path) const {
  const std::vector<uint8_t> bytes = encode();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::optional<RstTestPnm> RstTestPnm::decode(const std::vector<uint8_t>& bytes,
                                             std::string* error) {
  HeaderReader in(bytes);
  RstTestPnm p;
  const std::string magic = in.token();
  if (magic == "P4") {
    p.format = Format::kPbm;
  } else if (magic == "P5") {
    p.format = Format::kPgm;
  } else if (magic == "P6") {
    p.format = Format::kPpm;
    p.depth = 3;
  } else if (magic == "P7") {
    p.format = Format::kPam;
  } else {
    return refuse(error, "not a raw netpbm file: '" + magic + "'");
  }
  if (p.format == Format::kPam) {
    // Tracks which fields were seen, since a default value in p would hide a missing line. The
    // fields may come in any order, and a repeated one replaces the earlier value.
    bool has_width = false, has_height = false, has_depth = false, has_maxval = false;
    for (;;) {
      const std::string key = in.token();
      std::optional<uint64_t> v;
      if (key == "ENDHDR") {
        if (!in.end_line()) return refuse(error, "no pixels after ENDHDR");
        break;
      } else if (key == "TUPLTYPE") {
        p.tuple_type = in.rest_of_line();
        // Skips the number check below, as v is still empty for a tuple type.
        continue;
      } else if (key == "WIDTH" || key == "HEIGHT") {
        v = in.number(kMaxSide);
      } else if (key == "DEPTH") {
        v = in.number(16);
      } else if (key == "MAXVAL") {
        v = in.number(65535);
      } else {
        // Data that ends before ENDHDR gives an empty key and lands here, so the loop cannot run
        // forever.
        return refuse(error, "unknown PAM header line '" + key + "'");
      }
      if (!v) return refuse(error, "bad PAM " + key);
      const auto value = static_cast<uint32_t>(*v);
      if (key == "WIDTH") p.width = value, has_width = true;
      if (key == "HEIGHT") p.height = value, has_height = true;
      if (key == "DEPTH") p.depth = value, has_depth = true;
      if (key == "MAXVAL") p.maxval = value, has_maxval = true;
    }
    if (!has_width || !has_height || !has_depth || !has_maxval) {
      return refuse(error, "PAM header lacks WIDTH, HEIGHT, DEPTH or MAXVAL");
    }
  } else {
    const auto w = in.number(kMaxSide);
    const auto h = in.number(kMaxSide);
    if (!w || !h) return refuse(error, "bad width or height");
    p.width = static_cast<uint32_t>(*w);
    p.height = static_cast<uint32_t>(*h);
    if (p.format == Format::kPbm) {
      p.maxval = 1;
    } else {
      const auto m = in.number(65535);
      if (!m) return refuse(error, "bad maxval");
      p.maxval = static_cast<uint32_t>(*m);
    }
    if (!in.end_header()) return refuse(error, "no pixels after the header");
  }
  // Held in 64 bits so that the product with the height cannot wrap. The row itself is at most
  // 2^20 * 16 * 2 = 2^25 bytes.
  const uint64_t n = p.row_bytes();
  if (n * p.height > kMaxBytes) return refuse(error, "image too large");
  // The reader never moves past the end, so the subtraction cannot go below zero. Bytes after the
  // last row are ignored.
  if (bytes.size() - in.at() < n * p.height) return refuse(error, "pixels cut short");
  p.rows.reserve(p.height);
  auto at = bytes.begin() + static_cast<std::ptrdiff_t>(in.at());
  for (uint32_t y = 0; y < p.height; ++y, at += static_cast<std::ptrdiff_t>(n)) {
    p.rows.emplace_back(at, at + static_cast<std::ptrdiff_t>(n));
    if (p.format == Format::kPbm && p.width % 8 != 0) {
      // Clears the unused low bits, so equal images have equal rows. For width 10 the shift by 2
      // gives 0x3FC0, whose low byte 0xC0 keeps two pixels. At a multiple of 8 the mask would be 0
      // and wipe the byte, hence the condition.
      p.rows.back().back() &= static_cast<uint8_t>(0xFF00 >> (p.width % 8));
    }
  }
  return p;
}

std::optional<RstTestPnm> RstTestPnm::load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse(error, "cannot read " + path);
  // The extra parentheses keep this from being parsed as a function declaration. The stream buffer
  // iterators keep whitespace bytes, which may be pixels.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  return decode(bytes, error);
}

namespace {

// Netpbm stores 16-bit samples most significant byte first; pipeline lines
// hold them in the machine's order.
void swap_16(std::vector<uint8_t>& row) {
  // The swap is its own inverse, so source() and from_node() share it.
  if constexpr (std::endian::native == std::endian::little) {
    for (size_t i = 0; i + 1 < row.size(); i += 2) std::swap(row[i], row[i + 1]);
  }
}

}  // namespace

RstHeader RstTestPnm::header() const {
  // The reversed gray type matches the file's 1 for black, so source() hands out the bits
  // unchanged.
  if (format == Format::kPbm)
    return RstHeader(width, height, 1, 1, 0, RstColorType::gray_reverse());
  // Samples are not scaled: maxval 100 gives 8-bit lines with the values as they are. A depth
  // above 4 leaves the type null.
  const uint32_t bits = maxval > 255 ? 16 : 8;
  const RstColorType* type = nullptr;
  if (depth == 1 || depth == 2) type = RstColorType::gray();
  if (depth == 3 || depth == 4) type = RstColorType::rgb();
  return RstHeader(width, height, bits, depth, 0, type);
}

RstTestSource* RstTestPnm::source(RstTestLog* log, const std::string& name) const {
  RstTestSource::Config config;
  config.header = header();
  config.lines = rows;
  // Works on the copy in config, so rows stays in file order. Padding comes before the swap so
  // that each row has its full length.
  for (Row& row : config.lines) {
    row.resize(row_bytes(), 0);
    if (maxval > 255) swap_16(row);
  }
  config.log = log;
  config.name = name;
  return RstTestSource::create(std::move(config));
}

// Reads from where the node stands, without resetting or ending it: the caller still owns the
// node, with its lines used up.
std::optional<RstTestPnm> RstTestPnm::from_node(RstRead* node, std::string* error) {
  const RstHeader h(*node);
  if (h.encode_type != 0) return refuse(error, "coded lines");
  const bool bilevel = h.bits_per_sample == 1 && h.samples_per_pixel == 1;
  if (!bilevel && h.bits_per_sample != 8 && h.bits_per_sample != 16) {
    return refuse(error, "depth not 1, 8 or 16");
  }
  // The same bounds as in decode(), which also keep row_bytes() within 32 bits.
  if (h.samples_per_pixel == 0 || h.samples_per_pixel > 16 || h.width == 0 || h.height == 0 ||
      h.width > kMaxSide || h.height > kMaxSide) {
    return refuse(error, "size out of range");
  }
  RstTestPnm p;
  p.width = h.width;
  p.height = h.height;
  p.depth = h.samples_per_pixel;
  p.maxval = bilevel ? 1 : (h.bits_per_sample == 16 ? 65535 : 255);
  if (bilevel) {
    p.format = Format::kPbm;
  } else if (p.depth == 1) {
    p.format = Format::kPgm;
  } else if (p.depth == 3) {
    p.format = Format::kPpm;
  } else {
    p.format = Format::kPam;
    // Other depths leave the tuple type empty, and encode() then writes no TUPLTYPE line.
    if (p.depth == 2) p.tuple_type = "GRAYSCALE_ALPHA";
    if (p.depth == 4) p.tuple_type = h.color_type && h.color_type->is_cmyk() ? "CMYK" : "RGB_ALPHA";
  }
  // Needs format, width, depth and maxval, all set above.
  const uint64_t n = p.row_bytes();
  if (n * p.height > kMaxBytes || node->line_bytes() < n) return refuse(error, "line size");
  // In plain gray 0 is black, the opposite of PBM, so the bits are flipped. Without a color type
  // they are taken as they are.
  const bool invert = bilevel && h.color_type != nullptr && h.color_type->is_gray();
  // Sized by the node's own line_bytes(), which may exceed n; read() must still return exactly n.
  std::vector<uint8_t> line(node->line_bytes());
  for (uint32_t y = 0; y < h.height; ++y) {
    if (node->read(line.data()) != n) {
      return refuse(error, "line " + std::to_string(y) + " missing or of another size");
    }
    Row row(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(n));
    if (invert) {
      for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
    }
    // Has to follow the inversion, which would set cleared padding bits to 1. Width 13 keeps the
    // top five bits, mask 0xF8.
    if (bilevel && h.width % 8 != 0) row.back() &= static_cast<uint8_t>(0xFF00 >> (h.width % 8));
    if (p.maxval > 255) swap_16(row);
    p.rows.push_back(std::move(row));
  }
  return p;
}
