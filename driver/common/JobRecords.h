// The job side's records kept in the PDEV: the job settings, the page set-up
// record, the job state with its page counters, the document names, the fax
// area and the document-monitor job record. The job controller owns and
// fills them; the rendering side and the escapes read them. They sit here,
// below both sides, because the PDEV that holds them is shared by both.
#pragma once

#include "driver/common/EscapeRecords.h"
#include "platform/win/win_types.h"

struct JobInfoStore;  // the stored fields of DRVESC_SET_JOB_INFO

// Bits of the job state word.
enum JobStateFlags : LONG {
  kJobStarted = 0x1,
  kJobPageOutputBegun = 0x2,  // the job's first page was started
  kJobPhysicalPageOpen = 0x4,
  kJobPageDrawingOpen = 0x8,  // one page from DrvStartPage to DrvSendPage
  kJobCarriedOver = 0x40,     // the PDEV was reset between pages
  kJobFailed = 0x8000,
};

// The settings of one job, built from the PDEV's settings when the job
// starts and rebuilt when page output begins.
struct JobSettings {
  DWORD version;  // device-data version word, 0x1010501 to 0x1020001
  WORD osMajor;
  WORD osMinor;
  INT colourMode;  // 0 judge each page, 1 monochrome, 2 colour
  INT tolerantJudgement;
  INT colourCollection;
  WORD colourSetCapacity;
  INT colourSetMode;
  WORD sidesPerSheet;  // 1 or 2
  WORD pagesPerSide;   // 1, 2, 4 or 8
  INT pjlMode;
  INT poster;
  WORD posterTilesAcross;
  WORD posterTilesDown;
  INT posterItem1285;
  INT booklet;
  INT bookletSections;
  WORD sheetsPerSection;
  INT bookletOrderReversed;
  INT overlayPerSheet;
  INT overlayPerPage;
  INT overlayFirstPageOnly;
  INT overlayItem1287;
  INT fitToDocumentPaper;
  INT paperMayChange;
  INT item1293;
  INT item1294;
  INT outputToFolder;
  INT item339;
  INT jobInfoPresent;
  SHORT jobInfoMarkers[6];
  INT rotationBuffer;
  WORD item326;
  WORD item344;
  INT wholePagePrintable;
  INT explicitMargins;
  WORD copies;
  INT storePages;
  INT driverCopies;
  INT reverseOrder;
  WORD item333;
  WORD firstPaperSource;
  INT item4637;
};

// A paper as the page set-up lays it out (tenths of a millimetre); the
// logical page's copy goes whole into the page records.
struct JobPaperGeometry {
  SHORT paperId;
  INT width;
  INT height;
  INT printableWidth;
  INT printableHeight;
  SHORT printableX;
  SHORT printableY;
  SHORT zero1;
  SHORT zero2;
  SHORT marginLeft;
  SHORT marginRight;
  SHORT marginTop;
  SHORT marginBottom;
  INT sizeFits;  // 1 for the logical page
};

// The page set-up record.
struct JobPageSetup {
  JobPaperGeometry logicalPage;
  INT orientation;  // 0 portrait, 1 landscape
  JobPaperGeometry paper;
  BYTE bindingKind;  // item 437, 0 to 4
  INT duplexKind;
  INT item267Class;
  WORD item268;
  WORD item269;
  INT zoomGiven;
  WORD zoom;
  INT item1283;
  INT item264;
  WORD pagesPerSide;
  INT landscape;
  SHORT resolutionX;
  SHORT resolutionY;
  INT bookletItem1291;
  INT bookletItem1292;
  WORD bookletItem324;
  INT bookletBinding;
  WORD posterTilesAcross;
  WORD posterTilesDown;
  INT item382Class;
  SHORT explicitMargins[4];  // left, right, top, bottom, from DRVESC_SET_PAPER_MARGINS
  SHORT deliveredPaperId;
  // The page layout of the logical page being drawn (tenths of a
  // millimetre): reference values x0, y0 and edges x1, x2, y1, y2.
  SHORT layoutEdges[6];
  INT layoutRotated;
  PaperMarginTail lastMarginTail;  // as last received by DRVESC_SET_PAPER_MARGINS
};

// The colours collected on one page: one set in the PDEV for the page being
// drawn, one in each stored page's record. A set that sees more distinct
// colours than it holds turns inactive.
inline constexpr int kPageColorSlots = 16;
inline constexpr WORD kPageColorMaxCapacity = 15;
inline constexpr LONG kPageColorUnset = 0xFFFFFF;
struct PageColorSet {
  INT active;  // 0 once more colours were seen than the set can hold
  WORD count;
  WORD capacity;                  // at most kPageColorMaxCapacity
  INT mode;                       // 0 white is not counted, 1 white is counted
  LONG colours[kPageColorSlots];  // three colour bytes, the first highest
};
static_assert(sizeof(PageColorSet) == 76);

// Page counters of the job.
struct JobPageCounters {
  WORD sheets;
  WORD physicalPageIndex;
  WORD logicalPages;
  WORD logicalPagesOnSide;
  WORD side;  // 0 front, 1 back
  WORD firstStoredPage;
  WORD storedPageCount;
};

// The job state area.
struct JobState {
  LONG flags;  // JobStateFlags
  // The page-store state: 0 no store, 0x8000 store open, 0x8001 | record
  // kinds (within 0x3E) while a page is being recorded.
  LONG pageStore;
  LONG pageColour;  // 0 undecided, 1 monochrome, 2 colour, 3 set by escape
  PageColorSet colourSet;
  JobPageCounters counters;
  DWORD headerDrawing;
  DWORD annotationDrawing;
  // The stamp position sent while a drawing state is on: the text drawn
  // then is moved by it, in device pixels. Cleared whenever a drawing state
  // changes and when a page starts.
  DWORD stampPlaced;
  POINTL stampShift;
  DWORD sheetTurn;
  WORD paperSource;
  // Papers of the job's pages: bit 0 for 257, 270, 66, 8 and 9, bit 1 for
  // 12, bit 2 for 256; set by the rendering side for each page.
  DWORD jobPaperWord;
};

inline constexpr int kJobDocumentNameChars = 260;
inline constexpr int kJobSpoolNameChars = 128;
inline constexpr int kJobOutputNameChars = 260;
inline constexpr int kJobPjlNameChars = 128;

// The names of the job.
struct JobDocumentNames {
  WCHAR documentName[kJobDocumentNameChars + 1];  // given to DrvStartDoc
  WCHAR spoolName[kJobSpoolNameChars + 1];        // the spooler's document name: the job text
  WCHAR outputName[kJobOutputNameChars + 1];      // empty when DrvStartDoc starts the job
  // The name the PJL job-name line carried, as written; the end-of-job line
  // repeats it. Empty: no job-name line, or an empty name.
  WCHAR pjlJobName[kJobPjlNameChars];
};

// Fax options of a fax job and the fax block read with the non-device block.
struct JobFaxArea {
  DWORD faxMode;  // 1 when the driver data file's header field 23 gives mode 2
  INT sendOnly;
  INT cover;
  INT coverFormMode;
  WORD destinations;
  INT broadcast;
  void* faxBlock;  // FaxBlock of the non-device settings file, or null
};

// The PDEV's document-monitor job record.
struct MonJobRecord {
  DWORD mode;
  ULONGLONG client;  // 0: no job registered
};

// The job area of the PDEV.
struct RmJobArea {
  JobSettings settings;
  JobDocumentNames names;
  JobPageSetup pageSetup;
  JobState state;
  HANDLE printer;  // of the job: set by JobInit, cleared by JobEnd
  JobInfoStore* storedJobInfo;
  JobFaxArea fax;
};
