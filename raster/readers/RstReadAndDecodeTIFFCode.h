// The strip reader of a compressed TIFF page, and of an uncompressed one whose
// strips hold sub-sampled chroma: RstReadAndDecodeCodeTiles over the page's
// strip table with its coding option, bytes of FillOrder 2 pages bit-reversed
// before decoding. Uncompressed YCbCr or Lab strips of 4:2:2, 4:2:0 or 4:1:1
// data units are read as bytes and up-sampled to full pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/readers/RstReadAndDecodeCodeTiles.h"
#include "raster/readers/RstReadTIFFOneIFD.h"
#include "raster/tiff/RstReadTIFFHeader.h"

class RstReadAndDecodeTIFFCode : public RstReadTIFFOneIFD, public RstReadAndDecodeCodeTiles {
 public:
  // Null storage or header: -2; SamplesPerPixel that does not fit the
  // PhotometricInterpretation (1 for a palette, else the colour type's
  // channels, plus the ExtraSamples entries): -203,
  // "RstReadAndDecodeTIFFCode::create()".
  static RstRead* create(InputStorage* storage, RstReadTIFFHeader* header);

  // The RstUpsampleChroma mode of a YCbCrSubSampling pair: (2, 1) 4:2:2,
  // (2, 2) 4:2:0, (4, 1) 4:1:1; 0 for any other list.
  static uint32_t upsample_mode(const std::vector<uint16_t>& subsampling);

  // A strip of sub-sampled chroma: the up-sampler over the strip's bytes
  // (null when it cannot be made); an unsupported pair: -50
  // "RstReadAndDecodeTIFFCode::next_link()", null. Any other strip: as
  // RstReadAndDecodeCodeTiles.
  RstRead* next_link() override;

 protected:
  RstReadAndDecodeTIFFCode(InputStorage* storage, const RstHeader& header,
                           CountedPointer<RstTileSpecArray> tiles,
                           CountedPointer<RstCodingOption> option, bool bit_reverse,
                           uint32_t line_bytes, std::vector<uint16_t> subsampling)
      : RstReadAndDecodeCodeTiles(storage, header, std::move(tiles), std::move(option), bit_reverse,
                                  line_bytes),
        subsampling_(std::move(subsampling)) {}
  ~RstReadAndDecodeTIFFCode() override = default;

 private:
  // True when the strips hold data units of sub-sampled chroma.
  bool chroma_units() const;

  std::vector<uint16_t> subsampling_;
};
