/*
 * Parses the CALS header as a sequence of fixed-size text records, taking numbers and the bit
 * order from them by position. The constructor pulls records through one reusable buffer, converts
 * their numbers with number1 and number2, and checks them before storing. The first failed check
 * sets status and returns, leaving later fields at their defaults and the storage just behind the
 * record that failed, so status must be tested before the fields or the position are used.
 */
#include "raster/readers/RstCALSRasterHeader.h"

#include <algorithm>
#include <array>
#include <climits>

#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/readers/RstBilevelPageLimit.h"

namespace {

constexpr int kStatusBadValue = -13;

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Decimal conversion of the text from `from`: blanks, optional sign, digits.
// Saturates at the int range so that no digit string can overflow.
int64_t to_number(std::string_view text, size_t from) {
  size_t i = from;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The cap is one above INT_MAX so that a minus sign can still reach INT_MIN exactly; the final
    // clamp brings positive values down to INT_MAX. Capping at each digit also keeps value * 10
    // well inside 64 bits.
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT_MAX} + 1);
  }
  value = negative ? -value : value;
  return std::clamp<int64_t>(value, INT_MIN, INT_MAX);
}

class RecordReader {
 public:
  explicit RecordReader(InputStorage& storage) : storage_(storage) {}

  // Reads the next record into a cleared buffer: a record cut short keeps
  // zeros, never bytes of the one before. Returns the bytes read.
  int64_t next() {
    record_.fill(0);
    const int64_t n = storage_.read(record_.data(), RstCALSRasterTypes::kRecordBytes);
    return n < 0 ? 0 : n;
  }
  // The view points into the buffer, so the following next() changes what it shows; text() makes a
  // copy that lasts.
  std::string_view view() const { return {record_.data(), record_.size()}; }
  std::string text() const { return std::string(view()); }

 private:
  InputStorage& storage_;
  std::array<char, RstCALSRasterTypes::kRecordBytes> record_{};
};

bool starts_with(std::string_view record, std::string_view key) {
  return record.substr(0, key.size()) == key;
}

}  // namespace

RstHeader RstCALSRasterHeader::raster_header() const {
  // Negative counts become 0 before the cast, which would otherwise turn -1 into 4294967295.
  return RstHeader(static_cast<uint32_t>(std::max(pixels_per_line, 0)),
                   static_cast<uint32_t>(std::max(number_of_lines, 0)), 1, 1, RstEncodeType::kMMR,
                   RstColorType::gray_reverse());
}

int64_t RstReadCALSRasterHeader::number1(std::string_view record) {
  const size_t colon = record.find(':');
  return to_number(record, colon == std::string_view::npos ? 0 : colon + 1);
}

// In "rpelcnt: 1728,2200" the colon is at 7 and the comma at 13, so conversion starts at 14 and
// gives 2200. Without a colon the result is the record's leading number, the same as number1; with
// a colon but no comma it is 0.
int64_t RstReadCALSRasterHeader::number2(std::string_view record) {
  const size_t colon = record.find(':');
  if (colon == std::string_view::npos) return to_number(record, 0);
  const size_t comma = record.find(',', colon + 1);
  return comma == std::string_view::npos ? 0 : to_number(record, comma + 1);
}

RstReadCALSRasterHeader::RstReadCALSRasterHeader(InputStorage& storage, int bit_order_mode) {
  RecordReader record(storage);
  if (record.next() < kRecordBytes || !starts_with(record.view(), kSrcDocId)) {
    status = RST_STATUS_BAD_DATA;
    return;
  }
  srcdocid = record.text();
  if (record.next() < kRecordBytes || !starts_with(record.view(), kDstDocId)) {
    status = RST_STATUS_BAD_DATA;
    return;
  }
  dstdocid = record.text();
  for (std::string* text : {&txtfilid, &figid, &srcgph, &doccls}) {
    // The byte count is ignored here, so a short record is not an error in itself. If the data
    // ends here, the raster type record is all zeros, reads as 0 and is refused below.
    record.next();
    *text = record.text();
  }

  record.next();
  const int64_t type = number1(record.view());
  if (type < 1 || type > 4) {
    status = kStatusBadValue;
    return;
  }
  raster_type = static_cast<int>(type);

  record.next();
  const int64_t angle = number1(record.view());
  const int64_t turn = number2(record.view());
  if ((angle != 0 && angle != 90 && angle != 180 && angle != 270) || (turn != 90 && turn != 270)) {
    status = kStatusBadValue;
    return;
  }
  orientation1 = static_cast<int>(angle);
  orientation2 = static_cast<int>(turn);

  // A negative or oversized count is refused here, before any reader sizes
  // a line or a page from it.
  record.next();
  const int64_t width = number1(record.view());
  const int64_t height = number2(record.view());
  if (!rst_bilevel_page_fits(width, height)) {
    status = kStatusBadValue;
    return;
  }
  pixels_per_line = static_cast<int>(width);
  number_of_lines = static_cast<int>(height);

  record.next();
  // Density has no range check: a record without digits replaces the default 200 with 0.
  density = static_cast<int>(number1(record.view()));

  record.next();
  notes = record.text();
  if (bit_order_mode == kBitOrderDetect) {
    const std::string_view view = record.view();
    // The up sentence is looked for first, so it wins if both are present.
    bit_order = view.find(kUpBitOrdering) != std::string_view::npos     ? kBitOrderUp
                : view.find(kDownBitOrdering) != std::string_view::npos ? kBitOrderDown
                                                                        : kBitOrderUnknown;
  } else {
    bit_order = bit_order_mode;
  }

  // Records 12 to 16 carry nothing the reader uses.
  for (int i = 11; i < kRecords; ++i) record.next();
}
