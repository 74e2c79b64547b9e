/* The page-output block and the work-folder buffer: the arguments of every
 * export of the page libraries. The graphics library fills the block as it
 * renders a page; the page libraries, built separately, read and write it by
 * fixed byte position. This header compiles as C and as C++ and pins every
 * offset and width. Integers are little-endian; texts are NUL-terminated
 * ANSI strings of 260 bytes; pointer and handle fields are 8 bytes. */
#ifndef KRT_TIFFOPS_COMMON_PAGE_OUTPUT_PARAMS_H
#define KRT_TIFFOPS_COMMON_PAGE_OUTPUT_PARAMS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define KRT_POP_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
#define KRT_POP_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

/* What a call of the page-output flow hands over (the block's callType). */
typedef enum PageCallType {
  PAGE_CALL_BAND = 0,     /* a band bitmap is ready */
  PAGE_CALL_END_PAGE = 1, /* the page's last band */
  PAGE_CALL_END_JOB = 2
} PageCallType;

#define PAGE_OUTPUT_NAME_BYTES 260
#define PAGE_OUTPUT_LIST_COLOURS 9

typedef struct PageOutputParams {
  uint16_t callType;   /* PageCallType: what the call hands over */
  uint16_t resolution; /* dpi of the images; a library converting the resolution rewrites it */
  uint16_t outputResolution; /* 0 keeps the device resolution, else 400 or 600 */
  uint16_t deviceResolution; /* the rendering resolution set at page start */
  uint16_t pageNumber;       /* 1-based page of the job */
  uint16_t nupKind;          /* 0 none, 1 two pages per sheet, 2 or 3 four */
  uint16_t clipMode;         /* 0 off, 1 blank rows cut, 2 blank rows and columns cut */
  uint16_t zoomToA3;         /* 1: pages larger than A3 are scaled into A3 */
  uint16_t scalingMethod;    /* scaler of the band-to-TIFF conversion */
  uint8_t reserved18[2];
  uint32_t pageWidth; /* pixels, a multiple of 8 */
  uint32_t pageHeight;
  uint32_t sheetWidth;  /* pageWidth x zoomX / 1000 */
  uint32_t sheetHeight; /* pageHeight x zoomY / 1000 */
  uint16_t landscape;
  uint8_t reserved38[2];
  uint32_t zoomWidth; /* target of the A3 zoom */
  uint32_t zoomHeight;
  uint32_t bandCount;
  uint16_t zoomY; /* per mille */
  uint8_t reserved54[2];
  double zoomFactor; /* 0 when no zoom is needed */
  uint16_t zoomFit;  /* 0 none, 1 height-limited, 2 width-limited, 3 both, 0xFFFF invalid */
  uint8_t reserved66[2];
  uint32_t whiteRows; /* rows of blank bands not yet written */
  uint16_t bandDrawn; /* 1 once anything was drawn into the band */
  uint8_t reserved74[2];
  uint32_t bandTop;
  uint32_t bandBottom;
  uint32_t bandLeft;
  uint32_t bandRight;
  uint32_t bandWidth;
  uint32_t bandHeight;
  uint32_t bandNumber; /* 1-based; 0 when no band is active */
  uint8_t* blackPlane;
  uint8_t* redPlane;   /* page-file mode only */
  uint32_t planeBytes; /* rowBytes x (bandHeight + 1) */
  uint32_t rowBytes;
  int32_t fillKind;      /* 1 normal, 2 inverted pattern (0 read as 1) */
  int32_t rasterOp;      /* 1 OR, 2 AND, 3 XOR, 4 COPY (0 read as 4) */
  int32_t fillGrey;      /* 0 black to 255 white */
  int32_t hatchBackGrey; /* -1 transparent */
  int32_t reserved144;   /* zeroed at init and page start */
  uint32_t fillColour;   /* R + G x 256 + B x 65536 */
  int32_t reserved152;   /* zeroed at init and page start */
  int32_t hatchStyle;
  int32_t blackHalftone;
  int32_t redHalftone;
  int32_t whiteIsSolid;
  int32_t textDensity;
  int32_t userPatternState; /* 0 none, 1 loaded, -1 unreadable */
  int32_t userPatternCount;
  uint16_t nupPageCount;
  char nupNames[8][260]; /* 0-3 black images of the sheet, 4-7 red */
  char blackImage[260];
  char redImage[260];
  char pageFile[260]; /* the finished page; at job end the job file */
  uint16_t pageReady;
  uint16_t pjlMode;
  char multiPageFile[260];
  uint16_t savedLandscape;
  uint32_t savedSheetWidth;
  uint32_t savedSheetHeight;
  void* multiPageStorage; /* opaque, from the multi-page library */
  void* multiPageManager; /* opaque, from the multi-page library */
  uint16_t multiPageOpen;
  uint8_t reserved3338[6];
  void* multiPageLibrary; /* module handle of the multi-page library */
  int32_t marginSwap;
  int32_t paperClass;
  int32_t topUnderMargin;
  int32_t topMargin;
  int32_t underMargin;
  int32_t imageOffset;
  int32_t offsetSideX;
  int32_t offsetSideY;
  int32_t offsetX;
  int32_t offsetY;
  uint32_t drawColour;
  uint32_t secondColour;
  uint16_t planeMode; /* 0 one plane, 1 or 2 two planes */
  uint8_t reserved3402[2];
  int32_t colourSplit;
  int32_t splitByRed;
  int32_t saturationLimit;
  int32_t redLimit;
  int32_t listGoesBlack;
  int32_t listCount;
  uint32_t listColours[9];
  int32_t dropRedPlane;
  int32_t blackConvType;
  int32_t blackConvThreshold;
  int32_t redConvType;
  int32_t redConvThreshold;
  int32_t labelMargin;
  int32_t labelMarginMode;
  int32_t paperKind;
  int32_t paperOrientation;
  int32_t debugTuning;
  int32_t pathState;
  uint16_t zoomX; /* per mille */
  uint8_t reserved3510[2];
  int32_t paperListMode;
  int32_t whiteHatchClears;
  uint16_t bitmapFlags;
  uint8_t reserved3522[2];
  int32_t imagePlane;
} PageOutputParams;

/* The second argument of the exports: five 260-byte ANSI slots, named by
 * their offsets. The caller clears and refills the work folder before every
 * call; the other slots hold what the libraries leave there during the call. */
typedef struct WorkDirBuffer {
  char workFolder[260]; /* the driver's work folder: temporary files go there */
  char slot260[260];    /* N-up output: the sheet, or the black sheet */
  char slot520[260];    /* the red N-up sheet, or the band file of a later band */
  char slot780[260];    /* the black band file of a later band */
  char slot1040[260];   /* the red band file of a later band, or the white band */
  uint8_t reserved1300[12];
} WorkDirBuffer;

/* Each field at its offset with its width. */
#define KRT_POP_FIELD(field, offset, width)                                   \
  KRT_POP_STATIC_ASSERT(offsetof(PageOutputParams, field) == (offset) &&      \
                            sizeof(((PageOutputParams*)0)->field) == (width), \
                        "PageOutputParams." #field " moved")
KRT_POP_FIELD(callType, 0, 2);
KRT_POP_FIELD(resolution, 2, 2);
KRT_POP_FIELD(outputResolution, 4, 2);
KRT_POP_FIELD(deviceResolution, 6, 2);
KRT_POP_FIELD(pageNumber, 8, 2);
KRT_POP_FIELD(nupKind, 10, 2);
KRT_POP_FIELD(clipMode, 12, 2);
KRT_POP_FIELD(zoomToA3, 14, 2);
KRT_POP_FIELD(scalingMethod, 16, 2);
KRT_POP_FIELD(reserved18, 18, 2);
KRT_POP_FIELD(pageWidth, 20, 4);
KRT_POP_FIELD(pageHeight, 24, 4);
KRT_POP_FIELD(sheetWidth, 28, 4);
KRT_POP_FIELD(sheetHeight, 32, 4);
KRT_POP_FIELD(landscape, 36, 2);
KRT_POP_FIELD(reserved38, 38, 2);
KRT_POP_FIELD(zoomWidth, 40, 4);
KRT_POP_FIELD(zoomHeight, 44, 4);
KRT_POP_FIELD(bandCount, 48, 4);
KRT_POP_FIELD(zoomY, 52, 2);
KRT_POP_FIELD(reserved54, 54, 2);
KRT_POP_FIELD(zoomFactor, 56, 8);
KRT_POP_FIELD(zoomFit, 64, 2);
KRT_POP_FIELD(reserved66, 66, 2);
KRT_POP_FIELD(whiteRows, 68, 4);
KRT_POP_FIELD(bandDrawn, 72, 2);
KRT_POP_FIELD(reserved74, 74, 2);
KRT_POP_FIELD(bandTop, 76, 4);
KRT_POP_FIELD(bandBottom, 80, 4);
KRT_POP_FIELD(bandLeft, 84, 4);
KRT_POP_FIELD(bandRight, 88, 4);
KRT_POP_FIELD(bandWidth, 92, 4);
KRT_POP_FIELD(bandHeight, 96, 4);
KRT_POP_FIELD(bandNumber, 100, 4);
KRT_POP_FIELD(blackPlane, 104, 8);
KRT_POP_FIELD(redPlane, 112, 8);
KRT_POP_FIELD(planeBytes, 120, 4);
KRT_POP_FIELD(rowBytes, 124, 4);
KRT_POP_FIELD(fillKind, 128, 4);
KRT_POP_FIELD(rasterOp, 132, 4);
KRT_POP_FIELD(fillGrey, 136, 4);
KRT_POP_FIELD(hatchBackGrey, 140, 4);
KRT_POP_FIELD(reserved144, 144, 4);
KRT_POP_FIELD(fillColour, 148, 4);
KRT_POP_FIELD(reserved152, 152, 4);
KRT_POP_FIELD(hatchStyle, 156, 4);
KRT_POP_FIELD(blackHalftone, 160, 4);
KRT_POP_FIELD(redHalftone, 164, 4);
KRT_POP_FIELD(whiteIsSolid, 168, 4);
KRT_POP_FIELD(textDensity, 172, 4);
KRT_POP_FIELD(userPatternState, 176, 4);
KRT_POP_FIELD(userPatternCount, 180, 4);
KRT_POP_FIELD(nupPageCount, 184, 2);
KRT_POP_FIELD(nupNames, 186, 2080);
KRT_POP_FIELD(blackImage, 2266, 260);
KRT_POP_FIELD(redImage, 2526, 260);
KRT_POP_FIELD(pageFile, 2786, 260);
KRT_POP_FIELD(pageReady, 3046, 2);
KRT_POP_FIELD(pjlMode, 3048, 2);
KRT_POP_FIELD(multiPageFile, 3050, 260);
KRT_POP_FIELD(savedLandscape, 3310, 2);
KRT_POP_FIELD(savedSheetWidth, 3312, 4);
KRT_POP_FIELD(savedSheetHeight, 3316, 4);
KRT_POP_FIELD(multiPageStorage, 3320, 8);
KRT_POP_FIELD(multiPageManager, 3328, 8);
KRT_POP_FIELD(multiPageOpen, 3336, 2);
KRT_POP_FIELD(reserved3338, 3338, 6);
KRT_POP_FIELD(multiPageLibrary, 3344, 8);
KRT_POP_FIELD(marginSwap, 3352, 4);
KRT_POP_FIELD(paperClass, 3356, 4);
KRT_POP_FIELD(topUnderMargin, 3360, 4);
KRT_POP_FIELD(topMargin, 3364, 4);
KRT_POP_FIELD(underMargin, 3368, 4);
KRT_POP_FIELD(imageOffset, 3372, 4);
KRT_POP_FIELD(offsetSideX, 3376, 4);
KRT_POP_FIELD(offsetSideY, 3380, 4);
KRT_POP_FIELD(offsetX, 3384, 4);
KRT_POP_FIELD(offsetY, 3388, 4);
KRT_POP_FIELD(drawColour, 3392, 4);
KRT_POP_FIELD(secondColour, 3396, 4);
KRT_POP_FIELD(planeMode, 3400, 2);
KRT_POP_FIELD(reserved3402, 3402, 2);
KRT_POP_FIELD(colourSplit, 3404, 4);
KRT_POP_FIELD(splitByRed, 3408, 4);
KRT_POP_FIELD(saturationLimit, 3412, 4);
KRT_POP_FIELD(redLimit, 3416, 4);
KRT_POP_FIELD(listGoesBlack, 3420, 4);
KRT_POP_FIELD(listCount, 3424, 4);
KRT_POP_FIELD(listColours, 3428, 36);
KRT_POP_FIELD(dropRedPlane, 3464, 4);
KRT_POP_FIELD(blackConvType, 3468, 4);
KRT_POP_FIELD(blackConvThreshold, 3472, 4);
KRT_POP_FIELD(redConvType, 3476, 4);
KRT_POP_FIELD(redConvThreshold, 3480, 4);
KRT_POP_FIELD(labelMargin, 3484, 4);
KRT_POP_FIELD(labelMarginMode, 3488, 4);
KRT_POP_FIELD(paperKind, 3492, 4);
KRT_POP_FIELD(paperOrientation, 3496, 4);
KRT_POP_FIELD(debugTuning, 3500, 4);
KRT_POP_FIELD(pathState, 3504, 4);
KRT_POP_FIELD(zoomX, 3508, 2);
KRT_POP_FIELD(reserved3510, 3510, 2);
KRT_POP_FIELD(paperListMode, 3512, 4);
KRT_POP_FIELD(whiteHatchClears, 3516, 4);
KRT_POP_FIELD(bitmapFlags, 3520, 2);
KRT_POP_FIELD(reserved3522, 3522, 2);
KRT_POP_FIELD(imagePlane, 3524, 4);
#undef KRT_POP_FIELD
KRT_POP_STATIC_ASSERT(sizeof(void*) == 8, "pointer fields are 8 bytes");
KRT_POP_STATIC_ASSERT(sizeof(PageOutputParams) == 3528, "PageOutputParams is 3528 bytes");

#define KRT_WDB_FIELD(field, offset)                                                           \
  KRT_POP_STATIC_ASSERT(                                                                       \
      offsetof(WorkDirBuffer, field) == (offset) && sizeof(((WorkDirBuffer*)0)->field) == 260, \
      "WorkDirBuffer." #field " moved")
KRT_WDB_FIELD(workFolder, 0);
KRT_WDB_FIELD(slot260, 260);
KRT_WDB_FIELD(slot520, 520);
KRT_WDB_FIELD(slot780, 780);
KRT_WDB_FIELD(slot1040, 1040);
#undef KRT_WDB_FIELD
KRT_POP_STATIC_ASSERT(sizeof(WorkDirBuffer) == 1312, "WorkDirBuffer is 1312 bytes");

#endif /* KRT_TIFFOPS_COMMON_PAGE_OUTPUT_PARAMS_H */
