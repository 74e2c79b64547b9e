// A prefix-code table: a list of (code, length, value) entries in the order
// they were added, with an index from non-negative values to entries.
//
// JPEG builds it from the 16 counts and the symbol values of a DHT table
// (codes assigned canonically, ITU-T T.81 Annex C); the CCITT tables fill it
// entry by entry with `add`. The table neither encodes nor decodes bits: it is
// the container that encoders and decoders build their own lookups from.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One code: `code` holds the code bits right-aligned (the first bit sent is
// bit length - 1).
struct RstHuffmanCode {
  uint32_t code;
  uint32_t length;
  int32_t value;
};

class RstHuffmanTable {
 public:
  using CodeList = std::vector<RstHuffmanCode>;

  // An empty table with a fresh code list.
  RstHuffmanTable();
  // A table from DHT data: `bits` holds the code counts per length (length 1
  // first) and `values` the symbol values of each length. Codes are assigned
  // canonically. Counts are not validated: counts that ask for more codes than
  // a length allows give codes as computed.
  RstHuffmanTable(const std::vector<uint8_t>& bits,
                  const std::vector<std::vector<uint8_t>>& values);
  // A copy shares the code list and owns copies of the counts, values and
  // index: `add` on either extends the shared list but indexes only in the
  // table it was called on.
  RstHuffmanTable(const RstHuffmanTable& other) = default;
  RstHuffmanTable& operator=(const RstHuffmanTable&) = delete;
  virtual ~RstHuffmanTable();

  // Appends {code, length, value} and, for value >= 0, points the index of
  // `value` at the new entry (a later add of the same value repoints it).
  // Negative values stay in the list only. Returns false when the list or the
  // index could not grow (nothing is indexed then).
  bool add(int value, unsigned code, unsigned length);

  // The code list; empty when it could not be allocated.
  const CodeList& codes() const;
  // Number of codes assigned from DHT counts; 0 for a table filled by `add`.
  int code_count() const { return code_count_; }
  // One past the largest non-negative value added.
  uint32_t index_size() const { return index_size_; }
  const std::vector<uint8_t>& bits() const { return bits_; }
  const std::vector<std::vector<uint8_t>>& values() const { return values_; }
  const std::vector<uint32_t>& index() const { return index_; }
  // How many tables share this table's code list.
  long code_list_users() const { return codes_.use_count(); }

  // Failures (-1) are reported to the status centre: "RstHuffmanTable::
  // RstHuffmanTable()" when the code list cannot be allocated (the table then
  // has none), "RstHuffmanTable::add()" when the list or index cannot grow.

  // The entry of `value`: through the index for 0 <= value < index_size, by
  // search of the list (first match) for a negative value, else entry 0.
  // An empty table gives a code of length 0.
  const RstHuffmanCode& find(int value) const;

 private:
  std::shared_ptr<CodeList> codes_;
  int32_t code_count_ = 0;
  uint32_t index_size_ = 0;
  std::vector<uint8_t> bits_;
  std::vector<std::vector<uint8_t>> values_;
  std::vector<uint32_t> index_;
};
