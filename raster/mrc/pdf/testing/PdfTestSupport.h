// Test kit of the PDF core: files made from bytes, a guarded runner, and the
// encoders (zlib, LZW with early change, ASCII85, ASCIIHex, run-length, the PNG
// and TIFF predictors) that make filter inputs in code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfObject.h"

// Writes bytes to a fresh temporary file and opens it as the document; closes
// the document and removes the file when it goes.
class PdfTestFile {
 public:
  explicit PdfTestFile(const std::string& bytes);
  ~PdfTestFile();
  PdfTestFile(const PdfTestFile&) = delete;
  PdfTestFile& operator=(const PdfTestFile&) = delete;
  int32_t open_code() const { return open_code_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int32_t open_code_;
};

std::string pdf_write_temp(const std::string& bytes);

// Runs f under the error exit; 0 or the code raised.
int32_t pdf_run(const std::function<void()>& f);

// Every byte the reader delivers, up to its end.
std::string pdf_read_all(PdfStreamReader* reader);

// "<< /Length n entries >>\nstream\n" data "\nendstream\n"
std::string pdf_stream_object(const std::string& entries, const std::string& data);
// Opens the bytes of one stream object, reads its decoded data; the code raised.
int32_t pdf_decode(const std::string& file, std::string* out);

// A whole PDF file: a catalog and an empty page tree as objects 1 and 2, the
// given objects numbered from 3, a classic cross-reference table.
std::string pdf_file(const std::vector<std::string>& objects);

std::string random_bytes(size_t n, uint32_t seed, int alphabet = 256);

std::string zlib_compress(const std::string& data);
std::string lzw_encode(const std::string& data);
std::string ascii85_encode(const std::string& data);
std::string ascii_hex_encode(const std::string& data);
std::string run_length_encode(const std::string& data);
// Filters rows of row_length bytes with the PNG filter type of each row (type
// cycles through types), left distance bpp; each row gets its type byte.
std::string png_predict(const std::string& data, size_t row_length, size_t bpp,
                        const std::vector<int>& types);
std::string tiff_predict(const std::string& data, size_t row_length, size_t colors);
