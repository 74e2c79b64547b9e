// The preview's only road into the raster library. The document owns one;
// it opens the image shown and keeps its attributes, renders one page at a
// time into a 24-bit bottom-up DIB (blue, green, red) at a zoom, a display
// scale method and a display rotation, converts the black and red planes of a
// page-file record into page TIFFs, joins them, gathers pages into one
// multi-page TIFF, writes a TIFF-FX Profile-M copy on request, and reads and
// writes the page-file conversion settings (section "SCALEINFO" of the
// settings file). Every image operation is a pipeline built, run to its end
// and ended within one call.
//
// Failures: RenderPage catches everything and answers false. The plane,
// combine and multi-page operations let a raster-library status exception
// through to their caller (the page-file conversion catches it); an output
// that cannot be opened, or a page that is not completed, gives false, and
// an output file left incomplete is removed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi_records.h"
#include "preview/pivlen/RstImageInfo.h"
#include "raster/core/RstRead.h"
#include "raster/tiff/RstReadTIFFHeader.h"
#include "tiffops/common/PagePipeline.h"

class FileInputStorage;
class FileOutputStorage;
class RstWriteTIFFMultiPageManager;

class CRstInterface {
 public:
  // Plane scale methods: run-length OR, and resolution conversion.
  static constexpr int kScaleRLEOr = 10;
  static constexpr int kScaleRescon = 12;
  // The largest display DIB a render allocates; a larger one fails the render.
  static constexpr uint64_t kMaxDibBytes = uint64_t{1} << 30;
  // Pages longer than this many millimetres on a side are scaled in halves.
  static constexpr uint32_t kSplitMillimetres = 15000;

  CRstInterface();
  virtual ~CRstInterface();
  CRstInterface(const CRstInterface&) = delete;
  CRstInterface& operator=(const CRstInterface&) = delete;

  // Opens `path` and reads the information of page `page` (from 1): page
  // count, sizes, resolutions (72 where the file gives none), and for a TIFF
  // its Orientation and Software text.
  bool OpenImage(const char* path, unsigned page);
  // True when the image information of page 1 names TIFF.
  bool IsImageFile(const char* path);
  // True when page 1 of a TIFF file is stored in tiles, which the raster
  // library does not read.
  bool IsTiledTIFF(const char* path);
  // Renders page `page` into the display DIB: `zoom` percent; `mode` 0 by
  // image pixels, 1 and 2 as for a 72-dpi screen (each axis by its own
  // resolution), any other keeps the last display size; `angle` a display
  // rotation in degrees, a multiple of 90. False, with the previous DIB kept
  // when the failure comes before the new DIB is allocated and none after.
  bool RenderPage(const char* path, unsigned zoom, int mode, int angle, unsigned page);
  // A new BITMAPINFOHEADER describing the DIB (the caller owns it).
  std::unique_ptr<BITMAPINFOHEADER> MakeBitmapInfo() const;
  // Draws the rendered DIB at 1:1 with its top-left corner at (x, y) of
  // `dc`; false, with nothing drawn, when no page is rendered. With `shown`,
  // only the part of the page within that rectangle of `dc` is drawn. The
  // page goes out in pieces small enough for any bitmap of the display,
  // however long or wide it is.
  bool DrawPage(HDC dc, int x, int y, const RECT* shown = nullptr) const;

  // Section "SCALEINFO": "RESOLUTION" (the plane resolution, 1 to 400, else
  // 96), "SCALE" (a name of the scale-name table; "1" gives resolution
  // conversion, anything else run-length OR) and "SCALE_BLK" (the display
  // scale method 0 to 3, else 0). WriteSettings puts back the values in force.
  bool ReadSettings(const char* iniPath);
  bool WriteSettings(const char* iniPath);

  // One plane of a page-file record (MMR bytes at 400 dpi) as a page TIFF at
  // the plane resolution: black as 1 bit (run-length OR) or 8-bit grey
  // (resolution conversion), red as white-to-red colour. False when the plane
  // would scale to nothing or the output cannot be written.
  bool DecodeBlackPlane(const void* mmr, unsigned width, unsigned height, unsigned bytes,
                        const char* outPath);
  bool DecodeRedPlane(const void* mmr, unsigned width, unsigned height, unsigned bytes,
                      const char* outPath);
  // The AND of two plane TIFFs written to `outPath` (a 260-character buffer).
  // When one of them cannot be opened, the other's name is copied into
  // `outPath` and the answer is true.
  bool CombinePlanes(const char* blackPath, const char* redPath, char* outPath);
  // Writes `node` (owned from here on, ended on every way out) as a PackBits
  // TIFF at the plane resolution.
  bool WritePlaneTIFF(RstRead* node, const char* path);

  // The multi-page output: one file, pages appended as PackBits at the plane
  // resolution, closed by EndMultiTIFF (which does nothing when none is open).
  bool BeginMultiTIFF(const char* path);
  bool AppendMultiTIFF(const char* pagePath);
  void EndMultiTIFF();

  // Pages 1 to `pageCount` of `source` as one TIFF-FX Profile-M file. The
  // choices are those of the export dialog; a reduction of "1/3" (2), the
  // "JBIG(T.43)" layer coding (2), a choice outside its range or a JPEG
  // quality outside 1 to 100 is refused before anything is written. False
  // when a page could not be written; the target then keeps the pages
  // before it. The bridge's own image information is left as it was.
  bool WriteTIFFFXProfileM(const char* source, const char* target, int documentType, int maskCoding,
                           int fgCoding, int bgCoding, int fgReduction, int bgReduction,
                           int fgSampling, int bgSampling, int fgQuality, int bgQuality,
                           unsigned pageCount);

  unsigned GetPageCount() const { return page_count_; }
  unsigned GetImageWidth() const { return image_width_; }
  unsigned GetImageHeight() const { return image_height_; }
  unsigned GetXResolution() const { return x_resolution_; }
  unsigned GetYResolution() const { return y_resolution_; }
  unsigned GetDisplayWidth() const { return display_width_; }
  unsigned GetDisplayHeight() const { return display_height_; }
  unsigned GetStride() const { return stride_; }
  const uint8_t* GetDIB() const { return dib_.get(); }
  RstImageInfo* GetImageInfo() const { return info_.get(); }
  const std::string& GetInfoText() const { return info_text_; }
  unsigned GetOrientation() const { return orientation_; }
  int GetScaleMethod() const { return scale_method_; }
  int GetDisplayScaleMethod() const { return display_scale_method_; }
  int GetPlaneResolution() const { return plane_resolution_; }
  double GetReductionFactor() const { return reduction_factor_; }
  // How the last successful render divided the page: 0 whole, 1 top and
  // bottom, 2 left and right.
  int GetLastSplit() const { return last_split_; }

 private:
  using Chain = PageChain;

  bool Open(const char* path, unsigned page);
  // The storage a page of the file is read from: buffered, so that a
  // directory or a strip takes few reads, over the file itself.
  struct PageStorage;
  // The header of page `page` (from 1) read straight from its IFD, when the
  // page directories of `path` are known and the file has not changed since
  // they were read; null otherwise (and for a page the header check refuses,
  // after its report).
  // `known` tells whether the directories were known.
  RstReadTIFFHeader* KnownPageHeader(const char* path, InputStorage& storage, unsigned page,
                                     bool* known);
  // Reads the chain of page IFDs of the TIFF file at `path` once, with its
  // identity, for the pages opened after; the number of pages.
  int ReadPageDirectories(const char* path, InputStorage& storage);
  bool Render(const char* path, unsigned zoom, int mode, int angle, unsigned page);
  // The page scaled to the display size (dw, dh) by the display scale
  // method, from the source (taken over); `split` says how the page may be
  // divided and comes back as it was divided.
  Chain ScalePage(Chain source, uint32_t width, uint32_t height, uint32_t dw, uint32_t dh,
                  int* split);
  // The page scaled to (w, h) by `command`, in halves as `split` says (it
  // comes back 0 when the halves would be empty).
  Chain ScaleParts(Chain source, uint32_t width, uint32_t height, uint32_t w, uint32_t h,
                   int* split, int command);
  // Renders the two width halves into the half-page buffers and joins
  // readers over them side by side.
  Chain JoinHalves(Chain left, Chain right);
  // The plane's size at the plane resolution; false when it would scale to
  // nothing.
  bool PlaneTarget(unsigned width, unsigned height, uint32_t& tw, uint32_t& th) const;
  bool DecodePlane(const void* mmr, unsigned width, unsigned height, unsigned bytes,
                   const char* outPath, bool red);
  void FreeHalves();

  unsigned page_count_ = 0;
  // The page directories of the TIFF file shown: the file's identity when
  // they were read, its byte order and the offset of each page's IFD. A
  // page step reads only that page's IFD and data.
  struct PageDirectories {
    std::string path;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modified_ns = 0;
    int byte_order = 0;
    std::vector<uint32_t> offsets;
  };
  PageDirectories directories_;
  // The storage the image information reads (it counts pages on demand),
  // and the information.
  std::unique_ptr<PageStorage> info_storage_;
  std::unique_ptr<RstImageInfo> info_;
  unsigned image_height_ = 0;
  unsigned image_width_ = 0;
  unsigned stride_ = 0;
  unsigned display_width_ = 0;
  unsigned display_height_ = 0;
  unsigned x_resolution_ = 72;
  unsigned y_resolution_ = 72;
  std::unique_ptr<uint8_t[]> dib_;
  std::unique_ptr<uint8_t[]> half_[2];
  unsigned orientation_ = 1;
  std::string info_text_;
  unsigned export_page_ = 1;
  std::unique_ptr<FileOutputStorage> multi_storage_;
  RstWriteTIFFMultiPageManager* multi_manager_ = nullptr;
  int scale_method_ = kScaleRLEOr;
  int display_scale_method_ = 0;
  int plane_resolution_ = 96;
  double reduction_factor_ = 400.0 / 96;
  int last_split_ = 0;
};
