// A TIFF file in memory for libtiff to write and read, so that the codec
// benchmarks compare with libtiff without touching the disk.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

struct LibtiffMemFile {
  std::vector<uint8_t> data;
  toff_t pos = 0;

  // Opens the buffer from its start ("r" reads what is there, "w" writes).
  TIFF* open(const char* mode) {
    pos = 0;
    return TIFFClientOpen("mem", mode, this, read, write, seek, close, size, map, unmap);
  }

 private:
  static LibtiffMemFile* self(thandle_t h) { return static_cast<LibtiffMemFile*>(h); }
  static tsize_t read(thandle_t h, tdata_t buf, tsize_t n) {
    LibtiffMemFile* f = self(h);
    const tsize_t k = f->pos >= f->data.size() ? 0 : std::min<tsize_t>(n, f->data.size() - f->pos);
    std::memcpy(buf, f->data.data() + f->pos, k);
    f->pos += k;
    return k;
  }
  static tsize_t write(thandle_t h, tdata_t buf, tsize_t n) {
    LibtiffMemFile* f = self(h);
    if (f->pos + n > f->data.size()) f->data.resize(f->pos + n);
    std::memcpy(f->data.data() + f->pos, buf, n);
    f->pos += n;
    return n;
  }
  static toff_t seek(thandle_t h, toff_t off, int whence) {
    LibtiffMemFile* f = self(h);
    f->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? f->pos + off : f->data.size() + off;
    return f->pos;
  }
  static int close(thandle_t) { return 0; }
  static toff_t size(thandle_t h) { return self(h)->data.size(); }
  static int map(thandle_t, tdata_t*, toff_t*) { return 0; }
  static void unmap(thandle_t, tdata_t, toff_t) {}
};

// Writes one bilevel min-is-white page in a single strip with the given
// compression; other fields (resolution, subfile type) may be set before.
// Each row is copied into `row` first, since libtiff may alter the row it
// encodes. The directory is left open for the caller to write or close.
template <class Page>
void libtiff_write_bilevel_page(TIFF* t, const Page& p, int compression,
                                std::vector<uint8_t>& row) {
  row.resize((p.width + 7) / 8);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.height);
  for (uint32_t y = 0; y < p.height; ++y) {
    std::memcpy(row.data(), p.rows[y].data(), row.size());
    TIFFWriteScanline(t, row.data(), y, 0);
  }
}
