/*
 * Turns the content stream's colour operators into a colour-space kind and three fill bytes, both
 * kept in the current graphics state. The operand of cs goes through pdfSetColourSpace, which
 * resolves names against the current resources and hands calibrated and ICCBased arrays to a
 * reader for their family; the reader validates the parameters and stores the result through a
 * setter. The g and rg operators set kind and bytes directly, while sc and scn take their operands
 * off the stack and pass them to pdfColourByCount, which depends on the kind set earlier and may
 * replace it. Bad input ends in pdfRaise, and the code after such a call relies on it not
 * returning.
 */
#include "raster/mrc/pdf/PdfColour.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "raster/mrc/pdf/PdfContent.h"
#include "raster/mrc/pdf/PdfObject.h"

const PdfColourSpaceName pdfColourSpaceNames[15] = {
    {"CMYK", kPdfDeviceCMYK},
    {"G", kPdfDeviceGray},
    {"RGB", kPdfDeviceRGB},
    {"DeviceCMYK", kPdfDeviceCMYK},
    {"DeviceGray", kPdfDeviceGray},
    {"DeviceRGB", kPdfDeviceRGB},
    {"CalGray", kPdfCalGray},
    {"CalRGB", kPdfCalRGB},
    {"Lab", kPdfLab},
    {"ICCBased", kPdfICCBased},
    {"Separation", kPdfSeparation},
    {"DeviceN", kPdfDeviceN},
    {"I", kPdfIndexed},
    {"Indexed", kPdfIndexed},
    {"Pattern", kPdfPattern},
};

namespace {

// The white point of sRGB (D65) and its matrix from linear RGB to XYZ, as the
// calibrated spaces must give them to be taken for sRGB.
constexpr float kSrgbWhite[3] = {0.9505f, 1.0f, 1.089f};
constexpr float kSrgbMatrix[9] = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.71519f,
                                  0.1192f, 0.1805f, 0.0722f, 0.9505f};
// Half a unit in the fourth decimal: a file's 0.41244 passes for 0.4124, while 0.4134 is off by
// 0.001 and fails.
constexpr float kSrgbMatrixTolerance = 0.00005f;
constexpr float kGammaLow = 2.217f;  // a gamma of 2.22, give or take
constexpr float kGammaHigh = 2.227f;

// Null counts as no number, so a null array element is refused by the same test as one of the
// wrong kind.
bool is_number(const PdfObject* o) {
  return o != nullptr && (o->kind == kPdfInteger || o->kind == kPdfReal);
}

// Needs an object that has passed is_number, since whatever is not an integer is read through
// data.real.
float number_of(const PdfObject* o) {
  return o->kind == kPdfInteger ? static_cast<float>(o->data.integer) : o->data.real;
}

// The two-element array [/Family dictionary] of a calibrated space; its
// dictionary (a stream's dictionary for ICCBased when streams are allowed).
PdfObject* parameters_of(PdfObject* array, bool stream_allowed) {
  if (pdfListLength(array->data.list) != 2) pdfRaise(kPdfMalformed);
  PdfObject* dict = pdfArrayGet(array, 1);
  if (dict == nullptr) pdfRaise(kPdfMalformed);
  // A stream passes only for ICCBased, and the caller then looks up N and Alternate on the stream
  // object itself.
  if (dict->kind != kPdfDictionary && !(stream_allowed && dict->kind == kPdfStream)) {
    pdfRaise(kPdfMalformed);
  }
  return dict;
}

// An entry that must be an array of exactly n numbers (raise 1); false when
// it is absent and not required (raise 7 when it is).
bool read_numbers(const PdfObject* dict, const char* key, int32_t n, float* values, bool required) {
  const PdfObject* array = pdfDictGet(dict, key);
  if (array == nullptr) {
    if (required) pdfRaise(kPdfMissing);
    // values is left untouched, so what the caller put there beforehand serves as the default,
    // such as -100 to 100 for a Lab Range.
    return false;
  }
  // The length must match exactly: a Matrix of eight numbers raises, and values never receives
  // more than n entries.
  if (array->kind != kPdfArray || pdfListLength(array->data.list) != n) pdfRaise(kPdfMalformed);
  for (int32_t i = 0; i < n; ++i) {
    const PdfObject* o = pdfArrayGet(array, i);
    if (!is_number(o)) pdfRaise(kPdfMalformed);
    values[i] = number_of(o);
  }
  return true;
}

bool is_srgb_white(const float white[3], const float black[3]) {
  for (int i = 0; i < 3; ++i) {
    // Unlike the matrix, the white point has no tolerance: 0.9642 in place of 0.9505 fails at
    // once, and so does a black point with any component other than zero.
    if (white[i] != kSrgbWhite[i] || black[i] != 0.0f) return false;
  }
  return true;
}

bool is_srgb_gamma(float gamma) { return gamma >= kGammaLow && gamma < kGammaHigh; }

// x clamped to [0, 1] as a byte: trunc(x x 255 + 0.5).
int unit_byte(float x) {
  // Clamping has to come before the cast, because converting a float that int cannot hold is
  // undefined. In range, 0.5 gives 127.5 + 0.5 and so 128, and 0.2 gives 51.
  if (!(x > 0.0f)) return 0;  // NaN as well
  if (x >= 1.0f) return 255;
  return static_cast<int>(x * 255.0f + 0.5f);
}

// x clamped to [low, high], then truncated.
int clamped(float x, float low, float high) {
  // The negated comparison sends NaN to low as well, so the final cast only sees values strictly
  // between the bounds.
  if (!(x > low)) return static_cast<int>(low);
  if (x >= high) return static_cast<int>(high);
  return static_cast<int>(x);
}

bool is_gray(int32_t kind) { return kind == kPdfDeviceGray || kind == kPdfCalGray; }

// The named entry of the current resources' ColorSpace dictionary.
PdfObject* colour_space_resource(const char* name) {
  const PdfObject* spaces = pdfDictGet(pdf_current_resources(), "ColorSpace");
  if (spaces == nullptr) pdfRaise(kPdfMissing);
  if (spaces->kind != kPdfDictionary) pdfRaise(kPdfWrongKind);
  PdfObject* entry = pdfDictGet(spaces, name);
  if (entry == nullptr) pdfRaise(kPdfMissing);
  return entry;
}

// Every operand on the stack, numbers (and for scn a pattern name, which
// refuses); at most four are taken, so a longer list raises 1 without
// touching the buffer beyond them.
int32_t colour_operands(float values[4], bool pattern_allowed) {
  const int32_t count = pdfOperandCount();
  if (count > 4) pdfRaise(kPdfMalformed);
  PdfObject* objects[4] = {};
  // The last operand comes off the stack first, so filling from the end restores the written
  // order: 1 0 0 ends up as red 1, green 0, blue 0.
  for (int32_t i = count - 1; i >= 0; --i) objects[i] = pdfPop();
  for (int32_t i = 0; i < count; ++i) {
    // The whole list is searched for a name before any number check, so 1 0 0 /P0 scn raises
    // kPdfUnsupported. For sc the name falls through to the loop below and raises kPdfWrongKind.
    if (pattern_allowed && objects[i]->kind == kPdfName) pdfRaise(kPdfUnsupported);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!is_number(objects[i])) pdfRaise(kPdfWrongKind);
    values[i] = number_of(objects[i]);
  }
  return count;
}

}  // namespace

int32_t pdfFindColourSpace(const char* name) {
  for (const PdfColourSpaceName& entry : pdfColourSpaceNames) {
    if (std::strcmp(entry.name, name) == 0) return entry.kind;
  }
  return kPdfUnknownSpace;
}

// Points into the graphics state that is current at the time of the call, so fetch it again after
// the level may have changed.
PdfColourState* pdfColourState() { return &pdfCurrentGState()->colour; }

// Only the kind changes. The fill bytes and stored calibration parameters keep their values, so
// selecting a space does not by itself reset the fill colour.
void pdfSetColourSpaceKind(int32_t kind) { pdfColourState()->kind = kind; }

void pdfSetCalGrayState(const float white[3], const float black[3], float gamma) {
  PdfColourState* s = pdfColourState();
  s->kind = kPdfCalGray;
  std::memcpy(s->white_point, white, sizeof s->white_point);
  std::memcpy(s->black_point, black, sizeof s->black_point);
  // The one grey gamma goes into all three entries, which leaves none holding a value from an
  // earlier CalRGB space.
  s->gamma[0] = s->gamma[1] = s->gamma[2] = gamma;
}

void pdfSetCalRGBState(const float white[3], const float black[3], const float gamma[3],
                       const float matrix[9]) {
  PdfColourState* s = pdfColourState();
  s->kind = kPdfCalRGB;
  std::memcpy(s->white_point, white, sizeof s->white_point);
  std::memcpy(s->black_point, black, sizeof s->black_point);
  std::memcpy(s->gamma, gamma, sizeof s->gamma);
  std::memcpy(s->matrix, matrix, sizeof s->matrix);
}

void pdfSetLabState(const float white[3], const float black[3], const float range[4]) {
  PdfColourState* s = pdfColourState();
  s->kind = kPdfLab;
  std::memcpy(s->white_point, white, sizeof s->white_point);
  std::memcpy(s->black_point, black, sizeof s->black_point);
  std::memcpy(s->range, range, sizeof s->range);
}

// Narrows without a check, so the arguments must already lie in 0 to 255; unit_byte and clamped
// see to that for the operators here.
void pdfSetFillColour(int red, int green, int blue) {
  unsigned char* fill = pdfCurrentGState()->fill;
  fill[0] = static_cast<unsigned char>(red);
  fill[1] = static_cast<unsigned char>(green);
  fill[2] = static_cast<unsigned char>(blue);
}

// A name from the family table gives null at once, even Indexed, because an Indexed space needs
// its array. Any other name must be a ColorSpace resource, and colour_space_resource raises if it
// is not there. A resource that is itself a name gives null too.
PdfObject* pdfIndexedSpace(PdfObject* object) {
  if (object == nullptr) return nullptr;
  if (object->kind == kPdfName) {
    const int32_t kind = pdfFindColourSpace(object->data.bytes);
    if (kind != kPdfUnknownSpace) return nullptr;  // a family name, never Indexed alone
    object = colour_space_resource(object->data.bytes);
  }
  if (object->kind != kPdfArray) return nullptr;
  const PdfObject* family = pdfArrayGet(object, 0);
  if (family == nullptr || family->kind != kPdfName) return nullptr;
  return pdfFindColourSpace(family->data.bytes) == kPdfIndexed ? object : nullptr;
}

// Only DeviceGray and DeviceRGB, or their short forms, are taken directly from a name. Every other
// name is looked up as a resource, even one in the family table, so /DeviceCMYK without ColorSpace
// resources raises kPdfMissing. A resource may again name one of the two device spaces or be an
// array. The allowed mask is consulted for arrays alone; both masks in the header contain the two
// device spaces.
int32_t pdfSetColourSpace(bool stroking, PdfObject* object, int32_t allowed) {
  if (object == nullptr || (object->kind != kPdfName && object->kind != kPdfArray)) {
    pdfRaise(kPdfWrongKind);
  }
  if (object->kind == kPdfName) {
    const int32_t kind = pdfFindColourSpace(object->data.bytes);
    if (kind == kPdfDeviceGray || kind == kPdfDeviceRGB) {
      pdfSetColourSpaceKind(kind);
      return 0;
    }
    PdfObject* entry = colour_space_resource(object->data.bytes);
    if (entry->kind == kPdfName) {
      const int32_t named = pdfFindColourSpace(entry->data.bytes);
      if (named != kPdfDeviceGray && named != kPdfDeviceRGB) pdfRaise(kPdfWrongKind);
      pdfSetColourSpaceKind(named);
      return 0;
    }
    if (entry->kind != kPdfArray) pdfRaise(kPdfWrongKind);
    object = entry;
  }
  const PdfObject* family = pdfArrayGet(object, 0);
  if (family == nullptr || family->kind != kPdfName) pdfRaise(kPdfWrongKind);
  const int32_t kind = pdfFindColourSpace(family->data.bytes);
  // Indexed is 1024, which shares no bit with kPdfAllowedSpaces (223), so it returns -1 and
  // changes nothing. An unknown family is -1, has every bit set, and therefore passes here and is
  // refused by the default case, as is DeviceCMYK.
  if ((kind & allowed) == 0) return -1;
  switch (kind) {
    case kPdfDeviceGray:
    case kPdfDeviceRGB:
      pdfSetColourSpaceKind(kind);
      break;
    case kPdfCalGray:
      pdfCalGray(stroking, object);
      break;
    case kPdfCalRGB:
      pdfCalRGB(stroking, object);
      break;
    case kPdfLab:
      pdfLab(stroking, object);
      break;
    case kPdfICCBased:
      pdfICCBased(stroking, object);
      break;
    default:
      pdfRaise(kPdfUnsupported);
  }
  return 0;
}

void pdfCalGray(bool, PdfObject* array) {
  const PdfObject* dict = parameters_of(array, false);
  float white[3] = {}, black[3] = {};
  read_numbers(dict, "WhitePoint", 3, white, true);
  read_numbers(dict, "BlackPoint", 3, black, false);
  const PdfObject* gamma = pdfDictGet(dict, "Gamma");
  // Checked ahead of the sRGB test, so a Gamma of the wrong kind is reported as malformed and not
  // as an unsupported space.
  if (gamma != nullptr && !is_number(gamma)) pdfRaise(kPdfMalformed);
  // Only the grey of sRGB is taken: D65 white, no black offset, gamma 2.22.
  if (gamma == nullptr || !is_srgb_white(white, black) || !is_srgb_gamma(number_of(gamma))) {
    pdfRaise(kPdfUnsupported);
  }
  pdfSetCalGrayState(white, black, number_of(gamma));
}

void pdfCalRGB(bool, PdfObject* array) {
  const PdfObject* dict = parameters_of(array, false);
  float white[3] = {}, black[3] = {}, gamma[3] = {1, 1, 1}, matrix[9] = {};
  read_numbers(dict, "WhitePoint", 3, white, true);
  read_numbers(dict, "BlackPoint", 3, black, false);
  const bool has_gamma = read_numbers(dict, "Gamma", 3, gamma, false);
  bool srgb = has_gamma && is_srgb_white(white, black);
  for (float g : gamma) srgb = srgb && is_srgb_gamma(g);
  const bool has_matrix = read_numbers(dict, "Matrix", 9, matrix, false);
  for (int i = 0; i < 9; ++i) {
    srgb = srgb && std::fabs(matrix[i] - kSrgbMatrix[i]) <= kSrgbMatrixTolerance;
  }
  // The verdict waits until every entry has been read, so a malformed Matrix raises kPdfMalformed
  // even when the gamma or white point has already ruled out sRGB.
  if (!srgb || !has_matrix) pdfRaise(kPdfUnsupported);
  pdfSetCalRGBState(white, black, gamma, matrix);
}

void pdfLab(bool, PdfObject* array) {
  const PdfObject* dict = parameters_of(array, false);
  // Any white point is accepted here, with no comparison to sRGB. An absent BlackPoint stays zero.
  float white[3] = {}, black[3] = {}, range[4] = {-100, 100, -100, 100};
  read_numbers(dict, "WhitePoint", 3, white, true);
  read_numbers(dict, "BlackPoint", 3, black, false);
  read_numbers(dict, "Range", 4, range, false);
  pdfSetLabState(white, black, range);
}

void pdfICCBased(bool stroking, PdfObject* array) {
  PdfObject* dict = parameters_of(array, true);
  const PdfObject* n = pdfDictGet(dict, "N");
  // N must be present even when the Alternate settles the space, but its value matters only when
  // the Alternate does not.
  if (n == nullptr) pdfRaise(kPdfMalformed);
  PdfObject* alternate = pdfDictGet(dict, "Alternate");
  // An Alternate names a family (a name) or gives a space (an array); a name
  // of a family other than the two device spaces is no resource name, so the
  // component count decides then.
  bool taken = false;
  if (alternate != nullptr) {
    if (alternate->kind == kPdfName) {
      const int32_t kind = pdfFindColourSpace(alternate->data.bytes);
      if (kind == kPdfDeviceGray || kind == kPdfDeviceRGB) {
        pdfSetColourSpaceKind(kind);
        taken = true;
      }
    } else {
      // ICCBased is masked out, so an Alternate cannot lead back into this function. Such an
      // array, or an Indexed one, returns -1 and leaves the choice to N.
      taken = pdfSetColourSpace(stroking, alternate, kPdfAllowedAlternates) == 0;
    }
  }
  if (!taken) {
    const int32_t components = n->kind == kPdfInteger ? n->data.integer : 0;
    if (components == 1) {
      pdfSetColourSpaceKind(kPdfDeviceGray);
    } else if (components == 3) {
      pdfSetColourSpaceKind(kPdfDeviceRGB);
    } else if (components == 4) {
      pdfRaise(kPdfUnsupported);
    } else {
      pdfRaise(kPdfMalformed);
    }
  }
  if (dict->kind == kPdfStream && dict->stream != nullptr) pdfReaderClose(dict->stream);
}

void pdfGrayOp(bool fill, float value) {
  // The kind changes before the refusal below, so where the error is tolerated, as the tests
  // expect inside a text object, G still leaves DeviceGray behind with the old fill bytes.
  pdfSetColourSpaceKind(kPdfDeviceGray);
  const int v = unit_byte(value);
  if (!fill) pdfRaise(kPdfUnsupported);
  pdfSetFillColour(v, v, v);
}

void pdfRGBOp(bool fill, float r, float g, float b) {
  pdfSetColourSpaceKind(kPdfDeviceRGB);
  if (!fill) pdfRaise(kPdfUnsupported);
  pdfSetFillColour(unit_byte(r), unit_byte(g), unit_byte(b));
}

void pdfScOp(bool fill) {
  float values[4] = {};
  const int32_t count = colour_operands(values, false);
  pdfColourByCount(fill, count, values);
  // Refusing last means the operands are already off the stack and the kind already follows their
  // count. pdfScnOp has no such refusal.
  if (!fill) pdfRaise(kPdfUnsupported);
}

void pdfScnOp(bool fill) {
  float values[4] = {};
  const int32_t count = colour_operands(values, true);
  pdfColourByCount(fill, count, values);
}

void pdfCsOp(bool, PdfObject* object) {
  if (object->kind != kPdfName && object->kind != kPdfArray) pdfRaise(kPdfWrongKind);
  // The result is dropped on purpose of the -1 case: a family outside the mask, such as Separation
  // or Pattern, leaves the current space in force and the page goes on.
  pdfSetColourSpace(false, object, kPdfAllowedSpaces);
}

void pdfColourByCount(bool fill, int32_t count, const float* values) {
  PdfColourState* s = pdfColourState();
  if (count == 1) {
    // CalGray survives a single value; Lab and the RGB kinds give way to DeviceGray.
    if (!is_gray(s->kind)) s->kind = kPdfDeviceGray;
    const int v = unit_byte(values[0]);
    if (fill) pdfSetFillColour(v, v, v);
    return;
  }
  if (count != 3) pdfRaise(kPdfMalformed);
  if (s->kind == kPdfLab) {
    // L* 0 to 100 onto 0 to 255; a* and b* offset by 128.
    const float l = values[0] > 0.0f ? (values[0] < 100.0f ? values[0] : 100.0f) : 0.0f;
    if (fill) {
      // In Lab the fill bytes hold L*, a* and b*, not RGB. These are truncated, not rounded: L* 50
      // gives 127.5 and so 127, while a* 0 gives 128 and a* 300 is held at 255.
      pdfSetFillColour(clamped(l * 255.0f / 100.0f, 0, 255), clamped(values[1] + 128.0f, 0, 255),
                       clamped(values[2] + 128.0f, 0, 255));
    }
    return;
  }
  if (s->kind != kPdfDeviceRGB && s->kind != kPdfCalRGB) s->kind = kPdfDeviceRGB;
  if (fill) pdfSetFillColour(unit_byte(values[0]), unit_byte(values[1]), unit_byte(values[2]));
}
