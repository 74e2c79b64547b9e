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
};
