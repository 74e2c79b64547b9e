#include "raster/mrc/pdf/testing/PdfTestSupport.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

#include "raster/mrc/pdf/PdfFilters.h"

std::string pdf_write_temp(const std::string& bytes) {
  char name[] = "/tmp/pdfcoreXXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
  return name;
}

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

std::string pdf_stream_object(const std::string& entries, const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " " + entries + " >>\nstream\n" + data +
         "\nendstream\n";
}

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

std::string pdf_file(const std::vector<std::string>& objects) {
  std::vector<std::string> all = {"<< /Type /Catalog /Pages 2 0 R >>",
                                  "<< /Type /Pages /Kids [] /Count 0 >>"};
  all.insert(all.end(), objects.begin(), objects.end());
  std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < all.size(); ++i) {
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + all[i] + "\nendobj\n";
  }
  const size_t xref = file.size();
  file += "xref\n0 " + std::to_string(all.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    file += line;
  }
  file += "trailer\n<< /Size " + std::to_string(all.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return file;
}

std::string random_bytes(size_t n, uint32_t seed, int alphabet) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() % static_cast<uint32_t>(alphabet));
  return s;
}

std::string zlib_compress(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size,
               reinterpret_cast<const Bytef*>(data.data()), data.size()) != Z_OK) {
    std::abort();
  }
  out.resize(size);
  return out;
}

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
    if (next >= 4094) {
      put(256);
      table.clear();
      next = 258;
      width = 9;
      since_clear = 0;
    }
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
    if (i % 3 == 2) out += (i % 2) ? ' ' : '\n';
  }
  return out + ">";
}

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
