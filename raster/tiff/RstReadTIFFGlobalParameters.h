// A global parameters IFD read from a file: the values, the directory they
// came from, and whether the read succeeded. Held by a page header through
// its RstTIFFGlobalParameters handle.
#pragma once

#include <memory>

#include "raster/core/InputStorage.h"
#include "raster/tiff/RstReadTIFFTagsBase.h"
#include "raster/tiff/RstTIFFGlobalParameteresReader.h"
#include "raster/tiff/RstTIFFGlobalParameters.h"

class RstReadTIFFGlobalParameters : public RstReadTIFFTagsBase, public RstTIFFGlobalParameters {
 public:
  // Reads the IFD at the stream's position at once, at check level 2. An IFD
  // with a tag outside 401 to 405 is not read: status 0.
  RstReadTIFFGlobalParameters(InputStorage& stream, int byte_order);
  ~RstReadTIFFGlobalParameters() override = default;

  RstTIFFIFDReader* tag_reader() override { return reader(); }
  // Made on first use; null after a report when it cannot be made.
  RstTIFFGlobalParameteresReader* reader();

  // 1 when the IFD was read, 0 otherwise.
  int status = 1;

 private:
  std::unique_ptr<RstTIFFGlobalParameteresReader> reader_;
};
