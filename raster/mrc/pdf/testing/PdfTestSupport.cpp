/*
 * Builds small PDF files and encoded streams in memory, runs the PDF code on them and gathers the
 * outcome as plain values. The builders nest: data becomes a stream body, PdfBuilder appends
 * bodies as numbered objects and returns a row with each offset, and a cross-reference section is
 * written from those rows before finish ends the file. The runners put the bytes in a temporary
 * file, open it, read it and copy the results out before closing. pdfOpen hands back a code and no
 * handle, so the steps of one run share the currently open document.
 */
#include "raster/mrc/pdf/testing/PdfTestSupport.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

#include "raster/mrc/pdf/PdfDocument.h"
#include "raster/mrc/pdf/PdfFilters.h"

// mkstemp replaces the X characters in name with a unique suffix, so the array must be writable.
// The file stays on disk until the caller unlinks the returned path.
std::string pdf_write_temp(const std::string& bytes) {
  char name[] = "/tmp/pdfcoreXXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < bytes.size()) {
    // write may accept fewer bytes than asked, so the loop goes on from the first byte not yet
    // written.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
  return name;
}

// A failed open does not throw; the code is kept, and callers check open_code before they use the
// document.
PdfTestFile::PdfTestFile(const std::string& bytes) : path_(pdf_write_temp(bytes)) {
  open_code_ = pdfOpen(path_.c_str());
}

PdfTestFile::~PdfTestFile() {
  pdfClose();
  unlink(path_.c_str());
}

namespace {
void run_function(void* f) { (*static_cast<const std::function<void()>*>(f))(); }
}  // namespace

// The guarded call takes a plain function and a void pointer, so the address of f travels through
// the pointer and run_function turns it back. The const_cast only serves that passage, since
// run_function restores the const. The result is the code from pdfGuarded.
int32_t pdf_run(const std::function<void()>& f) {
  return pdfGuarded(run_function, const_cast<std::function<void()>*>(&f));
}

std::string pdf_read_all(PdfStreamReader* reader) {
  std::string out;
  for (int c = pdfReaderGetByte(reader); c >= 0; c = pdfReaderGetByte(reader)) {
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// Length counts data alone; the line feed before endstream lies outside it.
std::string pdf_stream_object(const std::string& entries, const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " " + entries + " >>\nstream\n" + data +
         "\nendstream\n";
}

// Reads the object at the start of the file and decodes its stream into out. The output is cleared
// only once the file has opened, so a failed open leaves it as it was.
int32_t pdf_decode(const std::string& file, std::string* out) {
  PdfTestFile f(file);
  if (f.open_code() != 0) return f.open_code();
  out->clear();
  return pdf_run([&] {
    PdfStreamReader* r = pdfReaderCreate(0, -1, 0);
    PdfObject* o = pdfReadObject(r);
    if (o->kind != kPdfStream) pdfRaise(kPdfWrongKind);
    // Bytes are kept as they come, so that a failing stream still shows them.
    for (int c = pdfReaderGetByte(o->stream); c >= 0; c = pdfReaderGetByte(o->stream)) {
      out->push_back(static_cast<char>(c));
    }
    pdfReaderClose(o->stream);
  });
}

// The catalog is object 1 and an empty page tree object 2, so the caller's first object gets
// number 3.
std::string pdf_file(const std::vector<std::string>& objects) {
  std::vector<std::string> all = {"<< /Type /Catalog /Pages 2 0 R >>",
                                  "<< /Type /Pages /Kids [] /Count 0 >>"};
  all.insert(all.end(), objects.begin(), objects.end());
  std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < all.size(); ++i) {
    // The offset is taken before the object is appended, because the table must point at the first
    // byte of its number.
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + all[i] + "\nendobj\n";
  }
  const size_t xref = file.size();
  // The count is one more than the number of objects, for the free entry 0 that heads the table.
  file += "xref\n0 " + std::to_string(all.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    // Each entry must be exactly 20 bytes: 10 digits, a space, 5 digits, a space, the letter, a
    // space and a line feed.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    file += line;
  }
  file += "trailer\n<< /Size " + std::to_string(all.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return file;
}

PdfBuilder::PdfBuilder(const std::string& header) : bytes_(header) {}

// The returned row has type 1, the offset as field1 and generation 0 as field2. The builder does
// not keep it, so the caller collects the rows for a section.
PdfXrefRow PdfBuilder::object(int32_t number, const std::string& body) {
  const size_t offset = bytes_.size();
  bytes_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  return PdfXrefRow{number, 1, offset, 0};
}

namespace {

// Runs of consecutive numbers: (first, count) pairs over rows sorted by number.
std::vector<std::pair<int32_t, int32_t>> runs_of(std::vector<PdfXrefRow>& rows) {
  std::sort(rows.begin(), rows.end(),
            [](const PdfXrefRow& a, const PdfXrefRow& b) { return a.number < b.number; });
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (const PdfXrefRow& r : rows) {
    if (!runs.empty() && runs.back().first + runs.back().second == r.number) {
      ++runs.back().second;
    } else {
      runs.emplace_back(r.number, 1);
    }
  }
  return runs;
}

}  // namespace

// Takes the rows by value, so the sorting does not disturb the caller's list. The trailer holds
// just the given entries, so Size and Root must be among them. The returned offset is what finish
// or a later section can refer to.
size_t PdfBuilder::classic_section(std::vector<PdfXrefRow> rows, const std::string& entries) {
  const size_t offset = bytes_.size();
  const auto runs = runs_of(rows);
  bytes_ += "xref\n";
  size_t at = 0;
  for (const auto& [first, count] : runs) {
    bytes_ += std::to_string(first) + " " + std::to_string(count) + "\n";
    // The index at is not reset between runs, as it walks the sorted rows once across all of them.
    for (int32_t i = 0; i < count; ++i, ++at) {
      char line[40];
      std::snprintf(line, sizeof line, "%010llu %05llu %c \n",
                    static_cast<unsigned long long>(rows[at].field1),
                    static_cast<unsigned long long>(rows[at].field2),
                    rows[at].type == 0 ? 'f' : 'n');
      bytes_ += line;
    }
  }
  bytes_ += "trailer\n<< " + entries + " >>\n";
  return offset;
}

size_t PdfBuilder::stream_section(int32_t number, std::vector<PdfXrefRow> rows,
                                  std::array<int, 3> w, const std::string& entries) {
  const size_t offset = bytes_.size();
  // The section is itself an object and lists itself; its offset is already known because nothing
  // has been appended since it was taken.
  rows.push_back(PdfXrefRow{number, 1, offset, 0});
  // This must come before the data is built, since it sorts the rows and the Index pairs describe
  // that order.
  const auto runs = runs_of(rows);
  std::string data;
  for (const PdfXrefRow& r : rows) {
    const uint64_t fields[3] = {static_cast<uint64_t>(r.type), r.field1, r.field2};
    for (int f = 0; f < 3; ++f) {
      for (int b = w[f] - 1; b >= 0; --b) {
        // Fields are written with the high byte first: 300 in two bytes gives 1 and 44. A width of
        // 0 writes nothing, and a value too wide loses its high bytes. Positions from the ninth
        // byte up are filled with 0, because shifting a 64-bit value by 64 or more is undefined.
        data += static_cast<char>(b < 8 ? (fields[f] >> (8 * b)) & 0xFF : 0);
      }
    }
  }
  std::string index;
  for (const auto& [first, count] : runs) {
    index += std::to_string(first) + " " + std::to_string(count) + " ";
  }
  const std::string stream =
      pdf_stream_object("/Type /XRef /Index [" + index + "] /W [" + std::to_string(w[0]) + " " +
                            std::to_string(w[1]) + " " + std::to_string(w[2]) + "] " + entries,
                        data);
  bytes_ += std::to_string(number) + " 0 obj\n" + stream + "endobj\n";
  return offset;
}

// Appends to the builder's own buffer, so it comes after the last section. The returned reference
// is valid only while the builder lives.
const std::string& PdfBuilder::finish(size_t startxref) {
  bytes_ += "startxref\n" + std::to_string(startxref) + "\n%%EOF\n";
  return bytes_;
}

namespace {
// Keeps a missing entry, which is a null pointer, apart from one that is present but empty.
std::optional<std::string> string_of(const char* s) {
  if (s == nullptr) return std::nullopt;
  return std::string(s);
}
}  // namespace

// Strings and boxes are copied into the summary before pdfClose, so it does not depend on the
// document afterwards. If the open or the info call fails, the page list stays empty.
PdfDocSummary pdf_summary_of_path(const std::string& path) {
  PdfDocSummary s;
  s.open_code = pdfOpen(path.c_str());
  if (s.open_code != 0) return s;
  PdfDocInfo info{};
  s.code = pdfGetInfo(&info);
  if (s.code == 0) {
    s.page_count = info.page_count;
    s.version = info.version;
    s.title = string_of(info.title);
    s.author = string_of(info.author);
    s.subject = string_of(info.subject);
    s.keywords = string_of(info.keywords);
    s.creator = string_of(info.creator);
    s.producer = string_of(info.producer);
    s.creation_date = string_of(info.creation_date);
    s.mod_date = string_of(info.mod_date);
    for (int32_t n = 1; n <= info.page_count; ++n) {
      const PdfPage* page = nullptr;
      // A raise inside pdfPageAt ends the guarded call and leaves page null, which stops the loop
      // with the pages gathered so far.
      pdf_run([&] { page = pdfPageAt(n); });
      if (page == nullptr) break;
      PdfPageSummary p{};
      if (page->media_box != nullptr) p.media_box = *page->media_box;
      if (page->crop_box != nullptr) p.crop_box = *page->crop_box;
      p.rotate = page->rotate;
      p.has_contents = page->contents != nullptr;
      p.has_resources = page->resources != nullptr;
      s.pages.push_back(p);
    }
  }
  s.close_code = pdfClose();
  return s;
}

PdfDocSummary pdf_summary(const std::string& bytes) {
  const std::string path = pdf_write_temp(bytes);
  PdfDocSummary s = pdf_summary_of_path(path);
  unlink(path.c_str());
  return s;
}

// The header pairs each number with an offset counted from First, the header's length. Objects 5
// (null) and 6 (true) give the header "5 0 6 5 " and First 8, since the first text and its line
// feed take 5 bytes.
std::string pdf_object_stream(const std::vector<std::pair<int32_t, std::string>>& objects) {
  std::string header;
  std::string body;
  for (const auto& [number, text] : objects) {
    header += std::to_string(number) + " " + std::to_string(body.size()) + " ";
    body += text + "\n";
  }
  return pdf_stream_object("/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " +
                               std::to_string(header.size()),
                           header + body);
}

// The same seed gives the same bytes on each run. Values lie in 0 to alphabet - 1, so a small
// alphabet gives repetitive data; alphabet must not be 0, as it is a divisor.
std::string random_bytes(size_t n, uint32_t seed, int alphabet) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() % static_cast<uint32_t>(alphabet));
  return s;
}

std::string zlib_compress(const std::string& data) {
  // compressBound gives a size the result cannot exceed; compress then sets size to the real
  // length, and out is cut to it.
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size,
               reinterpret_cast<const Bytef*>(data.data()), data.size()) != Z_OK) {
    std::abort();
  }
  out.resize(size);
  return out;
}

// Packs codes with the high bit first, from 9 up to 12 bits wide. Code 256 clears the table, 257
// ends the data and new entries start at 258. The data AAA gives 256, 65, 258, 257: the first pair
// is added as 258 and matched at once by the rest.
std::string lzw_encode(const std::string& data) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  int width = 9;
  auto put = [&](int code) {
    bits = (bits << width) | static_cast<uint32_t>(code);
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<char>((bits >> (count - 8)) & 0xFF));
      count -= 8;
    }
    // Drops the bits already written. At most 7 stay behind, so adding a 12-bit code cannot
    // overflow the 32 bits.
    bits &= (1u << count) - 1;
  };
  std::map<std::pair<int, int>, int> table;
  int next = 258;
  put(256);
  int prefix = -1;
  int since_clear = 0;
  for (unsigned char c : data) {
    if (prefix < 0) {
      prefix = c;
      continue;
    }
    auto it = table.find({prefix, c});
    if (it != table.end()) {
      prefix = it->second;
      continue;
    }
    put(prefix);
    ++since_clear;
    table[{prefix, c}] = next++;
    // The decoder adds its entries one code later and widens one code early.
    if (next >= (1 << width) && width < 12) ++width;
    // Restarts before the codes outgrow 12 bits. The clear code goes out at the old width, and
    // only then does the width return to 9.
    if (next >= 4094) {
      put(256);
      table.clear();
      next = 258;
      width = 9;
      since_clear = 0;
    }
    // The byte that broke the match has not been written yet, so it begins the next string, even
    // after a clear.
    prefix = c;
  }
  if (prefix >= 0) {
    put(prefix);
    // The decoder adds an entry for this code unless it is the first.
    if (since_clear > 0 && ++next >= (1 << width) && width < 12) ++width;
  }
  put(257);
  if (count > 0) out.push_back(static_cast<char>((bits << (8 - count)) & 0xFF));
  return out;
}

// A short last group of n bytes is padded with zeros and written as n + 1 digits: the single byte
// A gives 5l. The z form stands for four real zero bytes only, so a padded group of zeros is
// spelled out.
std::string ascii85_encode(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 4) {
    const size_t n = std::min<size_t>(4, data.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      v = (v << 8) | (k < n ? static_cast<unsigned char>(data[i + k]) : 0);
    }
    if (n == 4 && v == 0) {
      out += 'z';
      continue;
    }
    char digits[5];
    for (int k = 4; k >= 0; --k) {
      // The remainder is the lowest digit, so the array is filled from the back.
      digits[k] = static_cast<char>('!' + v % 85);
      v /= 85;
    }
    out.append(digits, n + 1);
    if (i % 64 == 0) out += '\n';
  }
  return out + "~>";
}

std::string ascii_hex_encode(const std::string& data) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
    // Puts white space after every third byte, a line feed first and then a space by turns, which
    // a decoder has to skip.
    if (i % 3 == 2) out += (i % 2) ? ' ' : '\n';
  }
  return out + ">";
}

// A run of 2 to 128 equal bytes becomes 257 minus its length and the byte; a literal of 1 to 128
// bytes is led by its length minus 1. So aaabc gives 254, a, 1, b, c, and 128 ends the data.
std::string run_length_encode(const std::string& data) {
  std::string out;
  size_t i = 0;
  while (i < data.size()) {
    size_t run = 1;
    while (i + run < data.size() && run < 128 && data[i + run] == data[i]) ++run;
    if (run >= 2) {
      out += static_cast<char>(257 - run);
      out += data[i];
      i += run;
      continue;
    }
    size_t lit = 1;
    // A literal stops just before two equal bytes, so that the next round can write them as a run.
    while (i + lit < data.size() && lit < 128 &&
           !(i + lit + 1 < data.size() && data[i + lit] == data[i + lit + 1])) {
      ++lit;
    }
    out += static_cast<char>(lit - 1);
    out.append(data, i, lit);
    i += lit;
  }
  return out + static_cast<char>(128);
}

// Writes a type byte before each row, cycling through types, and then the differences modulo 256.
// With type 1 and bpp 1, the row 10, 12, 11 gives 1, 10, 2, 255. Neighbours are taken from the
// original bytes, not the differences. row_length must be positive and types must not be empty.
std::string png_predict(const std::string& data, size_t row_length, size_t bpp,
                        const std::vector<int>& types) {
  std::string out;
  std::string previous(row_length, '\0');
  for (size_t r = 0; r * row_length < data.size(); ++r) {
    const std::string row = data.substr(r * row_length, row_length);
    const int type = types[r % types.size()];
    out += static_cast<char>(type);
    for (size_t i = 0; i < row.size(); ++i) {
      const int x = static_cast<unsigned char>(row[i]);
      const int left = i >= bpp ? static_cast<unsigned char>(row[i - bpp]) : 0;
      const int up = static_cast<unsigned char>(previous[i]);
      const int ul = i >= bpp ? static_cast<unsigned char>(previous[i - bpp]) : 0;
      int pred = 0;
      if (type == 1) pred = left;
      if (type == 2) pred = up;
      if (type == 3) pred = (left + up) / 2;
      if (type == 4) {
        // Picks the neighbour closest to left + up - ul, with ties going to left, then up. For
        // left 10, up 20 and ul 12 the estimate is 18, the distances are 8, 2 and 6, and up is
        // chosen.
        const int p = left + up - ul;
        const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - ul);
        pred = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : ul);
      }
      out += static_cast<char>(x - pred);
    }
    previous = row;
  }
  return out;
}

// Subtracts the byte one pixel to the left, so 10, 12, 15 with one colour gives 10, 2, 3. The
// first colors bytes of a row stay as they are. It reads from data because out already holds
// differences.
std::string tiff_predict(const std::string& data, size_t row_length, size_t colors) {
  std::string out = data;
  for (size_t r = 0; r * row_length < data.size(); ++r) {
    for (size_t i = colors; i < row_length && r * row_length + i < data.size(); ++i) {
      out[r * row_length + i] =
          static_cast<char>(data[r * row_length + i] - data[r * row_length + i - colors]);
    }
  }
  return out;
}

// Pages take the numbers from 3 on, and the extra objects follow them: with two pages the first
// extra object is 5. Callers need this to write their references.
std::string pdf_pages_file(const std::vector<std::string>& pages,
                           const std::vector<std::string>& objects) {
  PdfBuilder b("%PDF-1.4\n");
  std::vector<PdfXrefRow> rows;
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(i + 3) + " 0 R ";
  rows.push_back(b.object(1, "<< /Type /Catalog /Pages 2 0 R >>"));
  rows.push_back(b.object(
      2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>"));
  int32_t number = 3;
  for (const std::string& page : pages) {
    rows.push_back(b.object(number++, "<< /Type /Page /Parent 2 0 R " + page + " >>"));
  }
  for (const std::string& object : objects) rows.push_back(b.object(number++, object));
  rows.push_back(PdfXrefRow{0, 0, 0, 65535});
  // number now stands one past the last object, which is the value Size needs.
  const size_t xref = b.classic_section(rows, "/Size " + std::to_string(number) + " /Root 1 0 R");
  return b.finish(xref);
}

std::string pdf_page_file(const std::string& page_entries,
                          const std::vector<std::string>& objects) {
  return pdf_pages_file({page_entries}, objects);
}

std::string pdf_image(const std::string& entries, const std::string& data) {
  return pdf_stream_object("/Type /XObject /Subtype /Image " + entries, data);
}

// Eight pixels at one bit fill one byte, so the two rows need two bytes of data.
std::string pdf_mask_image() {
  return pdf_image("/Width 8 /Height 2 /ImageMask true /BitsPerComponent 1", "\x0F\xF0");
}

// The single page is object 3 and its content stream comes first after it as object 4. The
// caller's objects therefore start at 5, the number to use in resources.
std::string pdf_content_page(const std::string& content, const std::string& resources,
                             const std::vector<std::string>& objects,
                             const std::string& page_extra) {
  std::vector<std::string> all = {pdf_stream_object("", content)};
  all.insert(all.end(), objects.begin(), objects.end());
  return pdf_page_file(
      "/MediaBox [0 0 612 792] /Resources << " + resources + " >> /Contents 4 0 R " + page_extra,
      all);
}

namespace {

// Copies the table at head into run.
void copy_table(const PdfTableNode* head, PdfPageRun* run) {
  if (head == nullptr) return;
  run->has_header = true;
  run->header = head->header;
  for (const PdfTableNode* node = head->next; node != nullptr; node = node->next) {
    if (node->next == nullptr && node->end.marker == kPdfTableEndMarker) {
      run->has_end = true;
      run->end = node->end;
    } else {
      run->records.push_back(node->record);
      // An empty string is added even for a record without samples, so samples and records keep
      // the same index.
      run->samples.emplace_back();
      if (node->samples != nullptr) {
        run->samples.back().assign(reinterpret_cast<const char*>(node->samples),
                                   static_cast<size_t>(node->record.data_size));
      }
    }
  }
}

}  // namespace

// Each run starts as a copy of first and so carries the open and info codes. A page that fails
// keeps its code and does not stop the others. If no page was run, one entry still reports the
// codes.
std::vector<PdfPageRun> pdf_run_pages_of_path(const std::string& path) {
  std::vector<PdfPageRun> runs;
  PdfPageRun first;
  first.open_code = pdfOpen(path.c_str());
  if (first.open_code == 0) {
    PdfDocInfo info{};
    first.info_code = pdfGetInfo(&info);
    for (int32_t n = 1; first.info_code == 0 && n <= info.page_count; ++n) {
      PdfPageRun run = first;
      void* table = nullptr;
      run.code = pdfGetPage(n, &table);
      if (run.code == 0) copy_table(static_cast<const PdfTableNode*>(table), &run);
      runs.push_back(run);
    }
  }
  const int32_t close_code = pdfClose();
  if (runs.empty()) runs.push_back(first);
  for (PdfPageRun& run : runs) run.close_code = close_code;
  return runs;
}

// Fetches page n only after pdfGetInfo has succeeded, and closes whatever the earlier steps
// returned.
PdfPageRun pdf_run_page_of_path(const std::string& path, int32_t n) {
  PdfPageRun run;
  run.open_code = pdfOpen(path.c_str());
  if (run.open_code == 0) {
    PdfDocInfo info{};
    run.info_code = pdfGetInfo(&info);
    if (run.info_code == 0) {
      void* table = nullptr;
      run.code = pdfGetPage(n, &table);
      if (run.code == 0) copy_table(static_cast<const PdfTableNode*>(table), &run);
    }
  }
  run.close_code = pdfClose();
  return run;
}

PdfPageRun pdf_run_page(const std::string& bytes, int32_t n) {
  const std::string path = pdf_write_temp(bytes);
  PdfPageRun run = pdf_run_page_of_path(path, n);
  unlink(path.c_str());
  return run;
}

std::vector<PdfPageRun> pdf_run_pages(const std::string& bytes) {
  const std::string path = pdf_write_temp(bytes);
  std::vector<PdfPageRun> runs = pdf_run_pages_of_path(path);
  unlink(path.c_str());
  return runs;
}
