/*
 * Builds and runs the T.85 and T.43 readers, which share their probing, creation and line reading
 * and differ in the decoder they make. A probe yields a header that holds a live decoder; the
 * reader built over it takes that decoder, and initiate makes a new one only when there was none
 * to take. Each read then goes through read_from, which counts lines and latches the end of the
 * image. reset replaces the decoder, since a used one is not rewound.
 */
#include "raster/codec/RstReadJBIG.h"

#include <climits>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "raster/codec/JbigCodecObjects.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

constexpr int kWarnShort = 3;
constexpr int kWarnDecode = 4;

bool usable(InputStorage* storage) { return storage != nullptr && !storage->fail(); }

// The private_header protocol of both readers: status 1 returned, 2 or more
// reported and returned, 0 or less reported (unless -12) and dropped.
template <class Header>
Header* make_header(InputStorage* storage, const char* text) {
  if (!usable(storage)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  std::unique_ptr<Header> h(new (std::nothrow) Header(storage));
  // The header is already owned by h, so it is freed if this throws.
  rst_tamsel_rethrow_parked();
  if (!h) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return nullptr;
  }
  if (h->status == 1) return h.release();
  if (h->status >= 2) {
    rst_report(h->status, text);
    return h.release();
  }
  // Bad data stays silent here, so probing a storage that holds something else leaves no report.
  if (h->status != RST_STATUS_BAD_DATA) rst_report(h->status, text);
  return nullptr;
}

// RstReadJBIGT85::create and its T.43 twin.
template <class Reader, class Header>
RstRead* make_reader(InputStorage* storage, Header* header, const char* text,
                     Header* (*probe)(InputStorage*)) {
  if (!usable(storage)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  // Holds a header probed here until create returns. That is long enough, because the reader
  // copies the fields it needs and takes the decoder; a header passed in stays with the caller.
  std::unique_ptr<Header> own;
  if (!header) {
    own.reset(probe(storage));
    if (!own) {
      // Bad data is what the probe keeps silent about, so creation reports it here.
      rst_report(RST_STATUS_BAD_DATA, text);
      return nullptr;
    }
    header = own.get();
  }
  RstNodeHolder<RstRead> holder(Reader::make(storage, *header));
  return rst_create_end(holder);
}

}  // namespace

// ---- RstReadJBIG ----

RstReadJBIG::RstReadJBIG(InputStorage* storage, const RstJBIGHeader& header)
    : line_bytes_(static_cast<uint32_t>(header.header.raw_line_bytes())),
      storage_(storage),
      header_(header.header),
      start_(header.start) {}

// Clears only the shared state and moves the storage; the derived readers must make their new
// decoder after this call.
void RstReadJBIG::reset() {
  delivered_ = 0;
  ended_ = false;
  storage_->seek(start_);
}

unsigned RstReadJBIG::read_from(TamselObject* decoder, void* line, const char* text) {
  // Once ended_ is set, further calls return 0 without touching the decoder or reporting again,
  // until reset. A null decoder, as left by a failed reset, reads the same way.
  if (!decoder || ended_) return 0;
  const int32_t result = decoder->line(decoder, line);
  rst_tamsel_rethrow_parked();
  if (result == 1) {
    ++delivered_;
    return line_bytes_;
  }
  ended_ = true;
  if (result < 0) {
    // Negating turns the error into a positive warning code: -12 is reported as 12.
    rst_report(this, -result, std::string(text) + " - decoding failed; image ended.");
  } else if (result > 1) {
    rst_report(this, kWarnDecode, std::string(text) + " - decoding failed; image ended.");
  } else if (delivered_ < header_.height) {
    // A result of 0 is a normal end if the height was reached. With height 100, stopping after 60
    // lines warns, stopping after 100 does not.
    rst_report(this, kWarnShort, std::string(text) + " - data ended before the image height.");
  }
  return 0;
}

// ---- RstReadJBIGT85 ----

RstReadJBIGT85Header* RstReadJBIGT85::private_header(InputStorage* storage) {
  return make_header<RstReadJBIGT85Header>(storage, "RstReadJBIGT85::private_header()");
}

RstRead* RstReadJBIGT85::create(InputStorage* storage, RstReadJBIGT85Header* header) {
  return make_reader<RstReadJBIGT85>(storage, header, "RstReadJBIGT85::create()",
                                     &RstReadJBIGT85::private_header);
}

RstReadJBIGT85* RstReadJBIGT85::make(InputStorage* storage, RstReadJBIGT85Header& header) {
  return new (std::nothrow) RstReadJBIGT85(storage, header);
}

// Taking the decoder leaves null in the header, so exactly one owner destroys it. A second reader
// made over the same header starts without one, and initiate makes it.
RstReadJBIGT85::RstReadJBIGT85(InputStorage* storage, RstReadJBIGT85Header& header)
    : RstReadJBIG(storage, header), decoder_(std::exchange(header.decoder, nullptr)) {}

RstReadJBIGT85::~RstReadJBIGT85() {
  rst_tamsel_destroy(decoder_);
  // Parked state is dropped, not rethrown, because a destructor must not let an exception out.
  rst_tamsel_drop_parked();
}

bool RstReadJBIGT85::initiate() {
  if (decoder_) return true;
  // A header whose decoder was taken before: read the stream afresh.
  storage_->seek(start_);
  decoder_ = rstCreateJBIGT85Decoder(storage_, 0, INT32_MAX);
  rst_tamsel_rethrow_parked();
  if (decoder_) return true;
  rst_report(RST_STATUS_BAD_DATA, "RstReadJBIGT85::create()");
  return false;
}

unsigned RstReadJBIGT85::read(void* line) {
  return read_from(decoder_, line, "RstReadJBIGT85::read()");
}

void RstReadJBIGT85::reset() {
  // The old decoder goes before the storage is moved and a new one is made on it. The exchange
  // leaves decoder_ null meanwhile, so the destructor cannot destroy it twice if a later step
  // throws.
  rst_tamsel_destroy(std::exchange(decoder_, nullptr));
  rst_tamsel_drop_parked();
  RstReadJBIG::reset();
  decoder_ = rstCreateJBIGT85Decoder(storage_, 0, INT32_MAX);
  // What the old decoder left parked was dropped above, so anything raised here comes from making
  // the new one.
  rst_tamsel_rethrow_parked();
  if (!decoder_) rst_report(this, 0, "RstReadJBIGT85::reset()");
}

// ---- RstReadJBIGT43 ----

RstReadJBIGT43Header* RstReadJBIGT43::private_header(InputStorage* storage) {
  return make_header<RstReadJBIGT43Header>(storage, "RstReadJBIGT43");
}

RstRead* RstReadJBIGT43::create(InputStorage* storage, RstReadJBIGT43Header* header) {
  return make_reader<RstReadJBIGT43>(storage, header, "RstReadJBIGT43::create()",
                                     &RstReadJBIGT43::private_header);
}

RstReadJBIGT43* RstReadJBIGT43::make(InputStorage* storage, RstReadJBIGT43Header& header) {
  return new (std::nothrow) RstReadJBIGT43(storage, header);
}

RstReadJBIGT43::RstReadJBIGT43(InputStorage* storage, RstReadJBIGT43Header& header)
    : RstReadJBIG(storage, header), decoder_(std::exchange(header.decoder, nullptr)) {}

RstReadJBIGT43::~RstReadJBIGT43() {
  rst_tamsel_destroy(decoder_);
  rst_tamsel_drop_parked();
}

bool RstReadJBIGT43::initiate() {
  // A decoder taken from the header is used as it stands, without moving the storage under it.
  if (decoder_) return true;
  // The new decoder has to begin at the start of the stream, wherever earlier reads left the
  // storage.
  storage_->seek(start_);
  decoder_ = rstCreateJBIGT43Decoder(storage_, 0, INT32_MAX);
  rst_tamsel_rethrow_parked();
  if (decoder_) return true;
  rst_report(RST_STATUS_BAD_DATA, "RstReadJBIGT43::create()");
  return false;
}

unsigned RstReadJBIGT43::read(void* line) {
  return read_from(decoder_, line, "RstReadJBIGT43::read()");
}

void RstReadJBIGT43::reset() {
  rst_tamsel_destroy(std::exchange(decoder_, nullptr));
  rst_tamsel_drop_parked();
  // Must run between destroying the old decoder and making the new one: it returns the storage to
  // start_ and clears the line count and the end flag.
  RstReadJBIG::reset();
  decoder_ = rstCreateJBIGT43Decoder(storage_, 0, INT32_MAX);
  rst_tamsel_rethrow_parked();
  if (!decoder_) rst_report(this, 0, "RstReadJBIGT43::reset()");
}

// ---- the reader bridges of T.85 ----

template <>
RstRead* RstReadProcessBridge<RstReadJBIGT85>::create(RstRead* node) {
  // The null header makes create probe the storage it is handed and take the decoder from that
  // probe.
  return create(node, [](InputStorage* s) { return RstReadJBIGT85::create(s, nullptr); });
}
