/*
 * Walks the IFDs of a file, starting from the image file header or from a given offset, and builds
 * a tree of headers owned by the first one. Each public entry point makes one Walk and passes it
 * down, so pages and SubIFDs share the same record of visited offsets. read_tree fills one header
 * and recurses into its SubIFDs, while read_page and read_all_pages follow the next-IFD links.
 * Failures are left in the status of the header concerned.
 */
#include "raster/tiff/RstReadTIFFHeaderBase.h"

#include <algorithm>
#include <exception>
#include <set>

#include "raster/core/RstByteSwapper.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/tiff/RstTIFFIFDReader.h"

bool rst_read_tiff_image_file_header(InputStream& stream, RstTIFFImageFileHeader& out) {
  uint8_t order[2];
  if (stream.read(order, 2) != 2) return false;
  // Built from single bytes, so the word is the same on any host; the magic and the offset can be
  // converted only once it is known.
  const int word = order[0] << 8 | order[1];
  if (word != RstTIFFTypes::kLittleEndian && word != RstTIFFTypes::kBigEndian) return false;
  const RstByteSwapFunction convert = rst_byte_swapper(rst_tiff_is_little_endian(word));
  uint16_t magic;
  uint32_t first;
  if (stream.read(&magic, 2) != 2 || stream.read(&first, 4) != 4) return false;
  convert(&magic, sizeof magic);
  convert(&first, sizeof first);
  out = RstTIFFImageFileHeader(static_cast<uint32_t>(word), magic, first);
  return true;
}

// The IFDs one walk has read, and how many it may read at most.
class RstReadTIFFHeaderBase::Walk {
 public:
  // A file of 1800 bytes allows 100 IFDs. A negative size counts as 0, which makes the limit 0 and
  // refuses even the first IFD.
  explicit Walk(InputStorage& storage) {
    const int64_t size = std::max<int64_t>(storage.size(), 0);
    limit_ = std::min<uint64_t>(static_cast<uint64_t>(size) / kMinIFDBytes, kMaxIFDs);
  }

  // Notes that the IFD at `offset` is read now. False when it was read
  // before in this walk or the walk has read as many IFDs as the file could
  // hold; with `report`, that is reported as damage.
  bool enter(uint32_t offset, bool report) {
    const char* fault = nullptr;
    // Tested before the insert, so the set never grows past the limit.
    if (visited_.size() >= limit_) {
      fault = "RstReadTIFFHeaderBase::read() - more IFDs than the file can hold.";
    } else {
      try {
        if (!visited_.insert(offset).second) {
          fault =
              "RstReadTIFFHeaderBase::read() - an IFD offset points back to an IFD read before.";
        }
      } catch (const std::exception&) {
        // Running out of memory is reported even when the caller asked for a quiet check.
        rst_report(RST_STATUS_NO_MEMORY, "RstReadTIFFHeaderBase::read()");
        return false;
      }
    }
    if (fault != nullptr && report) rst_report(-13, fault);
    return fault == nullptr;
  }

 private:
  std::set<uint32_t> visited_;
  uint64_t limit_ = 0;
};

RstReadTIFFHeaderBase::~RstReadTIFFHeaderBase() {
  sub_headers_.clear();
  while (next_) {
    // The rest of the chain is detached first, so the page deleted by the next assignment has no
    // successor left to destroy.
    std::unique_ptr<RstReadTIFFHeaderBase> after = std::move(next_->next_);
    next_ = std::move(after);
  }
}

unsigned RstReadTIFFHeaderBase::read(InputStorage& storage, int byte_order, uint32_t offset,
                                     bool with_sub_ifds, int8_t check_level) {
  Walk walk(storage);
  if (!walk.enter(offset, true)) return 0;
  return read_tree(storage, byte_order, offset, with_sub_ifds, check_level, walk, 0);
}

unsigned RstReadTIFFHeaderBase::read_tree(InputStorage& storage, int byte_order, uint32_t offset,
                                          bool with_sub_ifds, int8_t check_level, Walk& walk,
                                          uint32_t depth) {
  const int64_t start = storage.tell();
  RstTIFF6Header& header = tiff_header();
  header.byte_order = byte_order;
  if (read_ifd(storage, byte_order, offset, check_level) == 0) {
    // A page whose directory could not be read at all (cut short, too many
    // entries, values past the end of the file) holds nothing of the file:
    // it is refused rather than handed on with the defaults. A SubIFD's
    // failure is its own and leaves its page readable.
    const RstTIFFIFDReader* reader = tag_reader();
    if (reader != nullptr && !reader->directory_read()) {
      header.status = RST_STATUS_IO_ERROR;
      if (depth == 0) {
        rst_report(RST_STATUS_IO_ERROR, "RstReadTIFFHeaderBase::read() - can't read the IFD.");
      }
    }
    // Also reached when the directory was read but its tags were not all taken. The status then
    // stays as it was and the fields taken so far remain, but the SubIFDs are not followed.
    return 0;
  }
  const std::vector<uint32_t>& offsets = header.sub_ifds;
  if (with_sub_ifds && !offsets.empty()) {
    try {
      sub_headers_.clear();
      // All slots exist before the first read, so slot i belongs to offsets[i] and stays null if
      // the loop stops earlier.
      sub_headers_.resize(offsets.size());
    } catch (const std::exception&) {
      rst_report(RST_STATUS_NO_MEMORY, "RstReadTIFFHeaderBase::read()");
      return 0;
    }
    // The page itself is depth 0. A header at depth 16 still gets its slots, but they stay null.
    if (depth >= kMaxSubIFDDepth) {
      rst_report(-13, "RstReadTIFFHeaderBase::read() - SubIFDs nest too deep.");
    } else {
      for (size_t i = 0; i < offsets.size(); ++i) {
        // A refused offset ends the whole list: the siblings read before it are kept, the ones
        // after it are not tried.
        if (!walk.enter(offsets[i], true)) break;
        RstReadTIFFHeaderBase* sub = new_sub_header();
        if (sub == nullptr) {
          header.status = RST_STATUS_NO_MEMORY;
          break;
        }
        // The vector owns the header before it is read, so it is freed even if a report inside the
        // nested read throws.
        sub_headers_[i].reset(sub);
        sub->read_tree(storage, byte_order, offsets[i], true, check_level, walk, depth + 1);
      }
    }
  }
  // The distance between two positions, not a count of bytes read, since the SubIFD reads move the
  // storage too.
  return static_cast<unsigned>(storage.tell() - start);
}

unsigned RstReadTIFFHeaderBase::read_page(InputStorage& storage, uint32_t page, bool with_sub_ifds,
                                          int8_t check_level) {
  Walk walk(storage);
  return read_page(storage, page, with_sub_ifds, check_level, walk);
}

unsigned RstReadTIFFHeaderBase::read_page(InputStorage& storage, uint32_t page, bool with_sub_ifds,
                                          int8_t check_level, Walk& walk) {
  const int64_t start = storage.tell();
  RstTIFF6Header& header = tiff_header();
  RstTIFFImageFileHeader file;
  if (!rst_read_tiff_image_file_header(storage, file)) {
    header.status = RST_STATUS_BAD_DATA;
    return static_cast<unsigned>(storage.tell() - start);
  }
  const int byte_order = static_cast<int>(file.byte_order);
  header.byte_order = byte_order;
  RstTIFFDataInput in(&storage, rst_tiff_order_code(byte_order));
  RstReadTIFFImageFileDirectory skipped;
  uint32_t offset = file.first_ifd_offset;
  // A page behind a chain that ends, loops or outgrows the file does not
  // exist.
  for (uint32_t i = 1; i < std::max<uint32_t>(page, 1); ++i) {
    // For page 3 the loop passes the directories of pages 1 and 2 and leaves the offset of page 3.
    // A huge page number costs no more steps than the walk allows.
    if (offset == 0 || !walk.enter(offset, false)) {
      offset = 0;
      break;
    }
    storage.seek(offset);
    // When a directory can't be read the offset stays unchanged, so the next enter() finds it
    // already visited and the result is -206.
    if (skipped.read(in, true) != 0) offset = skipped.next_ifd_offset;
  }
  if (offset == 0 || !walk.enter(offset, false)) {
    header.status = -206;
  } else {
    read_tree(storage, byte_order, offset, with_sub_ifds, check_level, walk, 0);
  }
  return static_cast<unsigned>(storage.tell() - start);
}

unsigned RstReadTIFFHeaderBase::read_all_pages(InputStorage& storage, int8_t check_level) {
  const int64_t start = storage.tell();
  Walk walk(storage);
  read_page(storage, 1, true, check_level, walk);
  RstTIFF6Header& header = tiff_header();
  // If the first page failed, its next-IFD offset is not used and no chain is built.
  if (header.status > 0) {
    RstReadTIFFHeaderBase* last = this;
    while (last->directory.next_ifd_offset != 0) {
      const uint32_t offset = last->directory.next_ifd_offset;
      if (!walk.enter(offset, true)) break;
      RstReadTIFFHeaderBase* page = new_sub_header();
      if (page == nullptr) {
        header.status = RST_STATUS_NO_MEMORY;
        break;
      }
      // Linked before it is read, so a page that fails stays in the chain as its last member, with
      // its own status to tell why.
      last->next_.reset(page);
      page->read_tree(storage, header.byte_order, offset, true, check_level, walk, 0);
      if (page->tiff_header().status < 1) break;
      last = page;
    }
  }
  return static_cast<unsigned>(storage.tell() - start);
}
