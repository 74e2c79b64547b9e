/* The buffers of the driver's private escapes, byte by byte. The user
 * interface library fills and reads them on the application's device context;
 * the graphics library answers them. They cross the two libraries, so this
 * header compiles as C and as C++ and pins every size and offset. All numbers
 * are little-endian, wide texts UTF-16 with a terminator. */
#ifndef KRT_DRIVER_COMMON_ESCAPE_RECORDS_H
#define KRT_DRIVER_COMMON_ESCAPE_RECORDS_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
#define KRT_ESC_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
#define KRT_ESC_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

/* Private escape codes (0x5001 to 0x5010). */
enum {
  DRVESC_QUERY_ANNOTATIONS = 0x5001,     /* in: u32 end of document; out: AnnotationQuery */
  DRVESC_GET_SETTINGS = 0x5002,          /* out: the 4956-byte settings buffer */
  DRVESC_HEADER_FOOTER_DRAWING = 0x5003, /* in: u32 1 on; out: u32 drawing state */
  DRVESC_SET_STAMP_POSITION = 0x5004,    /* in: i32 x, i32 y */
  DRVESC_SET_SETTINGS = 0x5005,          /* in: a 4956-byte settings buffer */
  DRVESC_GET_JOB_INFO = 0x5006,          /* out: JobInfoRecord */
  DRVESC_SET_JOB_INFO = 0x5007,          /* in: JobInfoRecord */
  DRVESC_ANNOTATION_DRAWING = 0x5008,    /* in: u32 1 on; out: u32 drawing state */
  DRVESC_GET_FAX_JOB = 0x5009,           /* out: u32 fax mode */
  DRVESC_QUERY_DEVICE_BLOCK = 0x500A,    /* out: u32 sheets finished in the job */
  DRVESC_SET_DEVICE_BLOCK = 0x500B,      /* in: the 3504-byte device-settings block */
  DRVESC_SET_PAPER_MARGINS = 0x5010      /* in: PaperMarginTail */
};

/* Answer of DRVESC_QUERY_ANNOTATIONS: what to draw on the page just ended,
 * and where (pixels). */
typedef struct AnnotationQuery {
  uint32_t drawSheetHeader; /* 1: header/footer for the sheet now */
  uint32_t drawPageHeader;  /* 1: header/footer for the logical page now */
  uint32_t stampValue;      /* not 0: draw the job stamp, the job settings' stamp value */
  float areaLeft;
  float areaTop;
  float areaRight;
  float areaBottom;
  float sheetLeft; /* always 0 */
  float sheetTop;  /* always 0 */
  float sheetWidth;
  float sheetLength;
} AnnotationQuery;

/* DRVESC_GET_JOB_INFO / DRVESC_SET_JOB_INFO. */
typedef struct JobInfoRecord {
  uint32_t stampValue;
  uint16_t stampPositions[6]; /* 0xFFFF: field off */
  char16_t userName[64];
  char16_t userAndComputer[32];
  char16_t documentName[260];
  uint16_t reserved728;
  uint16_t sheetNumber; /* sheets finished + 1 */
  char16_t date[11];    /* "%d/%d/%d" */
  char16_t time[6];     /* "%02d:%02d" */
  uint16_t reserved766;
} JobInfoRecord;

/* Paper id and margins (tenths of a millimetre, portrait order left, right,
 * top, bottom): DRVESC_SET_PAPER_MARGINS, and the 10 bytes behind a devmode
 * whose dmDriverExtra is 10 more than the driver's own. */
typedef struct PaperMarginTail {
  uint16_t paperId; /* a dmPaperSize value */
  uint16_t margins[4];
} PaperMarginTail;

KRT_ESC_STATIC_ASSERT(sizeof(float) == 4, "f32 fields");
KRT_ESC_STATIC_ASSERT(sizeof(AnnotationQuery) == 44, "AnnotationQuery size");
KRT_ESC_STATIC_ASSERT(offsetof(AnnotationQuery, drawSheetHeader) == 0, "AnnotationQuery 0");
KRT_ESC_STATIC_ASSERT(offsetof(AnnotationQuery, drawPageHeader) == 4, "AnnotationQuery 4");
KRT_ESC_STATIC_ASSERT(offsetof(AnnotationQuery, stampValue) == 8, "AnnotationQuery 8");
KRT_ESC_STATIC_ASSERT(offsetof(AnnotationQuery, areaLeft) == 12, "AnnotationQuery 12");
KRT_ESC_STATIC_ASSERT(offsetof(AnnotationQuery, areaTop) == 16, "AnnotationQuery 16");
KRT_ESC_STATIC_ASSERT(offsetof(AnnotationQuery, areaRight) == 20, "AnnotationQuery 20");
KRT_ESC_STATIC_ASSERT(offsetof(AnnotationQuery, areaBottom) == 24, "AnnotationQuery 24");
KRT_ESC_STATIC_ASSERT(offsetof(AnnotationQuery, sheetLeft) == 28, "AnnotationQuery 28");
KRT_ESC_STATIC_ASSERT(offsetof(AnnotationQuery, sheetTop) == 32, "AnnotationQuery 32");
KRT_ESC_STATIC_ASSERT(offsetof(AnnotationQuery, sheetWidth) == 36, "AnnotationQuery 36");
KRT_ESC_STATIC_ASSERT(offsetof(AnnotationQuery, sheetLength) == 40, "AnnotationQuery 40");

KRT_ESC_STATIC_ASSERT(sizeof(JobInfoRecord) == 768, "JobInfoRecord size");
KRT_ESC_STATIC_ASSERT(offsetof(JobInfoRecord, stampValue) == 0, "JobInfoRecord 0");
KRT_ESC_STATIC_ASSERT(offsetof(JobInfoRecord, stampPositions) == 4, "JobInfoRecord 4");
KRT_ESC_STATIC_ASSERT(offsetof(JobInfoRecord, userName) == 16, "JobInfoRecord 16");
KRT_ESC_STATIC_ASSERT(offsetof(JobInfoRecord, userAndComputer) == 144, "JobInfoRecord 144");
KRT_ESC_STATIC_ASSERT(offsetof(JobInfoRecord, documentName) == 208, "JobInfoRecord 208");
KRT_ESC_STATIC_ASSERT(offsetof(JobInfoRecord, reserved728) == 728, "JobInfoRecord 728");
KRT_ESC_STATIC_ASSERT(offsetof(JobInfoRecord, sheetNumber) == 730, "JobInfoRecord 730");
KRT_ESC_STATIC_ASSERT(offsetof(JobInfoRecord, date) == 732, "JobInfoRecord 732");
KRT_ESC_STATIC_ASSERT(offsetof(JobInfoRecord, time) == 754, "JobInfoRecord 754");
KRT_ESC_STATIC_ASSERT(offsetof(JobInfoRecord, reserved766) == 766, "JobInfoRecord 766");

KRT_ESC_STATIC_ASSERT(sizeof(PaperMarginTail) == 10, "PaperMarginTail size");
KRT_ESC_STATIC_ASSERT(offsetof(PaperMarginTail, paperId) == 0, "PaperMarginTail 0");
KRT_ESC_STATIC_ASSERT(offsetof(PaperMarginTail, margins) == 2, "PaperMarginTail 2");

#endif /* KRT_DRIVER_COMMON_ESCAPE_RECORDS_H */
