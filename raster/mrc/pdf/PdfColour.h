// Colour spaces and fill colours of the content interpreter: one current
// colour space per graphics-state level (filling and stroking share it), the
// families the core accepts (DeviceGray, DeviceRGB, CalGray and CalRGB only
// when they equal sRGB, Lab, ICCBased through its alternate or its component
// count), and the conversion of colour operands to the three fill bytes.
#pragma once

#include <cstdint>

#include "raster/mrc/pdf/PdfCore.h"

struct PdfObject;

// Colour-space kinds: bits, so that a set of families is a mask.
enum : int32_t {
  kPdfDeviceGray = 1,
  kPdfDeviceRGB = 2,
  kPdfDeviceCMYK = 4,
  kPdfCalGray = 8,
  kPdfCalRGB = 16,
  kPdfLab = 64,
  kPdfICCBased = 128,
  kPdfSeparation = 256,
  kPdfDeviceN = 512,
  kPdfIndexed = 1024,
  kPdfPattern = 2048,
  kPdfUnknownSpace = -1,  // every bit
};

// The families cs, CS and images may name: 1 to 128 but for 32.
inline constexpr int32_t kPdfAllowedSpaces = 1 | 2 | 4 | 8 | 16 | 64 | 128;
// The families an ICCBased space's Alternate may name.
inline constexpr int32_t kPdfAllowedAlternates = kPdfAllowedSpaces & ~kPdfICCBased;

struct PdfColourSpaceName {
  const char* name;
  int32_t kind;
};

extern const PdfColourSpaceName pdfColourSpaceNames[15];

// The kind of a family name, kPdfUnknownSpace when it is not in the table.
int32_t pdfFindColourSpace(const char* name);

// Sets the current colour space from a name or an array: 0, or -1 when the
// family is not in allowed (the colour space then stays as it was).
int32_t pdfSetColourSpace(bool stroking, PdfObject* object, int32_t allowed);
// The array of an image's Indexed colour space (given as an array, or as the
// name of a ColorSpace resource that is one), or null for any other space.
PdfObject* pdfIndexedSpace(PdfObject* object);
void pdfCalGray(bool stroking, PdfObject* array);
void pdfCalRGB(bool stroking, PdfObject* array);
void pdfLab(bool stroking, PdfObject* array);
void pdfICCBased(bool stroking, PdfObject* array);

PdfColourState* pdfColourState();
void pdfSetColourSpaceKind(int32_t kind);
void pdfSetCalGrayState(const float white[3], const float black[3], float gamma);
void pdfSetCalRGBState(const float white[3], const float black[3], const float gamma[3],
                       const float matrix[9]);
void pdfSetLabState(const float white[3], const float black[3], const float range[4]);
void pdfSetFillColour(int red, int green, int blue);

// Operator bodies; fill is true for the lower-case operator.
void pdfGrayOp(bool fill, float value);
void pdfRGBOp(bool fill, float r, float g, float b);
// sc and SC: every operand on the stack (numbers, at most four).
void pdfScOp(bool fill);
// scn and SCN: as sc; a name among the operands (a pattern) refuses.
void pdfScnOp(bool fill);
void pdfCsOp(bool fill, PdfObject* object);
// Converts count values in the current colour space to the fill bytes
// (when fill is set), changing the kind as the count requires. Values are
// clamped to their range.
void pdfColourByCount(bool fill, int32_t count, const float* values);
