// Netpbm images for tests that hand pictures to independent tools or read
// theirs: PBM (P4), PGM (P5), PPM (P6) and PAM (P7), in their raw forms.
// Rows are kept as stored: a PBM row packs 1-bit pixels most significant bit
// first, 1 = black, with the pad bits of the last byte cleared; the other
// formats hold `depth` samples per pixel, one byte each up to maxval 255 and
// two bytes (most significant first) above.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class RstHeader;
class RstRead;
class RstTestLog;
class RstTestSource;

struct RstTestPnm {
  enum class Format { kPbm, kPgm, kPpm, kPam };
  using Row = std::vector<uint8_t>;

  Format format = Format::kPgm;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;      // samples per pixel: 1 for PBM and PGM, 3 for PPM
  uint32_t maxval = 255;   // 1 for PBM
  std::string tuple_type;  // PAM only; may be empty
  std::vector<Row> rows;

  // Images of the given rows; the height is the number of rows.
  static RstTestPnm pbm(uint32_t width, std::vector<Row> rows);
  static RstTestPnm pgm(uint32_t width, std::vector<Row> rows, uint32_t maxval = 255);
  static RstTestPnm ppm(uint32_t width, std::vector<Row> rows, uint32_t maxval = 255);
  static RstTestPnm pam(uint32_t width, uint32_t depth, std::string tuple_type,
                        std::vector<Row> rows, uint32_t maxval = 255);

  // Bytes of one stored row.
  uint32_t row_bytes() const;
  // Sample i of row y, counting samples across the row (PBM: the bit, 1 = black).
  uint32_t sample(uint32_t i, uint32_t y) const;

  // The file's bytes. Rows of the wrong size are cut or padded with zeros.
  std::vector<uint8_t> encode() const;
  // Writes the file; false when it cannot be written.
  bool save(const std::string& path) const;

  // Parses a raw PBM, PGM, PPM or PAM; nothing, with the reason in `error`,
  // when the header is malformed, the sizes are out of range or the pixels
  // are short. Pad bits of PBM rows are cleared.
  static std::optional<RstTestPnm> decode(const std::vector<uint8_t>& bytes,
                                          std::string* error = nullptr);
  static std::optional<RstTestPnm> load(const std::string& path, std::string* error = nullptr);

  // The header of the image as raw pipeline lines: PBM 1 bit of colour type
  // gray_reverse (1 = black); PGM gray, PPM RGB, PAM gray (depth 1 or 2), RGB
  // (3 or 4) or none, of 8 bits, or 16 bits above maxval 255.
  RstHeader header() const;
  // A source node delivering the rows as raw lines (16-bit samples in the
  // machine's order).
  RstTestSource* source(RstTestLog* log = nullptr, const std::string& name = "pnm") const;
  // Every line of a raw node as an image: PBM for 1 bit x 1 sample (bits
  // inverted for colour type gray), PGM for 1 sample, PPM for 3, PAM
  // otherwise (tuple type GRAYSCALE_ALPHA for 2 samples, RGB_ALPHA or CMYK
  // for 4). Nothing, with the reason in `error`, for a coded node, another
  // depth, or lines of another size or number than the header says.
  static std::optional<RstTestPnm> from_node(RstRead* node, std::string* error = nullptr);
};

// A tool's command line: `command` with the words IN and OUT replaced by the
// input and output paths, in one pass over the command, so that a path which
// itself holds "IN" or "OUT" (a random temporary folder name may) is left as
// it is.
inline std::string rst_test_tool_line(const std::string& command, const std::string& in,
                                      const std::string& out) {
  std::string line;
  for (size_t at = 0; at < command.size();) {
    if (command.compare(at, 3, "OUT") == 0) {
      line += out;
      at += 3;
    } else if (command.compare(at, 2, "IN") == 0) {
      line += in;
      at += 2;
    } else {
      line += command[at++];
    }
  }
  return line;
}
