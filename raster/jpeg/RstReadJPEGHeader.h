// The private header of any JPEG interchange stream (ITU-T T.81 Annex B): the
// marker segments up to the first scan, read from a storage at construction.
// Its status says whether the bytes are JPEG and usable; it answers the link
// header of the coded image and turns its tables into a coding option. The
// JFIF and JPEG fax headers derive from it.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/RstJPEGOption.h"
#include "raster/codec/RstJPEGTypes.h"
#include "raster/core/InputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"
#include "raster/jpeg/RstJPEGMarkerScanner.h"
#include "raster/jpeg/RstReadJPEGMarkers.h"

class RstReadJPEGHeader : public RstJPEGTypes, public RstPrivateHeader {
 public:
  // Values of the status word.
  static constexpr int32_t kAccepted = 1;
  static constexpr int32_t kNotThisFormat = -12;
  static constexpr int32_t kDamaged = -13;
  static constexpr int32_t kReservedMarker = 14;

  // Reads the header at the storage's position (read_markers). The outcome
  // is the status; nothing is reported but allocation failures and -4 for
  // a quantisation table id above 3. The storage is back where reading
  // began, unless the SOI check failed or an EOI ended the reading. The
  // storage is not kept.
  RstReadJPEGHeader(InputStorage& storage, bool strict);
  ~RstReadJPEGHeader() override;

  // The status word: the header's own when it is not 1, else the marker
  // scanner's (1, or the warning 13 when bytes were skipped before a marker).
  int32_t* status();

  // The link header of the coded image, refreshed on each call: the frame
  // header's size, precision and component count (zeros without a frame
  // header), encode type JPEG, the colour type of color_type().
  virtual const RstHeader& rst_header();
  // Dots per inch; 0 when the stream gives none.
  virtual int x_resolution() { return 0; }
  virtual int y_resolution() { return 0; }
  // The colour type the stream's kind implies; null for a plain stream.
  virtual const RstColorType* color_type() { return nullptr; }

  // A new coding option with the tables read (the header's own table slots,
  // shared), each kind falling back to the one of `defaults` when the stream
  // holds none, and the colour type of the header or else of `defaults`.
  // Null after reporting -1 "RstReadJPEGHeader::create_option()".
  RstJPEGOption* create_option(const RstJPEGOption* defaults = nullptr);

  // The acceptance rule of the JPEG probes, which take `header` over: status
  // 1 returns it; 2 or more is reported as a warning with
  // "RstReadJPEG::check_header()" and returns it (null, deleting it, when
  // the observer turned the code into an error); 0 or below deletes it and
  // reports the status with that text unless it is -12. A null header
  // reports -1.
  static RstReadJPEGHeader* check_header(RstReadJPEGHeader* header);
  template <class H>
  static H* check(H* header) {
    return static_cast<H*>(check_header(header));
  }

  RstReadJPEGMarkerFrameHeader frame_header;
  int32_t status_word = kAccepted;
  RstReadJPEGMarkerComment comment;
  RstReadJPEGMarkerApplicationArray applications;
  RstReadJPEGMarkerScanHeader scan_header;
  RstReadJPEGMarkerHuffmanTableArray huffman_tables;
  RstReadJPEGMarkerQuantizationTableArray quantization_tables;
  RstReadJPEGMarkerRestartInterval restart_interval;
  RstJPEGMarkerScanner scanner;

 protected:
  // Reads markers up to the first SOS or EOI; strict asks for SOI first and
  // for quantisation and Huffman tables at the end.
  void read_markers(InputStorage& storage, bool strict);

 private:
  RstHeader header_;
};

// Holds a private header and gives it back through release.
template <class H>
using RstPrivateHeaderPtr = std::unique_ptr<H, RstPrivateHeaderRelease>;
