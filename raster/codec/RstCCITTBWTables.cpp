#include "raster/codec/RstCCITTBWTables.h"

#include <new>

#include "raster/codec/RstCCITTCodes.h"

namespace {

template <typename List>
void add_all(RstHuffmanTable& table, const List& list) {
  for (const RstCCITTCode& c : list) {
    if (!table.add(c.value, c.code, c.length)) throw std::bad_alloc();
  }
}

}  // namespace

RstMHWhiteTable::RstMHWhiteTable() {
  add_all(*this, rst_ccitt::kWhiteTerminating);
  add_all(*this, rst_ccitt::kWhiteMakeup);
  add_all(*this, rst_ccitt::kExtendedMakeup);
  add_all(*this, std::array{rst_ccitt::kEOL});
}
RstMHWhiteTable::~RstMHWhiteTable() = default;

RstMHBlackTable::RstMHBlackTable() {
  add_all(*this, rst_ccitt::kBlackTerminating);
  add_all(*this, rst_ccitt::kBlackMakeup);
  add_all(*this, rst_ccitt::kExtendedMakeup);
  add_all(*this, std::array{rst_ccitt::kEOL});
}
RstMHBlackTable::~RstMHBlackTable() = default;

RstMRModeTable::RstMRModeTable() { add_all(*this, rst_ccitt::kModes); }
RstMRModeTable::~RstMRModeTable() = default;

// Function-local statics: built once even when several threads make their
// first call together, and built again by a later call when a build failed.
const RstHuffmanTable& RstCCITTBWTables::mh_white_table() {
  static const RstMHWhiteTable table;
  return table;
}

const RstHuffmanTable& RstCCITTBWTables::mh_black_table() {
  static const RstMHBlackTable table;
  return table;
}

const RstHuffmanTable& RstCCITTBWTables::mr_mode_table() {
  static const RstMRModeTable table;
  return table;
}
