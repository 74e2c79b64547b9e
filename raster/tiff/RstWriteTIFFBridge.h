// A TIFF page writer: the strip loop joined to the page's TIFF bookkeeping.
// Creation (inside create) writes the image file header when the page is the
// file's first, chains the page and writes its IFD; each strip's offset and
// byte count are filled in as the strip starts and ends.
#pragma once

#include "raster/tiff/RstWriteTIFFBase.h"
#include "raster/tiff/RstWriteTiles.h"

class RstWriteTIFFBridge : public RstWriteTiles, public RstWriteTIFFBase {
 protected:
  // `coded`: the view cuts the input by byte counts, not by rows.
  RstWriteTIFFBridge(RstNestedProcess* view, const RstWriteTIFFOption& prepared,
                     const RstHeader& link, int byte_order, RstWriteTIFFMultiPageManager* manager,
                     OutputStorage* storage, bool coded);
  // Counts the page in its manager when complete, else takes it back out of
  // the file's chain.
  ~RstWriteTIFFBridge() override;

  // RstWriteTIFF::initialize.
  bool initiate() override;
  bool next_strip() override;

  // Steps of the strip loop for pages with layers beside their strips (mixed
  // raster content): strip_recorded runs when a strip's offset and byte count
  // are in the file (after the last strip too), strip_coming just before the
  // next strip's data starts. False stops the page; the hook has recorded the
  // failure (fail or fail_reported).
  virtual bool strip_recorded() { return true; }
  virtual bool strip_coming() { return true; }

 private:
  bool coded_;
  int64_t strip_start_ = 0;
  uint32_t strip_expected_ = 0;
};
