// The header of a page being written: filled from a write preset and the
// link that delivers the image, checked, turned into the IFD entry list, laid
// out and written (image file header aside), with the strip offsets and byte
// counts patched in as the strips are written.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/core/CountedPointer.h"
#include "raster/core/OutputStorage.h"
#include "raster/core/RstStripTable.h"
#include "raster/tiff/RstTIFFFXHeader.h"
#include "raster/tiff/RstTIFFTypes.h"
#include "raster/tiff/RstWriteTIFFGlobalParameters.h"
#include "raster/tiff/RstWriteTIFFImageFileDirectory.h"

class RstWriteTIFFHeader : public RstTIFFFXHeader,
                           public RstTIFFTypes,
                           public RstTIFFFXTypes,
                           public RstTIFF6Types {
 public:
  RstWriteTIFFHeader();
  // The TIFF-FX part of `from`; its global parameters become this header's
  // own write-side copy.
  explicit RstWriteTIFFHeader(const RstTIFFFXHeader& from);
  RstWriteTIFFHeader(const RstWriteTIFFHeader& other);
  // The page header of a writer: the preset's fields in `byte_order`, then
  // the link's size, samples, colour map and colour type. A link the preset
  // cannot write is reported (-3) and the header stays the preset's copy.
  RstWriteTIFFHeader(const RstWriteTIFFHeader& preset, const RstHeader& link, int byte_order);
  // Copies the fields, shares the global parameters and the children, copies
  // the strip table; the IFD and its snapshot stay this header's own.
  RstWriteTIFFHeader& operator=(const RstWriteTIFFHeader& other);
  ~RstWriteTIFFHeader() override = default;

  RstTIFFGlobalParameters* create_global_parameters() override;
  // True when the link can be written with this header's Compression and
  // layout. With `adjust`, Compression 3 follows the link's coding (the
  // two-dimensional bit of T4Options).
  virtual bool valid_link(const RstHeader& link) { return valid_link(link, false); }
  virtual bool valid_link(const RstHeader& link, bool adjust);
  // Checks RowsPerStrip and StripRowCounts against ImageLength and repairs
  // them; true when nothing had to be repaired.
  virtual bool validate_strip_attrs();
  // Checks the field combination and sizes the strip vectors; false stops
  // the IFD build.
  bool validate_attributes();
  // The write-side strip table; empty when the header cannot be written.
  CountedPointer<RstTileSpecArray> tile_specs();
  using RstTIFF6Header::rst_header;
  // Takes size, samples, colour map and PhotometricInterpretation from a
  // link; with `check`, a link that cannot be written is refused (-3).
  bool rst_header(const RstHeader& link, bool check);
  // Appends a child header (a layer IFD) built from `preset` and `link`.
  bool add_child(const RstHeader& link, const RstWriteTIFFHeader& preset);
  // Copies the five values into the held global parameters, or makes them.
  bool set_global_parameters(const RstTIFFGlobalParameters& values);
  // Builds the entry list in file order; true on success.
  bool create_ifd();

  // Bytes of the page's IFD with its out-of-line values and pads; rebuilt
  // first when the header changed. 0 when the IFD cannot be built.
  uint64_t ifd_size();
  // Assigns the offsets of the global-parameters IFD, the child IFDs and the
  // strips of a page whose IFD starts at the even offset `position`. False
  // when an offset would not fit a TIFF LONG.
  bool layout(uint32_t position);
  // Appends the file form of the page's IFD, and of its global-parameters
  // IFD right after it, for a page whose IFD starts at `position`; lays the
  // page out first and records where the values patched later lie.
  bool encode(uint64_t position, std::vector<uint8_t>& bytes);

  // Writes the page's IFD and its global-parameters IFD at the storage's
  // position (which must be even); the bytes written, 0 on failure.
  int64_t write(OutputStorage& out);
  // Called just before a strip's data: fills in the strip's offset when the
  // layout could not know it.
  bool strip_start(OutputStorage& out);
  // Called just after a strip's data: fills in its byte count (and, for
  // old-style JPEG, JPEGInterchangeFormatLength) when still open.
  bool strip_end(OutputStorage& out);

  uint32_t next_ifd_position() const { return ifd_.next_ifd_position; }
  uint32_t next_ifd_offset() const { return ifd_.next_ifd_offset; }
  const RstWriteTIFFImageFileDirectory& ifd() const { return ifd_; }
  RstWriteTIFFGlobalParameters* write_global_parameters() const;

  uint32_t strip_offsets_position = 0;
  uint32_t strip_byte_counts_position = 0;
  uint32_t jpeg_length_position = 0;
  uint32_t current_strip = 0;
  // Child IFDs (the layers of an MRC page), in order.
  std::vector<CountedPointer<RstWriteTIFFHeader>> children;

 protected:
  // Rebuilds the entry list when the header differs from its snapshot, else
  // refreshes it so that every entry points at the header's fields as they
  // are now. False when the IFD cannot be built.
  bool ensure_ifd();

 private:
  // Appends the entries of the written fields; false when a field that is
  // written with a fixed count holds fewer values.
  bool build_entries();
  // Writes one 32-bit value in the file's byte order at `position` and comes
  // back to where the storage was; false when the storage cannot.
  bool patch(OutputStorage& out, uint32_t position, uint32_t value);

  CountedPointer<RstTileSpecArray> write_tile_spec_cache_;
  RstWriteTIFFImageFileDirectory ifd_;
  RstTIFFFXHeader snapshot_;
};
