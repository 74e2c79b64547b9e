/*
 * Picks the page writer for a link, completes and checks the option it works with, and writes the
 * page's header. Both create overloads meet in choose, which refuses bad targets first and then
 * dispatches on the mask layer flag, the link's encode type and the compression. A page writer
 * comes back through initialize, which supplies a manager where there is none and calls
 * write_header. There the manager and the writer's header_ cooperate: the page is chained, its IFD
 * is written, and the place of its next-IFD link is left for the following page.
 */
#include "raster/tiff/RstWriteTIFF.h"

#include <new>
#include <vector>

#include "raster/core/RstCodedBlockReader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/tiff/RstEncodeAndWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFBase.h"
#include "raster/tiff/RstWriteTIFFCode.h"
#include "raster/tiff/RstWriteTIFFImageFileHeader.h"
#include "raster/tiff/RstWriteTIFFRaw.h"

namespace {

constexpr const char* kCreateText = "RstWriteTIFF::create()";

}  // namespace

std::atomic<const RstWriteTIFF::PageWriterMaker*> RstWriteTIFF::mrc_writer_{nullptr};

void RstWriteTIFF::register_mrc_writer(const PageWriterMaker* maker) { mrc_writer_.store(maker); }

// A storage that has already failed is refused here, before any writer is built over it.
bool RstWriteTIFF::valid_target(RstRead* link, OutputStorage* storage) {
  return link != nullptr && storage != nullptr && !storage->fail();
}

// The order of the tests matters: the manager and its storage are each checked for null before
// they are used.
bool RstWriteTIFF::valid_target(RstRead* link, RstWriteTIFFMultiPageManager* manager) {
  return manager != nullptr && link != nullptr && manager->storage() != nullptr &&
         !manager->storage()->fail();
}

// A manager takes precedence over a bare storage here and in the other Target methods; the create
// overloads set one and leave the other null.
bool RstWriteTIFF::Target::valid(RstRead* link) const {
  return manager != nullptr ? valid_target(link, manager) : valid_target(link, storage);
}

OutputStorage* RstWriteTIFF::Target::output() const {
  return manager != nullptr ? manager->storage() : storage;
}

// Pages of one file share a byte order, so the manager's overrides what the option asks for.
int RstWriteTIFF::Target::byte_order(const RstWriteTIFFOption& prepared) const {
  return manager != nullptr ? manager->byte_order() : prepared.byte_order;
}

RstWrite* RstWriteTIFF::create(RstRead* link, OutputStorage* storage,
                               const RstWriteTIFFOption* option) {
  return choose(link, Target{storage, nullptr}, option);
}

RstWrite* RstWriteTIFF::create(RstRead* link, RstWriteTIFFMultiPageManager* manager,
                               const RstWriteTIFFOption* option) {
  return choose(link, Target{nullptr, manager}, option);
}

RstWrite* RstWriteTIFF::choose(RstRead* link, const Target& target,
                               const RstWriteTIFFOption* option) {
  // The guard is committed only once a node exists, because the link chain changes hands on
  // success alone.
  RstCreateGuard guard(link);
  // Must precede the RstHeader built from *link further down, since a null link is refused here.
  if (!target.valid(link)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  // Tested before the encode type, so a mask layer page goes to the registered writer whatever its
  // link delivers.
  if (option != nullptr && option->is_mrc_mask_layer()) {
    // Loaded once into a local, so the null test and the call see the same maker even if another
    // thread registers or withdraws one in between.
    const PageWriterMaker* mrc = mrc_writer_.load();
    if (mrc == nullptr) {
      rst_report(RST_STATUS_NOT_SUPPORTED,
                 std::string(kCreateText) + " - mixed raster content pages are not supported.");
      return nullptr;
    }
    RstWrite* node = target.manager != nullptr ? mrc->to_manager(link, target.manager, option)
                                               : mrc->to_storage(link, target.storage, option);
    if (node != nullptr) guard.commit();
    return node;
  }
  // Calls `make` with the manager or the storage, whichever the target has. The creates are
  // overloaded and cannot be passed by name, so each call site wraps one in a generic lambda and
  // overload resolution happens here.
  auto pick = [&target, link, option](auto make) -> RstWrite* {
    return target.manager != nullptr ? make(link, target.manager, option)
                                     : make(link, target.storage, option);
  };
  const int e = RstHeader(*link).encode_type;
  RstWrite* node = nullptr;
  if (e == RstEncodeType::kRaw) {
    // A raw encode type does not settle the matter: a link that is also an RstCodedBlockReader
    // goes to the writer that copies coded data, and its option's compression is not consulted
    // here.
    if (dynamic_cast<RstCodedBlockReader*>(link) != nullptr) {
      node = pick([](auto... a) { return RstWriteTIFFCode::create(a...); });
    } else if (option == nullptr || option->compression().is_none()) {
      node = pick([](auto... a) { return RstWriteTIFFRaw::create(a...); });
    } else {
      node = pick([](auto... a) { return RstEncodeAndWriteTIFF::create(a...); });
    }
  } else if (e == RstEncodeType::kRunLength) {
    // Run-length lines are taken only for CCITT compression. A null option means uncompressed, so
    // it is refused as well.
    if (option == nullptr || !option->compression().is_ccitt()) {
      rst_report(RST_STATUS_BAD_LINK,
                 std::string(kCreateText) + " - link's encode type is invalid.");
      return nullptr;
    }
    node = pick([](auto... a) { return RstEncodeAndWriteTIFF::create(a...); });
  } else {
    // Any other encode type means data that is already coded, which is copied and not encoded
    // again.
    node = pick([](auto... a) { return RstWriteTIFFCode::create(a...); });
  }
  // The writer's own create has initiated it and reported any failure.
  if (node != nullptr) guard.commit();
  return node;
}

bool RstWriteTIFF::valid_option(const RstWriteTIFFOption& option, int& code, std::string* message) {
  code = 1;
  // Sets the code, appends to whatever `message` already holds, and returns false so that each
  // check can return it directly.
  auto refuse = [&code, message](int c, const char* reason) {
    code = c;
    if (message != nullptr) {
      message->append("RstWriteTIFF::valid_option() - ");
      message->append(reason);
    }
    return false;
  };
  // The check repairs what it can, so it runs on a copy.
  RstWriteTIFFOption checked(option);
  // Repairs made by the check stay in `checked`; apart from the strip count, the tests below read
  // the caller's values.
  if (!checked.validate_attributes()) return refuse(RST_STATUS_BAD_ARGUMENT, "invalid parameters.");
  if (option.is_tiled()) return refuse(RST_STATUS_NOT_SUPPORTED, "tiling is not supported.");
  const uint32_t c = option.compression().value();
  // Each options field counts only under its own compression: an uncompressed bit in t6_options
  // does not matter to a CCITTT4 page.
  if ((c == RstTIFF6Types::kCompressionCCITTT4 &&
       (option.t4_options & RstTIFF6Types::kT4Uncompressed) != 0) ||
      (c == RstTIFF6Types::kCompressionCCITTT6 &&
       (option.t6_options & RstTIFF6Types::kT6Uncompressed) != 0)) {
    return refuse(RST_STATUS_NOT_SUPPORTED,
                  "not supported UncompressedMode in G3 or G4 compression.");
  }
  // The strip count is asked of the checked copy, so it reflects any repaired fields.
  if (c == RstTIFF6Types::kCompressionOJPEG && checked.image_strips_count() != 1) {
    return refuse(RST_STATUS_NOT_SUPPORTED,
                  "not supported multiple strips in JPEG compression(Compression=6).");
  }
  const std::vector<uint16_t>& sub = option.ycbcr_subsampling;
  // Empty means no sub-sampling was given and passes; otherwise there must be exactly two values.
  if (!sub.empty() && sub.size() != 2) {
    return refuse(RST_STATUS_BAD_ARGUMENT, "sub-sampling's size is illegal.");
  }
  // Only the two JPEG compressions may sub-sample. The pair 1, 1 passes with any compression,
  // while 2, 1 without JPEG is refused.
  if (c != RstTIFF6Types::kCompressionOJPEG && c != RstTIFF6Types::kCompressionJPEG &&
      sub.size() == 2 && !(sub[0] == 1 && sub[1] == 1)) {
    return refuse(RST_STATUS_NOT_SUPPORTED, "not supported sub-sampling for non-jpeg.");
  }
  return true;
}

bool RstWriteTIFF::prepare_link_option(const RstWriteTIFFOption* option,
                                       const RstHeader& link_header, RstWriteTIFFOption& prepared) {
  // Starts from the defaults, so nothing `prepared` held before survives and a null option ends up
  // as 200 dpi uncompressed.
  prepared = RstWriteTIFFOption(200, 200, 0);
  if (option != nullptr) {
    // The fields alone: a strip table the caller's option may hold belongs to
    // another image.
    static_cast<RstWriteTIFFHeader&>(prepared) =
        RstWriteTIFFHeader(static_cast<const RstTIFFFXHeader&>(*option));
    // Not among the header fields assigned above, so it is carried over separately.
    prepared.encoder_option = option->encoder_option;
  }
  // The link's own facts go in before valid_option, so the check sees the combination that will be
  // written.
  if (!prepared.rst_header(link_header, true)) return false;  // reported
  int code = 1;
  std::string message;
  if (!valid_option(prepared, code, &message)) {
    rst_report(code, message);
    return false;
  }
  return true;
}

bool RstWriteTIFF::prepare_page_option(const RstWriteTIFFOption* option,
                                       const RstHeader& link_header, RstWriteTIFFOption& prepared) {
  if (option == nullptr) return prepare_link_option(nullptr, link_header, prepared);
  // The counts are emptied on a copy because the caller's option is const and may serve for
  // further pages.
  RstWriteTIFFOption page(*option);
  page.strip_byte_counts.clear();
  page.tile_byte_counts.clear();
  page.jpeg_interchange_format_length = 0;
  return prepare_link_option(&page, link_header, prepared);
}

RstWriteTIFFOption RstWriteTIFF::link_option(const RstWriteTIFFOption* option,
                                             const RstHeader& link_header) {
  RstWriteTIFFOption prepared(200, 200, 0);
  // The result is dropped, so a refusal shows only in the report; callers that must know use
  // prepare_link_option.
  prepare_link_option(option, link_header, prepared);
  return prepared;
}

RstWriteTIFFOption RstWriteTIFF::page_option(const RstWriteTIFFOption* option,
                                             const RstHeader& link_header) {
  RstWriteTIFFOption prepared(200, 200, 0);
  prepare_page_option(option, link_header, prepared);
  return prepared;
}

bool RstWriteTIFF::initialize(RstWriteTIFFBase& writer) {
  // A bare storage gets a manager expecting one page, so the later steps need not distinguish the
  // two kinds of target.
  if (writer.manager_ == nullptr) {
    writer.manager_ = new (std::nothrow)
        RstWriteTIFFMultiPageManager(writer.storage_, 1, writer.header_.byte_order);
    if (writer.manager_ == nullptr) {
      rst_report(RST_STATUS_NO_MEMORY, "RstWriteTIFF::initialize()");
      return false;
    }
    // Set only for a manager made here; the destructor releases no other.
    writer.owns_manager_ = true;
  }
  RstWriteTIFFHeader& h = writer.header_;
  // For one expected page the mask clears bit 2, so 3 becomes 1; for several it keeps just that
  // bit, so 3 becomes 2 and 1 becomes 0. Mask layer pages keep their value untouched.
  if (!h.is_mrc_mask_layer()) {
    // One page alone is no page of a multi-page image; otherwise only that
    // bit of NewSubfileType is kept.
    h.new_subfile_type &= writer.manager_->expected_pages() == 1 ? ~2u : 2u;
  }
  return write_header(writer) > 0;
}

int64_t RstWriteTIFF::write_header(RstWriteTIFFBase& writer) {
  OutputStorage& out = *writer.storage_;
  RstWriteTIFFMultiPageManager& manager = *writer.manager_;
  const int64_t start = out.tell();
  if (start < 0) {
    rst_report(RST_STATUS_IO_ERROR, "RstWriteTIFF::write_header() - can't write IFH");
    return 0;
  }
  // Needed only ahead of the first page, and only when the manager wants a file header at all.
  if (manager.page_count() == 0 && manager.write_file_header()) {
    // The first IFD follows the header directly.
    std::vector<uint8_t> bytes;
    // The header takes 8 bytes, so the IFD lies at start + 8. Counting from `start` allows for a
    // storage that is not at position 0.
    RstWriteTIFFImageFileHeader(static_cast<uint32_t>(manager.byte_order()),
                                static_cast<uint32_t>(start + 8))
        .encode(bytes);
    if (out.write(bytes.data(), static_cast<int64_t>(bytes.size())) !=
        static_cast<int64_t>(bytes.size())) {
      rst_report(RST_STATUS_IO_ERROR, "RstWriteTIFF::write_header() - can't write IFH");
      return 0;
    }
  }
  // Set before page_start runs, so that a failure there or in the IFD still makes close_page drop
  // the page.
  writer.page_started_ = true;
  if (!manager.page_start()) return 0;           // reported
  if (writer.header_.write(out) == 0) return 0;  // reported
  // Tells the manager where this IFD keeps its link to the next one; taken once the IFD is
  // written.
  manager.set_link(writer.header_.next_ifd_offset(), writer.header_.next_ifd_position());
  // Includes the 8 header bytes when they were written in this call.
  return out.tell() - start;
}
