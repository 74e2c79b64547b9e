// The preview's one document. It opens the job file the graphics library
// names (or a file dropped on the window): a TIFF is shown directly; any
// other file is taken for a page file and first converted into a temporary
// multi-page TIFF ("MLT…tmp") in the job file's folder, which is then shown
// instead. It holds what is shown (page, zoom, fit mode, display rotation),
// keeps the preview size limit, and renders the current page through the
// raster bridge whenever one of these changes. It never writes the job file.
//
// Temporary files: the document deletes only the files it made, each by its
// exact name: the multi-page TIFF when another file is opened and when the
// document goes, and each page's plane files ("BLK", "RED", "COM") as soon as
// the page is appended or the conversion fails. Nothing is ever cleared by
// prefix; the graphics library uses the same folder and prefixes.
//
// A quarter turn (a display angle of ±90 or 270, or a TIFF Orientation of 5
// to 8) exchanges the page's width and height on the screen; the fit zoom and
// the zoom shown are computed on the turned page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "preview/pivlen/CRstInterface.h"

class IPreviewView;

class COrvinaDoc {
 public:
  // Shown states.
  static constexpr int kShownNone = 0;     // no page rendered
  static constexpr int kShownNewPage = 1;  // rendered after an open or a page change
  static constexpr int kShownReshown = 2;  // rendered or kept after a zoom, fit or rotation
  // Zoom modes.
  static constexpr int kModeImagePixels = 0;
  static constexpr int kModeFixed = 1;
  static constexpr int kModeFit = 2;
  // Render status.
  static constexpr int kRenderOk = 0;
  static constexpr int kRenderFailed = 2;
  // Pages longer than this on either side are not rendered while the size
  // limit is on.
  static constexpr int kSizeLimitMillimetres = 1230;
  // Why the last open failed.
  enum class OpenFailure {
    kNone,
    kMissing,       // no such file (or folder on its way)
    kNoPermission,  // the user may not read it
    kEmpty,         // a file of no bytes
    kNotSupported,  // neither a TIFF file nor a page file (a folder too)
    kDamaged,       // a TIFF or page file that cannot be read to its end
    kTiledPages,    // a TIFF file whose pages are stored in tiles, not shown
    kNoWorkFile,    // no temporary file could be made in its folder
    kUnreadable,    // any other failure to read it
  };

  // Reads the first fit box from "WINDOWINFO" of the settings file
  // ("XSIZE_IMAGE" − 8, "YSIZE_IMAGE" − 100; 752 × 660 when absent).
  COrvinaDoc(const std::string& profilePath, bool sizeLimit);
  ~COrvinaDoc();
  COrvinaDoc(const COrvinaDoc&) = delete;
  COrvinaDoc& operator=(const COrvinaDoc&) = delete;

  // Opens `path` and renders its first page fitted to the fit box. A page
  // over the size limit is opened but not rendered; a failed render is
  // reported through the render status; both open successfully. False when
  // the file cannot be read, converted or opened as an image, with the
  // reason in GetOpenFailure(); a file that cannot even be read leaves the
  // document shown before, any later failure leaves no document.
  bool OnOpenDocument(const char* path);
  OpenFailure GetOpenFailure() const { return open_failure_; }
  // Each record of the page file as one page of the multi-page TIFF
  // `target`. False when the file cannot be read or a record is damaged, or
  // when a plane the record holds cannot be converted.
  bool ConvertPageFileToTIFF(const char* pageFile, const char* target);
  // A new empty file "<prefix><hex>.tmp" in the folder of `nearPath`; its
  // name in `out` (260 characters).
  static bool MakeTempFileName(const char* nearPath, const char* prefix, char* out);

  unsigned GetPageCount() const;
  // Renders the current page at `zoom` in `mode`; with `force` 1 even when
  // zoom and mode are those shown. True when rendered or nothing was needed.
  bool SetZoom(int zoom, int mode, int force);
  // Fits the page into the window rectangle, which becomes the fit box.
  void FitToWindow(int left, int top, int right, int bottom);
  // Step −2 first, −1 previous, +1 next, +2 last, 0 the page `page`. False
  // when nothing changed or the page cannot be shown.
  bool GoToPage(int step, int page);
  // Step −1 zoom out, +1 zoom in (by 25 % steps between 25 and 200), 0 fit
  // the rectangle. False when nothing changed or the render failed.
  bool StepZoom(int step, int left, int top, int right, int bottom);
  // Angle 1 returns to 0; any other is added to the display angle. `keep`:
  // the angle stays across page changes.
  bool RotatePage(int angle, bool keep);
  // The zoom percent (1 to 200) that fits the page, as it is turned, into
  // width × height pixels.
  int ComputeFitZoom(int width, int height) const;
  static int PixelsToMillimetres(int pixels, int dpi);
  // The zoom of the last render as the screen shows it.
  int GetZoomPercent() const;
  // 200, 150 or 100 by the page's size.
  int GetMaxZoom() const;
  static int MaxZoomForMillimetres(int widthMm, int heightMm);
  // The document's file (with its page count) written as a TIFF-FX
  // Profile-M file by the raster bridge; true without a document, false for
  // an empty target.
  bool WriteTIFFFXProfileM(const std::string& target, int documentType, int maskCoding,
                           int fgCoding, int bgCoding, int fgReduction, int bgReduction,
                           int fgSampling, int bgSampling, int fgQuality, int bgQuality);

  void AddView(IPreviewView* view);
  void RemoveView(IPreviewView* view);
  void UpdateAllViews();

  bool IsSizeLimited() const { return size_limit_; }
  CRstInterface* GetRstInterface() const { return bridge_.get(); }
  int GetShownState() const { return shown_; }
  int GetZoom() const { return zoom_; }
  int GetZoomMode() const { return mode_; }
  unsigned GetCurrentPage() const { return page_; }
  int GetAngle() const { return angle_; }
  bool GetKeepRotation() const { return keep_rotation_; }
  int GetFitWidth() const { return fit_width_; }
  int GetFitHeight() const { return fit_height_; }
  // The box the next open fits its page into (the view sets it while no
  // page is shown).
  void SetFitBox(int width, int height) {
    fit_width_ = width;
    fit_height_ = height;
  }
  // The file shown: the job file, or the temporary TIFF made from it.
  const std::string& GetPathName() const { return path_; }
  bool HasTempFile() const { return temp_made_; }
  const std::string& GetTempFileName() const { return temp_name_; }
  const std::string& GetProfilePath() const { return profile_path_; }
  int GetRenderStatus() const { return render_status_; }
  void SetRenderStatus(int status) { render_status_ = status; }

  // The page's side lengths in millimetres as the bridge describes it.
  int WidthMillimetres() const;
  int HeightMillimetres() const;

 private:
  // Whether `angle` with the file's Orientation turns the page a quarter.
  bool QuarterTurned(int angle) const;
  int FitZoomFor(int width, int height, int angle) const;
  void DeleteTempFile();
  // No document: nothing shown, no path.
  void Clear();

  std::string profile_path_;
  unsigned page_ = 1;
  int shown_ = kShownNone;
  int zoom_ = 100;
  int mode_ = kModeFixed;
  int fit_width_ = 752;
  int fit_height_ = 660;
  int angle_ = 0;
  bool keep_rotation_ = false;
  std::unique_ptr<CRstInterface> bridge_;
  bool size_limit_ = true;
  bool temp_made_ = false;
  std::string temp_name_;
  std::string path_;
  int render_status_ = kRenderOk;
  OpenFailure open_failure_ = OpenFailure::kNone;
  std::vector<IPreviewView*> views_;
};
