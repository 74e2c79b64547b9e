/*
 * Reads three fixed-layout records one after another and accepts the header only when the three
 * pass and the image size fits the page limit. The constructor calls file_desc.read(),
 * read_second() and read_third() in turn; each begins with read_head() and, when that passes, ends
 * with finish(). They share the storage's position: nothing here seeks, so a record starts where
 * the fields of the one before it ended, and dropping or resizing a field would shift what
 * follows.
 */
#include "raster/readers/RstEdmicsMMRHeader.h"

#include "raster/core/RstColorType.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstStatus.h"
#include "raster/readers/RstBigEndianFields.h"
#include "raster/readers/RstBilevelPageLimit.h"

namespace {

constexpr int kStatusBadValue = -13;

// Kind and word, and the record's test. A record other than the first that
// cannot hold them is a cut-short EDMICS file; the first is simply not one.
template <class Record>
bool read_head(RstBigEndianFields& in, Record& record, int16_t own_kind, bool first) {
  in.s16(record.kind);
  in.u16(record.word);
  if (in.short_read()) {
    record.status = first ? RST_STATUS_BAD_DATA : RST_STATUS_IO_ERROR;
    return false;
  }
  // Both tests must fail for a refusal: in the second record, kind 7 with word 1 passes, and so
  // does kind -2 with word 5.
  if (record.kind != own_kind && record.word != 1) {
    record.status = RST_STATUS_BAD_DATA;
    return false;
  }
  return true;
}

int64_t finish(RstBigEndianFields& in, int& status) {
  // A complete record keeps the status 1 it was initialised with.
  if (in.short_read()) status = RST_STATUS_IO_ERROR;
  return in.count();
}

int64_t read_second(InputStorage& storage, RstEdmicsMMRSecondRecord& r) {
  RstBigEndianFields in(storage);
  if (!read_head(in, r, -2, false)) return in.count();
  // The 4 head bytes and the eight arrays from here, 164 bytes together, put word168 at offset
  // 168.
  in.bytes(r.text24);
  in.bytes(r.text20);
  in.bytes(r.text80);
  in.bytes(r.text4a);
  in.bytes(r.text4b);
  in.bytes(r.text4c);
  in.bytes(r.text12);
  in.bytes(r.text16);
  in.u16(r.word168);
  in.bytes(r.text8a);
  in.bytes(r.text8b);
  in.bytes(r.text24b);
  in.bytes(r.text256);
  in.u16(r.word466);
  in.u32(r.record_length);
  in.u32(r.word472);
  return finish(in, r.status);
}

int64_t read_third(InputStorage& storage, RstEdmicsMMRThirdRecord& r) {
  RstBigEndianFields in(storage);
  if (!read_head(in, r, -3, false)) return in.count();
  in.u16s(r.words);
  in.u8(r.byte12);
  in.u8(r.byte13);
  in.bytes(r.text16);
  in.u16(r.word30);
  in.bytes(r.text80);
  in.u32(r.record_length);
  in.u32(r.word116);
  in.u32(r.word120);
  // Height is stored before width, at offsets 124 and 128, while RstHeader takes width first.
  in.u32(r.height);
  in.u32(r.width);
  return finish(in, r.status);
}

}  // namespace

int64_t RstReadEdmicsMMRFileDesc::read(InputStorage& storage) {
  RstBigEndianFields in(storage);
  if (!read_head(in, *this, -1, true)) return in.count();
  in.u16s(words);
  in.u16(word44);
  in.u16(word46);
  in.u32(record_length);
  in.u32s(dwords);
  return finish(in, status);
}

RstHeader RstEdmicsMMRHeader::raster_header() const {
  return RstHeader(third.width, third.height, 1, 1, RstEncodeType::kMMR,
                   RstColorType::gray_reverse());
}

RstReadEdmicsMMRHeader::RstReadEdmicsMMRHeader(InputStorage& storage) {
  if (file_desc.read(storage) == 0 || file_desc.status <= 0) {
    status = file_desc.status <= 0 ? file_desc.status : RST_STATUS_BAD_DATA;
    return;
  }
  if (read_second(storage, second) == 0 || second.status <= 0) {
    status = second.status <= 0 ? second.status : RST_STATUS_IO_ERROR;
    return;
  }
  if (read_third(storage, third) == 0 || third.status <= 0) {
    status = third.status <= 0 ? third.status : RST_STATUS_IO_ERROR;
    return;
  }
  // Refused before any reader sizes a line or a page from it.
  if (!rst_bilevel_page_fits(third.width, third.height)) status = kStatusBadValue;
}
