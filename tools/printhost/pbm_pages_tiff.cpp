/*
 * Walks a PBM file held whole in memory and turns its P4 images into the pages of one MMR coded
 * TIFF. The file is read and its headers parsed first, giving each page's size and the offset of
 * its rows. Packing then hands those rows to the raster library page by page, through one manager
 * created with the page count. Counting uses the same reading, so both accept the same files.
 * Nothing is opened for writing until the whole input has parsed.
 */
#include "tools/printhost/pbm_pages_tiff.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "raster/codec/RstReadRawFromByteArray.h"
#include "raster/core/FileOutputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRoot.h"
#include "raster/core/RstWrite.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFMultiPageManager.h"
#include "raster/tiff/RstWriteTIFFOption.h"

namespace {

// Largest page side and PBM file taken.
constexpr std::uint32_t kMaxSide = 1u << 17;
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 32;

// Holds only a position, so it is of use only with the byte vector it was parsed from.
struct PbmPage {
  std::uint32_t width = 0, height = 0;
  std::size_t offset = 0;  // of the first row in the file's bytes
};

// The next header number at `pos`, past white space and comments.
bool header_number(const std::vector<std::uint8_t>& b, std::size_t* pos, std::uint32_t* out) {
  while (*pos < b.size()) {
    // A comment is skipped up to its newline, which the next round takes as white space.
    if (b[*pos] == '#') {
      while (*pos < b.size() && b[*pos] != '\n') ++*pos;
    } else if (b[*pos] == ' ' || b[*pos] == '\t' || b[*pos] == '\r' || b[*pos] == '\n') {
      ++*pos;
    } else {
      break;
    }
  }
  std::uint64_t v = 0;
  std::size_t start = *pos;
  // Stops once the value passes kMaxSide, so a long run of digits cannot overflow: 999999 is
  // refused, and so is 1310720, whose last digit is still taken after 131072.
  while (*pos < b.size() && b[*pos] >= '0' && b[*pos] <= '9' && v <= kMaxSide)
    v = v * 10 + std::uint64_t(b[(*pos)++] - '0');
  *out = std::uint32_t(v);
  return *pos > start && v >= 1 && v <= kMaxSide;
}

bool parse_pages(const std::vector<std::uint8_t>& b, std::vector<PbmPage>* pages) {
  std::size_t pos = 0;
  // Each page must start right where the rows before it end; even one stray byte after the last
  // page fails the file.
  while (pos < b.size()) {
    if (pos + 2 > b.size() || b[pos] != 'P' || b[pos + 1] != '4') return false;
    pos += 2;
    PbmPage p;
    if (!header_number(b, &pos, &p.width) || !header_number(b, &pos, &p.height)) return false;
    if (pos >= b.size()) return false;
    ++pos;  // the one white space byte before the rows
    // Rows are padded to whole bytes: a page 10 wide and 3 high takes 2 bytes a row, 6 in all.
    std::uint64_t bytes = std::uint64_t(p.width + 7) / 8 * p.height;
    // Compared with what is left, not added to pos, so the test cannot wrap.
    if (bytes > b.size() - pos) return false;
    p.offset = pos;
    pos += std::size_t(bytes);
    pages->push_back(p);
  }
  return !pages->empty();
}

// The bytes of the PBM file and its pages; false with a message when it
// cannot be read or is not a run of whole P4 pages.
bool read_pages(const std::string& pbm_path, std::vector<std::uint8_t>* bytes,
                std::vector<PbmPage>* pages, std::string* error) {
  std::ifstream in(pbm_path, std::ios::binary | std::ios::ate);
  std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
  // A failed open gives -1, and an empty file is refused here too; the sign is tested before the
  // cast to unsigned.
  if (size <= 0 || std::uint64_t(size) > kMaxFileBytes) {
    *error = "the driver's pages in " + pbm_path + " cannot be read";
    return false;
  }
  bytes->resize(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes->data()), size);
  if (!in || !parse_pages(*bytes, pages)) {
    *error = "the driver's output " + pbm_path + " is not a run of PBM pages";
    return false;
  }
  return true;
}

}  // namespace

int pbm_page_count(const std::string& pbm_path) {
  std::vector<std::uint8_t> bytes;
  std::vector<PbmPage> pages;
  std::string error;
  // A failed parse may leave earlier pages in the vector, so their count is not used then.
  return read_pages(pbm_path, &bytes, &pages, &error) ? int(pages.size()) : 0;
}

bool pack_pbm_pages_as_tiff(const std::string& pbm_path, const std::string& tiff_path, unsigned dpi,
                            int* page_count, std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::vector<PbmPage> pages;
  if (!read_pages(pbm_path, &bytes, &pages, error)) return false;
  rst_register_formats();
  bool ok = true;
  try {
    FileOutputStorage out;
    if (!out.open(tiff_path)) {
      *error = "cannot write " + tiff_path;
      return false;
    }
    {
      // The inner block destroys the manager, which was given the address of out, before out is
      // closed.
      std::unique_ptr<RstWriteTIFFMultiPageManager> manager(
          RstWriteTIFFMultiPageManager::create(&out, unsigned(pages.size()), 0x4949));
      ok = manager != nullptr;
      for (std::size_t i = 0; ok && i < pages.size(); ++i) {
        const PbmPage& p = pages[i];
        RstHeader header(p.width, p.height, 1, 1, RstEncodeType::kRaw,
                         RstColorType::gray_reverse());
        RstRead* source = RstReadRawFromByteArray::create(bytes.data() + p.offset, header,
                                                          (p.width + 7) / 8, false, false);
        RstWriteTIFFOption option(dpi, dpi, RstEncodeType::kMMR);
        option.new_subfile_type = 2;  // one page of a multi-page file
        std::unique_ptr<RstWrite, RstEnd> writer(
            source != nullptr ? RstWriteTIFF::create(source, manager.get(), &option) : nullptr);
        if (!writer) {
          // No writer took the source, so it is released here.
          if (source != nullptr) RstEnd()(source);
          ok = false;
          break;
        }
        // Called again until it returns 0; only the status afterwards tells success from failure.
        while (writer->write() != 0) {
        }
        ok = writer->status() == 1;
      }
    }
    out.close();
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    *error = "the pages could not be written as TIFF to " + tiff_path;
    // By now out has left its scope, also after an exception, so the partial file is removed with
    // its storage object gone.
    std::remove(tiff_path.c_str());
    return false;
  }
  *page_count = int(pages.size());
  return true;
}
