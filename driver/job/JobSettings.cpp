/*
 * Turns the driver's numbered setting items into the two records the job side works from.
 * JobSettingsBuild fills JobSettings: it clears the record, checks the version and runs the Build
 * steps, some of which read fields that earlier steps have set, so their order matters.
 * JobGetPageLayout then fills layout fields of JobPageSetup from the same items and the finished
 * JobSettings, so it has to run second. Reads pass through Reader and JobReadItem, which looks up
 * the item's type first. An item value outside the accepted ones mostly ends the build with -1.
 */
#include "driver/job/JobSettings.h"

#include <cstring>

#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "platform/system/system_info.h"

namespace {

// Setting items the job settings read.
enum : WORD {
  kItemOrientation = 7,  // dmOrientation: 1 portrait, 2 landscape
  kItemCopies = 12,      // dmCopies
  kItemDuplex = 16,      // 1 simplex, 2 and 3 duplex
  kItemCollate = 18,     // dmCollate
  kItemOutputPaper = 262,
  kItemZoom = 263,
  kItemItem264 = 264,
  kItemItem267 = 267,
  kItemItem268 = 268,
  kItemItem269 = 269,
  kItemColourMode = 270,
  kItemColourCollectionMode = 271,
  kItemLandscape = 294,
  kItemPagesPerSide = 295,
  kItemPosterTiles = 296,
  kItemOverlay1 = 297,
  kItemOverlay2 = 299,
  kItemLayoutKind = 321,  // 1 poster, 2 booklet
  kItemBookletBinding = 322,
  kItemSheetsPerSection = 323,
  kItemBookletItem324 = 324,
  kItemItem326 = 326,
  kItemItem333 = 333,
  kItemOutputToFolder = 336,
  kItemItem339 = 339,
  kItemItem344 = 344,
  kItemItem382 = 382,
  kItemExplicitMargins = 387,
  kItemBindingKind = 437,
  kFlagZoomGiven = 1281,
  kFlagItem1283 = 1283,
  kFlagPosterItem1285 = 1285,
  kFlagOverlayFirstPage = 1286,
  kFlagOverlayItem1287 = 1287,
  kFlagOverlayPerSheet = 1288,
  kFlagTolerantJudgement = 1289,
  kFlagBookletSections = 1290,
  kFlagBookletItem1291 = 1291,
  kFlagBookletItem1292 = 1292,
  kFlagItem1293 = 1293,
  kFlagItem1294 = 1294,
  kFlagColourCollection = 1295,
  kFlagJobInfo = 1296,    // 1296 to 1301
  // Lies within the run 1296 to 1301, so switching it on also sets job info marker 3.
  kFlagPrintText = 1299,  // the Header/Footer page's "print the text"
  kFlagReverseOrder = 1312,
  kDeviceFlagNoDriverCopies = 4099,
  kDeviceFlagPjl = 4616,
  kDeviceItem4637 = 4637,
};

// Versions are compared as plain numbers. A job recent enough for driver copies is therefore also
// recent enough for items 1293 and 1294.
constexpr DWORD kVersionItems1293 = 0x1010701;
constexpr DWORD kVersionDriverCopies = 0x1010903;
constexpr int kJobInfoMarkers = 6;
// Where the job stamp goes: at the bottom of the sheet, centred (horizontal
// code 2 in bits 8-11, vertical code 3 in bits 0-3), the place of a page
// number, clear of the header/footer line, which takes a corner. Every
// switched-on field shares it, so they print as one line. (The settings
// hold no stamp position: items 351 to 356 are the print positions, image
// offsets and line drawing parameters, and read as positions they put the
// stamp anywhere, or with 0 tile it over the whole sheet.)
constexpr SHORT kJobStampPosition = 0x0203;
constexpr WORD kFitPaper1 = 267;
constexpr WORD kFitPaper2 = 305;

// Reads of one job's settings.
class Reader {
 public:
  // Keeps the two pointers without owning them, so a Reader must not outlive the buffers.
  // JobGetPageLayout passes a null device block.
  Reader(const SettingsBuffer* settings, const DeviceSettingsBlock* device)
      : settings_(settings), device_(device) {}
  ULONG_PTR value(WORD id) const { return JobReadItem(settings_, device_, id); }
  LONG number(WORD id) const { return static_cast<LONG>(value(id)); }
  // Turns any nonzero value into 1, so the records hold plain 0 or 1 whatever the item stores.
  INT flag(WORD id) const { return value(id) != 0 ? 1 : 0; }
  ULONG_PTR available(WORD id) const { return JobReadItemIfAvailable(settings_, device_, id); }
  // A text item that holds at least one character.
  bool hasText(WORD id) const {
    // For a text item the value is the address of the text, which is why values travel as
    // ULONG_PTR and must not be narrowed before this cast.
    const auto* text = reinterpret_cast<const WCHAR*>(value(id));
    return text != nullptr && text[0] != 0;
  }

 private:
  const SettingsBuffer* settings_;
  const DeviceSettingsBlock* device_;
};

// The presented type wins over the stored one when the row has both. An unknown id gives 0, which
// the two read functions turn into the value 0.
WORD PresentedType(WORD id) {
  const SettingItemDef* row = ItemFindRow(id);
  if (row == nullptr) return 0;
  return row->presentedType != 0 ? row->presentedType : row->type;
}

void ReadOsVersion(JobSettings* record) {
  OSVERSIONINFOW info{};
  // GetVersionExW fails unless the structure's size is filled in first. On failure the version
  // fields stay 0 from the record's clearing.
  info.dwOSVersionInfoSize = sizeof info;
  if (GetVersionExW(&info)) {
    record->osMajor = static_cast<WORD>(info.dwMajorVersion);
    record->osMinor = static_cast<WORD>(info.dwMinorVersion);
  }
}

// Settles the colour mode first, then the folder rule, then collection, because each step depends
// on the mode the one before has left.
int BuildColour(JobSettings* record, const Reader& r) {
  const INT tolerant = r.flag(kFlagTolerantJudgement);
  switch (r.value(kItemColourMode)) {
    case 0:
      record->colourMode = 0;
      break;
    case 1:
      record->colourMode = 1;
      break;
    case 2:
      record->colourMode = 2;
      break;
    case 3:
      // Item value 3 has no mode of its own: the tolerant flag makes it mode 0, and without the
      // flag it becomes mode 2.
      record->colourMode = tolerant != 0 ? 0 : 2;
      break;
    default:
      return -1;
  }
  record->tolerantJudgement = tolerant;
  // For example, item value 3 with the tolerant flag gives mode 0, and output to a folder then
  // makes it mode 2 with the flag cleared. Modes 1 and 2 pass through unchanged.
  if (r.value(kItemOutputToFolder) == 1 && record->colourMode == 0) {
    // Pages written to a folder are not judged: they stay in colour.
    record->colourMode = 2;
    record->tolerantJudgement = 0;
  }
  // Tested after the folder rule, so a job written to a folder never collects: its mode can no
  // longer be 0.
  record->colourCollection = record->colourMode == 0 && r.value(kItemColourCollectionMode) == 1
                                 ? r.flag(kFlagColourCollection)
                                 : 0;
  record->colourSetCapacity = 0;
  record->colourSetMode = 0;
  return 0;
}

int BuildSheets(JobSettings* record, const Reader& r) {
  switch (r.value(kItemDuplex)) {
    case 1:
      record->sidesPerSheet = 1;
      break;
    case 2:
    case 3:
      // Values 2 and 3 both mean two sides here; JobGetPageLayout tells them apart in duplexKind.
      record->sidesPerSheet = 2;
      break;
    default:
      return -1;
  }
  const ULONG_PTR pages = r.value(kItemPagesPerSide);
  // Checked at full width before the cast to WORD, so a large value such as 0x10001 is refused and
  // not cut down to 1.
  if (pages != 1 && pages != 2 && pages != 4 && pages != 8) return -1;
  record->pagesPerSide = static_cast<WORD>(pages);
  // BuildOverlay relies on this, so the sheets must be built before the overlay.
  record->pjlMode = r.flag(kDeviceFlagPjl);
  return 0;
}

int BuildPosterAndBooklet(JobSettings* record, const Reader& r) {
  const ULONG_PTR kind = r.value(kItemLayoutKind);
  // Poster and booklet come from one item, so a job can never be both.
  if (kind > 2) return -1;
  record->poster = kind == 1 ? 1 : 0;
  if (record->poster != 0) {
    switch (r.value(kItemPosterTiles)) {
      case 0x202:
        record->posterTilesAcross = record->posterTilesDown = 2;
        break;
      case 0x303:
        record->posterTilesAcross = record->posterTilesDown = 3;
        break;
      case 0x404:
        record->posterTilesAcross = record->posterTilesDown = 4;
        break;
      default:
        // Only square grids of 2, 3 or 4 tiles are accepted. Without a poster the counts stay 0
        // here, and JobGetPageLayout writes 1 x 1 into its own record.
        return -1;
    }
    record->posterItem1285 = r.flag(kFlagPosterItem1285);
  }
  record->booklet = kind == 2 ? 1 : 0;
  if (record->booklet != 0) {
    record->bookletSections = r.flag(kFlagBookletSections);
    // The sheet count is taken as it is, 0 included; the booklet replay treats sections of 0
    // sheets as no sections.
    if (record->bookletSections != 0)
      record->sheetsPerSection = static_cast<WORD>(r.value(kItemSheetsPerSection));
  }
  record->bookletOrderReversed = 0;  // set by the booklet's physical page set-up
  return 0;
}

// The header/footer line is drawn when its text is set and either a stored
// entry is named for it, or the text is switched on where no job header
// carries the line to the printer (without PJL framing the printer never
// hears of it, so the driver draws it itself or it is lost).
void BuildOverlay(JobSettings* record, const Reader& r) {
  if (!r.hasText(kItemOverlay2)) return;
  // With text set, no entry named and the text switched on, the line is drawn when pjlMode is 0
  // and left out when it is 1. A named entry has it drawn in both cases.
  const bool switchedOn = r.flag(kFlagPrintText) != 0 && record->pjlMode == 0;
  if (!r.hasText(kItemOverlay1) && !switchedOn) return;
  const INT perSheet = r.flag(kFlagOverlayPerSheet);
  record->overlayPerSheet = perSheet;
  // Exactly one of the two is set when the line is drawn. After the early returns above both
  // remain 0, which means no line.
  record->overlayPerPage = perSheet != 0 ? 0 : 1;
  record->overlayFirstPageOnly = r.flag(kFlagOverlayFirstPage);
  record->overlayItem1287 = r.flag(kFlagOverlayItem1287);
}

void BuildPaperAndOutput(JobSettings* record, const Reader& r, DWORD version) {
  // A poster does not count as several pages, so with one page per side it may still fit the
  // document's paper.
  const bool severalPages = record->pagesPerSide > 1 || record->booklet != 0;
  const ULONG_PTR paper = r.value(kItemOutputPaper);
  record->fitToDocumentPaper = !severalPages && (paper == kFitPaper1 || paper == kFitPaper2);
  record->paperMayChange = severalPages ? 0 : 1;
  const bool late = version >= kVersionItems1293;
  // -1 marks a job too old to have the item, apart from 0 for an item that is switched off.
  record->item1293 = late ? r.flag(kFlagItem1293) : -1;
  record->item1294 = late ? r.flag(kFlagItem1294) : -1;
  record->outputToFolder = r.value(kItemOutputToFolder) == 1 ? 1 : 0;
  record->item339 = r.value(kItemItem339) == 1 ? 1 : 0;
  record->jobInfoPresent = 0;
  for (int i = 0; i < kJobInfoMarkers; ++i) {
    const WORD offset = static_cast<WORD>(i);
    // Marker i belongs to item 1296 + i. One switched-on field is enough for jobInfoPresent; the
    // fields that are off get -1 and not 0, as 0 would be read as a position.
    if (r.flag(static_cast<WORD>(kFlagJobInfo + offset)) != 0) {
      record->jobInfoPresent = 1;
      record->jobInfoMarkers[i] = kJobStampPosition;
    } else {
      record->jobInfoMarkers[i] = -1;
    }
  }
  record->rotationBuffer = 1;
  record->item326 = static_cast<WORD>(r.available(kItemItem326));
  record->item344 = static_cast<WORD>(r.available(kItemItem344));
  record->wholePagePrintable = 1;
  record->explicitMargins = r.available(kItemExplicitMargins) == 1 ? 1 : 0;
}

void BuildCopies(JobSettings* record, const Reader& r, DWORD version, DWORD capabilities) {
  record->copies = static_cast<WORD>(r.available(kItemCopies));
  const bool copyCapable =
      (capabilities & kJobCapCopies) != 0 && (capabilities & kJobCapCollatedCopies) != 0;
  // Every condition has to hold. With copies 3, both capabilities, item 4099 off, a version from
  // 0x1010903 on and collation 1, this gives 1, and JobReplayCopies later makes 3 passes.
  record->driverCopies = record->copies != 1 && copyCapable &&
                         r.flag(kDeviceFlagNoDriverCopies) == 0 &&
                         version >= kVersionDriverCopies && r.value(kItemCollate) == 1;
  record->reverseOrder = r.flag(kFlagReverseOrder);
  // Repeating the set or starting from the last page is possible only once the pages have been
  // kept. Booklet sections also look at this field at the job's end.
  record->storePages = record->driverCopies != 0 || record->reverseOrder != 0 ? 1 : 0;
  record->item333 = static_cast<WORD>(r.available(kItemItem333));
  // Uses outputToFolder, so BuildPaperAndOutput has to run before this step.
  record->item4637 = r.value(kDeviceItem4637) == 1 && record->outputToFolder == 0 ? 1 : 0;
}

// Item 267: 0 gives 0, 1 and 3 give 1, 2 and 7 give 2, 4 and 8 give 4, 5
// and 6 give 3; -1 for anything else.
INT Item267Class(ULONG_PTR value) {
  static constexpr INT kClasses[] = {0, 1, 2, 1, 4, 3, 3, 2, 4};
  // The comparison is unsigned, so one upper bound covers every value outside the table. Value 7
  // gives class 2, value 9 gives -1.
  return value < sizeof kClasses / sizeof kClasses[0] ? kClasses[value] : -1;
}

}  // namespace

// An id without a row reads as 0, the same as an item that holds 0. Callers for whom 0 is not a
// valid choice, such as the duplex switch, then fail.
ULONG_PTR JobReadItem(const SettingsBuffer* settings, const DeviceSettingsBlock* device, WORD id) {
  const WORD type = PresentedType(id);
  if (type == 0) return 0;
  // The item engine takes its buffers as writable; reads do not write.
  return ItemGetInt(const_cast<SettingsBuffer*>(settings), const_cast<DeviceSettingsBlock*>(device),
                    id, type);
}

ULONG_PTR JobReadItemIfAvailable(const SettingsBuffer* settings, const DeviceSettingsBlock* device,
                                 WORD id) {
  const WORD type = PresentedType(id);
  if (type == 0) return 0;
  return ItemGetIntIfAvailable(const_cast<SettingsBuffer*>(settings),
                               const_cast<DeviceSettingsBlock*>(device), id, type);
}

int JobSettingsBuild(JobSettings* record, DWORD version, const SettingsBuffer* settings,
                     const DeviceSettingsBlock* device, DWORD capabilities) {
  if (record == nullptr || settings == nullptr) return -1;
  // The first paper source is the one field the caller sets beforehand; it is carried across the
  // clearing below.
  const WORD firstSource = record->firstPaperSource;
  std::memset(record, 0, sizeof *record);
  record->firstPaperSource = firstSource;
  // Checked after the clearing, so a refused version leaves an empty record apart from the paper
  // source. A later failure leaves the fields filled so far, so the record is usable only after a
  // 0.
  if (version < kJobVersionLowest || version > kJobVersionHighest) return -1;
  record->version = version;
  ReadOsVersion(record);
  const Reader r(settings, device);
  if (BuildColour(record, r) != 0 || BuildSheets(record, r) != 0 ||
      BuildPosterAndBooklet(record, r) != 0)
    return -1;
  // From here on nothing fails. The overlay needs pjlMode, the paper step needs pagesPerSide and
  // booklet, and the copies step needs outputToFolder.
  BuildOverlay(record, r);
  BuildPaperAndOutput(record, r, version);
  BuildCopies(record, r, version, capabilities);
  return 0;
}

// Does not clear the record, so the page sizes, resolution and other fields it does not write keep
// their values. On -1 the fields before the refused item have already been changed.
int JobGetPageLayout(JobPageSetup* record, const JobSettings* job, const SettingsBuffer* settings) {
  if (record == nullptr || job == nullptr || settings == nullptr) return -1;
  const Reader r(settings, nullptr);
  const bool posterOrBooklet = job->poster != 0 || job->booklet != 0;
  const ULONG_PTR binding = r.value(kItemBindingKind);
  if (binding > 4) return -1;
  record->bindingKind = static_cast<BYTE>(binding);
  record->duplexKind = 0;
  record->item267Class = 0;
  // Posters and booklets keep duplexKind 0 and item267Class 0, even when the job itself prints on
  // two sides.
  if (!posterOrBooklet) {
    switch (r.value(kItemDuplex)) {
      case 1:
        record->duplexKind = 0;
        break;
      case 2:
        // The numbering is crossed: item value 2 becomes kind 2, but 3 becomes kind 1.
        record->duplexKind = 2;
        break;
      case 3:
        record->duplexKind = 1;
        break;
      default:
        return -1;
    }
    record->item267Class = Item267Class(r.value(kItemItem267));
    if (record->item267Class < 0) {
      // The class is put back to 0, so the -1 error mark does not stay in the record.
      record->item267Class = 0;
      return -1;
    }
  }
  const bool classed = record->item267Class != 0;
  // Items 268 and 269 count only with a class other than 0; otherwise both are stored as 0,
  // whatever the settings hold.
  record->item268 = classed ? static_cast<WORD>(r.value(kItemItem268)) : 0;
  record->item269 = classed ? static_cast<WORD>(r.value(kItemItem269)) : 0;
  const bool onePage = job->pagesPerSide == 1;
  // A zoom is honoured only with one page per side. Without one the factor is 100, and only then
  // is item 1283 read, so a given zoom rules that flag out.
  record->zoomGiven = onePage ? r.flag(kFlagZoomGiven) : 0;
  record->zoom = record->zoomGiven != 0 ? static_cast<WORD>(r.value(kItemZoom)) : 100;
  record->item1283 = record->zoomGiven != 0 ? 0 : r.flag(kFlagItem1283);
  record->item264 = 0;
  if (!posterOrBooklet) {
    const ULONG_PTR item264 = r.value(kItemItem264);
    if (item264 > 6) return -1;
    record->item264 = static_cast<INT>(item264);
  }
  // A poster or booklet is laid out as one logical page at a time, whatever the job's own count.
  record->pagesPerSide = posterOrBooklet ? 1 : job->pagesPerSide;
  ULONG_PTR landscape = r.value(kItemLandscape);
  // Item 294 decides when it is set, and otherwise the orientation does: 294 at 0 and orientation
  // 2 give landscape. If both are 0 the layout is refused.
  if (landscape == 0) landscape = r.value(kItemOrientation);
  if (landscape != 1 && landscape != 2) return -1;
  record->landscape = landscape == 2 ? 1 : 0;
  const bool booklet = job->booklet != 0;
  record->bookletItem1291 = booklet ? r.flag(kFlagBookletItem1291) : 0;
  const bool booklet1291 = record->bookletItem1291 != 0;
  // The flags form a chain: item 1291 counts only in a booklet, and items 1292 and 324 only when
  // 1291 is on.
  record->bookletItem1292 = booklet1291 ? r.flag(kFlagBookletItem1292) : 0;
  record->bookletItem324 = booklet1291 ? static_cast<WORD>(r.value(kItemBookletItem324)) : 0;
  record->bookletBinding = 0;
  if (booklet) {
    switch (r.value(kItemBookletBinding)) {
      case 0:
        // Shifted up by one, so that 0 remains free to mean that there is no booklet.
        record->bookletBinding = 1;
        break;
      case 1:
        record->bookletBinding = 2;
        break;
      default:
        return -1;
    }
  }
  if (job->poster != 0) {
    const WORD across = job->posterTilesAcross;
    const WORD down = job->posterTilesDown;
    // The counts come from the caller's record, so they are checked again here; a poster flag with
    // counts left at 0 is refused.
    if (across < 2 || across > 4 || down < 2 || down > 4) return -1;
    record->posterTilesAcross = across;
    record->posterTilesDown = down;
  } else {
    record->posterTilesAcross = 1;
    record->posterTilesDown = 1;
  }
  const ULONG_PTR item382 = r.value(kItemItem382);
  // Unlike most items here, a value outside 1 to 4 is no error: it counts as 0, as does any value
  // in a poster job.
  record->item382Class =
      job->poster == 0 && item382 >= 1 && item382 <= 4 ? static_cast<INT>(item382) : 0;
  return 0;
}
