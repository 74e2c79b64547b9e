// Test kit of the PDF core: files made from bytes, a guarded runner, and the
// encoders (zlib, LZW with early change, ASCII85, ASCIIHex, run-length, the PNG
// and TIFF predictors) that make filter inputs in code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfObject.h"
#include "raster/mrc/pdf/PdfPageTable.h"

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

// One cross-reference entry a fixture writes: type 0 free, 1 in use, 2 in an
// object stream (fields as the cross-reference stream holds them).
struct PdfXrefRow {
  int32_t number;
  int32_t type;
  uint64_t field1;
  uint64_t field2;
};

// Writes a PDF file object by object, with classic or stream cross-reference
// sections; an incremental update is more objects and a section with Prev.
class PdfBuilder {
 public:
  explicit PdfBuilder(const std::string& header = "%PDF-1.7\n");
  // "n 0 obj\n" body "\nendobj\n"; the row of the object at its offset.
  PdfXrefRow object(int32_t number, const std::string& body);
  void raw(const std::string& bytes) { bytes_ += bytes; }
  size_t size() const { return bytes_.size(); }
  // A classic section: the rows in subsections of consecutive numbers, then
  // "trailer << entries >>". Returns the section's offset.
  size_t classic_section(std::vector<PdfXrefRow> rows, const std::string& entries);
  // A cross-reference stream object (unfiltered) with fields of widths w and
  // Index made of the runs of consecutive numbers; the stream's own row is
  // added. Returns the object's offset.
  size_t stream_section(int32_t number, std::vector<PdfXrefRow> rows, std::array<int, 3> w,
                        const std::string& entries);
  // "startxref\n" offset "\n%%EOF\n"; the whole file.
  const std::string& finish(size_t startxref);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// What pdfGetInfo gives for a file, copied out before the document closes.
struct PdfPageSummary {
  std::optional<PdfRect> media_box;
  std::optional<PdfRect> crop_box;
  int32_t rotate;
  bool has_contents;
  bool has_resources;
};

struct PdfDocSummary {
  int32_t open_code = 0;
  int32_t code = 0;  // of pdfGetInfo
  int32_t close_code = 0;
  int32_t page_count = 0;
  int32_t version = 0;
  std::optional<std::string> title, author, subject, keywords, creator, producer, creation_date,
      mod_date;
  std::vector<PdfPageSummary> pages;
};

// Opens a file, reads its information and pages, closes it.
PdfDocSummary pdf_summary_of_path(const std::string& path);
PdfDocSummary pdf_summary(const std::string& bytes);

// The body of an object stream holding (number, object text) in order.
std::string pdf_object_stream(const std::vector<std::pair<int32_t, std::string>>& objects);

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

// A one-page file: the catalog (1), the page tree (2) and the page (3) with
// the page entries given (MediaBox, Resources, Contents, ...), then the given
// objects numbered from 4.
std::string pdf_page_file(const std::string& page_entries, const std::vector<std::string>& objects);
// As pdf_page_file with one page object per entry (3, 4, ...), the given
// objects numbered after the pages.
std::string pdf_pages_file(const std::vector<std::string>& pages,
                           const std::vector<std::string>& objects);

// An image XObject: "/Type /XObject /Subtype /Image" entries, then data.
std::string pdf_image(const std::string& entries, const std::string& data);
// An 8 x 2 image mask without filter.
std::string pdf_mask_image();
// A 612 x 792 page (more page entries in page_extra) whose content stream is
// object 4 and whose Resources dictionary holds resources; the given objects
// are numbered from 5.
std::string pdf_content_page(const std::string& content, const std::string& resources,
                             const std::vector<std::string>& objects,
                             const std::string& page_extra = "");

// What pdfGetPage gives for a page, copied out before the document closes.
struct PdfPageRun {
  int32_t open_code = 0;
  int32_t info_code = 0;
  int32_t code = 0;  // of pdfGetPage
  int32_t close_code = 0;
  bool has_header = false;
  PdfTableHeader header{};
  std::vector<PdfImageRecord> records;
  // The decoded samples of each record, empty for one read from the file.
  std::vector<std::string> samples;
  bool has_end = false;
  PdfTableEnd end{};
};

// Opens a file, reads its information, runs page n and closes it.
PdfPageRun pdf_run_page_of_path(const std::string& path, int32_t n);
PdfPageRun pdf_run_page(const std::string& bytes, int32_t n = 1);
// The runs of pages 1 to the page count of one open document.
std::vector<PdfPageRun> pdf_run_pages_of_path(const std::string& path);
std::vector<PdfPageRun> pdf_run_pages(const std::string& bytes);
