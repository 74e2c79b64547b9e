/*
 * Runs the line decoders over one shared bit buffer and turns their results into run lists,
 * warnings and a status that the next call depends on. decode() picks the path of the scheme,
 * which decodes a line, closes its list and then deals with faults. For MH and MR, status_ tells
 * the next line whether its EOL has already been read by the search after a fault. Once it holds
 * the end marker, no more code is read until reset(). init() has to succeed before the first
 * decode().
 */
#include "raster/codec/RstCCITTDecoder.h"

#include <cstdio>
#include <cstring>

using namespace rst_ccitt_decode;

namespace {

// Faults without a case of their own read as a bad code: MMR does not negate its status, so -201
// gets that text, though it is reported with the code 201.
const char* kind_text(int status) {
  switch (status) {
    case kDamaged:
      return "bad code recoverable by EOL ";
    case kBrokenByEOL:
      return "unexpected EOL ";
    case kEndMarker:
      return "unexpected RTC or EOB ";
    case kEndOfData:
      return "unexpected EOF ";
    default:
      return "bad code ";
  }
}

// n codes of `bits` bits with the value `code`, each consumed once matched:
// EOLs matched before a failing one stay consumed.
bool match_codes(RstBitsGettableCodeBuffer& in, int n, unsigned bits, uint32_t code) {
  for (int i = 0; i < n; ++i) {
    unsigned got = 0;
    // Near the end of the data fewer bits may come back, so a matching value counts only when all
    // `bits` of them were there.
    if (in.peek_bits(bits, &got) != code || got < bits) return false;
    in.skip_bits(bits);
  }
  return true;
}

bool match_eols(RstBitsGettableCodeBuffer& in, int n) { return match_codes(in, n, 12, 1); }
// An EOL is eleven zeros and a one, value 1 in 12 bits; with a tag bit of 1 behind it, it is 3 in
// 13 bits.
bool match_eol_tags(RstBitsGettableCodeBuffer& in, int n) { return match_codes(in, n, 13, 3); }

constexpr const char* kPrefixMH = "RstDecodeMH::read() - ";
constexpr const char* kPrefixMR = "RstDecodeMR::read() - ";
constexpr const char* kPrefixMMR = "RstDecodeMMR::read() - ";

}  // namespace

RstCCITTDecoder::RstCCITTDecoder(Scheme scheme, Flags flags, uint32_t width, uint32_t height)
    : scheme_(scheme),
      flags_(flags),
      height_(height),
      line_capacity_(static_cast<uint32_t>(rle_line_bytes(width))),
      mh_line_(width),
      mr_line_(width),
      two_d_line_(width) {
  if (scheme_ == Scheme::kMR) flags_.byte_align = false;  // MR lines find their start by EOL
}

bool RstCCITTDecoder::init(RstCodeSource* source, unsigned block_bytes) {
  if (!in_.init(source, block_bytes)) return false;
  // MH never refers to the line above, so it goes without the reference line.
  return scheme_ == Scheme::kMH || two_d_line_.init();
}

void RstCCITTDecoder::reset() {
  in_.reset();
  lines_read_ = 0;
  status_ = 1;
  pixel_ = 0;
  report_count_ = 0;
  if (scheme_ != Scheme::kMH) two_d_line_.clear_reference();
}

void RstCCITTDecoder::add_report(int code, const char* text) {
  if (report_count_ == 3) return;
  RstCCITTDecodeReport& r = reports_[report_count_++];
  r.code = code;
  std::snprintf(r.text, sizeof r.text, "%s", text);
}

void RstCCITTDecoder::report_decode_error(const char* prefix) {
  // The last part is copied in as an argument, so its %d marks survive for the second snprintf to
  // fill.
  char format[256];
  std::snprintf(format, sizeof format, "%s%s%s", prefix, kind_text(status_),
                "around %dth pixel in %dth line.");
  // Done after the text is chosen: the warning still says EOF, but carries code 4 and pixel 1, and
  // the status left is -4, so a following T.4 line looks for an EOL again.
  if (status_ == kEndOfData) {
    status_ = kBadCode;
    pixel_ = 0;
  }
  char text[256] = {};
  std::snprintf(text, sizeof text, format, pixel_ + 1, static_cast<int>(lines_read_));
  const int code = status_ > 0 ? status_ : -status_;
  if (code != 1) add_report(code, text);
}

uint32_t RstCCITTDecoder::decode(int32_t* runs) {
  report_count_ = 0;
  if (lines_read_ >= height_) return 0;
  ++lines_read_;
  RstRunListWriter out(runs, line_capacity_);
  if (status_ == kEndMarker) return out.finish();
  switch (scheme_) {
    case Scheme::kMH:
      return decode_mh(out, runs);
    case Scheme::kMR:
      return decode_mr(out, runs);
    case Scheme::kMMR:
      break;
  }
  return decode_mmr(out, runs);
}

uint32_t RstCCITTDecoder::decode_mmr(RstRunListWriter& out, const int32_t* runs) {
  if (flags_.byte_align) in_.align_to_byte();
  const RstCCITTLineResult r = two_d_line_.decode_line(in_, out);
  status_ = r.status;
  pixel_ = r.pixel;
  if (status_ <= 0 && flags_.end_marker && match_eols(in_, 2)) {  // EOFB
    status_ = kEndMarker;
    pixel_ = 0;
  }
  const uint32_t bytes = out.finish();
  // After a fault the reference stays the last line that decoded, as the partial runs are not what
  // the next line was coded against.
  if (status_ > 0) two_d_line_.set_reference(runs, bytes);
  if (status_ != kLineOk) report_decode_error(kPrefixMMR);
  return bytes;
}

bool RstCCITTDecoder::expect_eol(RstDecodeCCITT1DLine& line, const char* prefix) {
  bool searched = false;
  const RstCCITTLineResult r = line.get_eol(in_, &searched);
  if (searched) {
    add_report(kDamaged,
               "RstDecodeCCITT1DLine::get_eol() - can't find eol, but try to search eol.");
  }
  if (r.status > 0) return true;
  // No EOL before the data ended: the line, and every later one, is white.
  status_ = kEndOfData;
  pixel_ = 0;
  report_decode_error(prefix);
  return false;
}

bool RstCCITTDecoder::resynchronise(RstDecodeCCITT1DLine& line, const char* prefix) {
  const RstCCITTLineResult s = line.search_eol(in_);
  // Turns the fault into its recovered form: -4 becomes 4 (kDamaged), -201 becomes 201
  // (kBrokenByEOL).
  status_ = -status_;
  if (s.status > 0) return true;
  report_decode_error(prefix);
  status_ = s.status;
  pixel_ = s.pixel;
  report_decode_error(prefix);
  return false;
}

uint32_t RstCCITTDecoder::decode_mh(RstRunListWriter& out, const int32_t*) {
  // A status of 4 or 201 means that the search has already consumed this line's EOL; asking for
  // another would lose the line.
  if (flags_.eol && status_ <= kLineOk) {
    if (!expect_eol(mh_line_, kPrefixMH)) return out.finish();
  } else if (!flags_.eol && flags_.byte_align) {
    in_.align_to_byte();
  }
  const RstCCITTLineResult r = mh_line_.decode_line(in_, out);
  status_ = r.status;
  pixel_ = r.pixel;
  const uint32_t bytes = out.finish();
  if (status_ == kLineOk) return bytes;
  if (status_ != kEndOfData) {
    if (flags_.eol && !resynchronise(mh_line_, kPrefixMH)) return bytes;
    if (flags_.end_marker && match_eols(in_, 2)) {  // the rest of the RTC
      status_ = kEndMarker;
      pixel_ = 0;
    }
  }
  report_decode_error(kPrefixMH);
  return bytes;
}

uint32_t RstCCITTDecoder::decode_mr(RstRunListWriter& out, const int32_t* runs) {
  if (status_ <= kLineOk && !expect_eol(mr_line_, kPrefixMR)) return out.finish();
  const int tag = in_.get_bit();
  const RstCCITTLineResult r =
      tag == 1 ? mr_line_.decode_line(in_, out) : two_d_line_.decode_line(in_, out);
  status_ = r.status;
  pixel_ = r.pixel;
  const uint32_t bytes = out.finish();
  if (status_ == kLineOk) {
    two_d_line_.set_reference(runs, bytes);
    return bytes;
  }
  if (status_ != kEndOfData) {
    if (flags_.eol) {
      if (tag != 1) {
        // The search runs on mr_line_, so after a two-dimensional line it needs that decoder's
        // last code handed over first.
        mr_line_.set_last(two_d_line_.last_code(), two_d_line_.last_length(),
                          two_d_line_.last_eol());
      }
      if (!resynchronise(mr_line_, kPrefixMR)) return bytes;
    }
    if (flags_.end_marker) {
      bool rtc = false;
      if (flags_.eol) {
        // The search stopped before the tag of the line after the EOL: the
        // rest of the RTC is that tag and two more EOLs with their tags. The
        // tag is taken only with them, so that a line after a lone EOL keeps it.
        const uint32_t bits = in_.ensure(27) >= 27 ? in_.look(27) : 0;
        // From the top: tag 1, then twice the 13 bits of value 3, 1 + 13 + 13 = 27. With fewer
        // bits left, `bits` is 0 and cannot match.
        rtc = bits == ((1u << 26) | (3u << 13) | 3u);
        if (rtc) in_.skip_bits(27);
      } else {
        // No search has run here, so three whole EOLs with their tags are asked for.
        rtc = match_eol_tags(in_, 3);
      }
      if (rtc) {
        status_ = kEndMarker;
        pixel_ = 0;
      }
    }
  }
  // A damaged line becomes the reference once an EOL was found after it; with a status still
  // negative the older reference stays.
  if (status_ > 0) two_d_line_.set_reference(runs, bytes);
  report_decode_error(kPrefixMR);
  return bytes;
}
