#include "raster/codec/RstCCITTBWTables.h"

#include <new>

#include "raster/codec/RstCCITTCodes.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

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

namespace {

// Builds `T` once (a function-local static: built once even when several
// threads make their first call together). A failed build is reported with
// `text` and leaves the static unbuilt, so that a later call tries again.
template <class T>
const RstHuffmanTable& built_once(const char* text) {
  try {
    static const T table;
    return table;
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    throw;
  }
}

}  // namespace

const RstHuffmanTable& RstCCITTBWTables::mh_white_table() {
  return built_once<RstMHWhiteTable>("RstCCITTBWTables::mh_white_table()");
}

const RstHuffmanTable& RstCCITTBWTables::mh_black_table() {
  return built_once<RstMHBlackTable>("RstCCITTBWTables::mh_black_table()");
}

const RstHuffmanTable& RstCCITTBWTables::mr_mode_table() {
  return built_once<RstMRModeTable>("RstCCITTBWTables::mr_mode_table()");
}
