// The format headers of JBIG streams: what a T.85 or T.43 stream says of its
// image, read from an InputStorage, with the decoder codec object that read
// it, held until a reader takes it over.
#pragma once

#include <cstdint>

#include "raster/codec/RstEncodeJBIGOption.h"
#include "raster/codec/TamselObject.h"
#include "raster/core/InputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"

class RstJBIGHeader : public RstPrivateHeader {
 public:
  RstJBIGHeader() = default;
  ~RstJBIGHeader() override = default;

  int32_t width = 0;
  int32_t height = 0;
  // 1 usable; 2 or more usable with a warning; 0 or less failed.
  int32_t status = 1;
  RstHeader header;
  // Where the stream starts in its storage (readers go back there on reset).
  int64_t start = 0;
};

class RstJBIGT85Header : public RstJBIGHeader, public RstJBIGTypes {};

class RstReadJBIGT85Header : public RstJBIGT85Header {
 public:
  // Reads the stream's header at the storage's position: status -1 when it
  // is not a T.85 stream the decoder can read. The storage is left after the
  // bi-level image header.
  explicit RstReadJBIGT85Header(InputStorage* storage);
  ~RstReadJBIGT85Header() override;

  RstReadJBIGT85Header(const RstReadJBIGT85Header&) = delete;
  RstReadJBIGT85Header& operator=(const RstReadJBIGT85Header&) = delete;

  // The decoder codec object, null once a reader took it.
  TamselObject* decoder = nullptr;
};

class RstJBIGT43Types {};

class RstJBIGT43Header : public RstJBIGHeader, public RstJBIGT43Types, public RstJBIGTypes {};

class RstReadJBIGT43Header : public RstJBIGT43Header {
 public:
  // As the T.85 header, for a T.43 stream (its framing included): status -1
  // when the decoder cannot be made, -1 reported when its colour map cannot
  // be.
  explicit RstReadJBIGT43Header(InputStorage* storage);
  ~RstReadJBIGT43Header() override;

  RstReadJBIGT43Header(const RstReadJBIGT43Header&) = delete;
  RstReadJBIGT43Header& operator=(const RstReadJBIGT43Header&) = delete;

  TamselObject* decoder = nullptr;
};
