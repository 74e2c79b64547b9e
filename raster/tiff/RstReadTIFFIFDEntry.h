// The read side of an IFD entry: the entry itself, read in the file's byte
// order, and its values read into typed containers. Every count and offset is
// checked against the storage's size in 64 bits before anything is sized or
// read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/DataInput.h"
#include "raster/core/InputStorage.h"
#include "raster/tiff/RstRational.h"
#include "raster/tiff/RstTIFFIFDEntry.h"

// A storage read through the byte order of one TIFF file.
using RstTIFFDataInput = DataInput<InputStorage>;

// The byte-order code of a DataInput for a TIFF byte-order word: big-endian
// for "MM" only.
inline int rst_tiff_order_code(int byte_order) {
  return byte_order == RstTIFFTypes::kBigEndian ? 0 : 1;
}

struct RstReadTIFFIFDEntry : RstTIFFIFDEntry {
  // Reads the 12 bytes of an entry at the stream's position. Values that fit
  // in four bytes are kept in `value` by type: BYTE, ASCII, SBYTE and
  // UNDEFINED as the raw bytes, SHORT and SSHORT as two host-order halves,
  // the rest as one host-order word. Values outside the entry that would end
  // past the storage's end fail the entry without a report; a short read
  // fails it with -11 when `report` is set.
  bool read(RstTIFFDataInput& in, bool report);

  // Every RATIONAL value of the entry.
  bool read_values(RstTIFFDataInput& in, std::vector<RstRational>& out) const;
  // One RATIONAL (or SRATIONAL: the same two words, read as signed by the
  // caller) at the entry's offset; `out` is changed only when both words came.
  bool read_rational(RstTIFFDataInput& in, RstRational& out) const;
  // True when `bytes` starting at the entry's offset lie inside the storage.
  bool values_inside_storage(RstTIFFDataInput& in, uint64_t bytes) const;
};

// The integer values of an entry (BYTE, ASCII, SBYTE, UNDEFINED, SHORT,
// SSHORT, LONG, SLONG, IFD) converted into the target's element type: a
// narrower target keeps the low bits, a wider one sign-extends the signed
// types. Other types warn (14) and leave the target unchanged. The string
// form drops one trailing NUL.
bool rst_read_tiff_ifd_entry_values(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in,
                                    std::string& out);
bool rst_read_tiff_ifd_entry_values(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in,
                                    std::vector<uint8_t>& out);
bool rst_read_tiff_ifd_entry_values(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in,
                                    std::vector<uint16_t>& out);
bool rst_read_tiff_ifd_entry_values(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in,
                                    std::vector<uint32_t>& out);
