// Constants of the TIFF 6.0 file format and of its TIFF-FX extension (RFC 2301):
// field type codes, tag numbers and the byte sizes of one value of each type.
// The three structs carry no data; header classes derive from them so that
// the constants read unqualified inside the TIFF code.
#pragma once

#include <cstdint>

// Field types and the size of the records of the file format (TIFF 6.0, section 2).
struct RstTIFFTypes {
  static constexpr uint32_t kByte = 1;
  static constexpr uint32_t kAscii = 2;
  static constexpr uint32_t kShort = 3;
  static constexpr uint32_t kLong = 4;
  static constexpr uint32_t kRational = 5;
  static constexpr uint32_t kSByte = 6;
  static constexpr uint32_t kUndefined = 7;
  static constexpr uint32_t kSShort = 8;
  static constexpr uint32_t kSLong = 9;
  static constexpr uint32_t kSRational = 10;
  static constexpr uint32_t kFloat = 11;
  static constexpr uint32_t kDouble = 12;
  static constexpr uint32_t kIFD = 13;

  // Size in the file of one IFD entry.
  static constexpr uint32_t entry_size = 12;

  // Byte-order words of the image file header.
  static constexpr int kLittleEndian = 0x4949;  // "II"
  static constexpr int kBigEndian = 0x4D4D;     // "MM"
  static constexpr uint32_t kMagic = 42;

  // Largest file offset a TIFF LONG can carry as written by this library.
  static constexpr uint64_t kMaxOffset = 0xFFFFFFFEu;

  // Byte size of one value of a field type; 0 for a code outside 1 to 13.
  static constexpr uint32_t type_size(uint32_t type) {
    switch (type) {
      case kByte:
      case kAscii:
      case kSByte:
      case kUndefined:
        return 1;
      case kShort:
      case kSShort:
        return 2;
      case kLong:
      case kSLong:
      case kFloat:
      case kIFD:
        return 4;
      case kRational:
      case kSRational:
      case kDouble:
        return 8;
      default:
        return 0;
    }
  }
};

// Tags of TIFF 6.0 (sections 8 and 16 to 22) and their common values.
struct RstTIFF6Types {
  static constexpr uint32_t kNewSubfileType = 254;
  static constexpr uint32_t kSubfileType = 255;
  static constexpr uint32_t kImageWidth = 256;
  static constexpr uint32_t kImageLength = 257;
  static constexpr uint32_t kBitsPerSample = 258;
  static constexpr uint32_t kCompression = 259;
  static constexpr uint32_t kPhotometricInterpretation = 262;
  static constexpr uint32_t kThreshholding = 263;
  static constexpr uint32_t kCellWidth = 264;
  static constexpr uint32_t kCellLength = 265;
  static constexpr uint32_t kFillOrder = 266;
  static constexpr uint32_t kDocumentName = 269;
  static constexpr uint32_t kImageDescription = 270;
  static constexpr uint32_t kMake = 271;
  static constexpr uint32_t kModel = 272;
  static constexpr uint32_t kStripOffsets = 273;
  static constexpr uint32_t kOrientation = 274;
  static constexpr uint32_t kSamplesPerPixel = 277;
  static constexpr uint32_t kRowsPerStrip = 278;
  static constexpr uint32_t kStripByteCounts = 279;
  static constexpr uint32_t kMinSampleValue = 280;
  static constexpr uint32_t kMaxSampleValue = 281;
  static constexpr uint32_t kXResolution = 282;
  static constexpr uint32_t kYResolution = 283;
  static constexpr uint32_t kPlanarConfiguration = 284;
  static constexpr uint32_t kPageName = 285;
  static constexpr uint32_t kXPosition = 286;
  static constexpr uint32_t kYPosition = 287;
  static constexpr uint32_t kFreeOffsets = 288;
  static constexpr uint32_t kFreeByteCounts = 289;
  static constexpr uint32_t kGrayResponseUnit = 290;
  static constexpr uint32_t kGrayResponseCurve = 291;
  static constexpr uint32_t kT4Options = 292;
  static constexpr uint32_t kT6Options = 293;
  static constexpr uint32_t kResolutionUnit = 296;
  static constexpr uint32_t kPageNumber = 297;
  static constexpr uint32_t kTransferFunction = 301;
  static constexpr uint32_t kSoftware = 305;
  static constexpr uint32_t kDateTime = 306;
  static constexpr uint32_t kArtist = 315;
  static constexpr uint32_t kHostComputer = 316;
  static constexpr uint32_t kPredictor = 317;
  static constexpr uint32_t kWhitePoint = 318;
  static constexpr uint32_t kPrimaryChromaticities = 319;
  static constexpr uint32_t kColorMap = 320;
  static constexpr uint32_t kHalftoneHints = 321;
  static constexpr uint32_t kTileWidth = 322;
  static constexpr uint32_t kTileLength = 323;
  static constexpr uint32_t kTileOffsets = 324;
  static constexpr uint32_t kTileByteCounts = 325;
  static constexpr uint32_t kSubIFDs = 330;
  static constexpr uint32_t kInkSet = 332;
  static constexpr uint32_t kInkNames = 333;
  static constexpr uint32_t kNumberOfInks = 334;
  static constexpr uint32_t kDotRange = 336;
  static constexpr uint32_t kTargetPrinter = 337;
  static constexpr uint32_t kExtraSamples = 338;
  static constexpr uint32_t kSampleFormat = 339;
  static constexpr uint32_t kSMinSampleValue = 340;
  static constexpr uint32_t kSMaxSampleValue = 341;
  static constexpr uint32_t kTransferRange = 342;
  static constexpr uint32_t kJPEGTables = 347;
  static constexpr uint32_t kJPEGProc = 512;
  static constexpr uint32_t kJPEGInterchangeFormat = 513;
  static constexpr uint32_t kJPEGInterchangeFormatLength = 514;
  static constexpr uint32_t kJPEGRestartInterval = 515;
  static constexpr uint32_t kJPEGLosslessPredictors = 517;
  static constexpr uint32_t kJPEGPointTransforms = 518;
  static constexpr uint32_t kJPEGQTables = 519;
  static constexpr uint32_t kJPEGDCTables = 520;
  static constexpr uint32_t kJPEGACTables = 521;
  static constexpr uint32_t kYCbCrCoefficients = 529;
  static constexpr uint32_t kYCbCrSubSampling = 530;
  static constexpr uint32_t kYCbCrPositioning = 531;
  static constexpr uint32_t kReferenceBlackWhite = 532;
  static constexpr uint32_t kCopyright = 33432;
  static constexpr uint32_t kInterColorProfile = 34675;

  // Compression values (TIFF 6.0 section 3, 10, 11, 22; TIFF-FX 9 and 10).
  static constexpr uint32_t kCompressionNone = 1;
  static constexpr uint32_t kCompressionCCITTRLE = 2;
  static constexpr uint32_t kCompressionCCITTT4 = 3;
  static constexpr uint32_t kCompressionCCITTT6 = 4;
  static constexpr uint32_t kCompressionLZW = 5;
  static constexpr uint32_t kCompressionOJPEG = 6;
  static constexpr uint32_t kCompressionJPEG = 7;
  static constexpr uint32_t kCompressionJBIGT85 = 9;
  static constexpr uint32_t kCompressionJBIGT43 = 10;
  static constexpr uint32_t kCompressionPackBits = 32773;

  // PhotometricInterpretation values.
  static constexpr uint32_t kPhotometricWhiteIsZero = 0;
  static constexpr uint32_t kPhotometricBlackIsZero = 1;
  static constexpr uint32_t kPhotometricRGB = 2;
  static constexpr uint32_t kPhotometricPalette = 3;
  static constexpr uint32_t kPhotometricMask = 4;
  static constexpr uint32_t kPhotometricSeparated = 5;
  static constexpr uint32_t kPhotometricYCbCr = 6;
  static constexpr uint32_t kPhotometricCIELab = 8;
  static constexpr uint32_t kPhotometricICCLab = 9;
  static constexpr uint32_t kPhotometricITULab = 10;

  // ResolutionUnit values.
  static constexpr uint32_t kResolutionNone = 1;
  static constexpr uint32_t kResolutionInch = 2;
  static constexpr uint32_t kResolutionCentimeter = 3;

  // T4Options bits.
  static constexpr uint32_t kT4TwoDimensional = 1;
  static constexpr uint32_t kT4Uncompressed = 2;
  static constexpr uint32_t kT4FillBits = 4;
  // T6Options bit.
  static constexpr uint32_t kT6Uncompressed = 2;
};

// Tags of TIFF-FX (RFC 2301) and of its global parameters IFD.
struct RstTIFFFXTypes {
  static constexpr uint32_t kBadFaxLines = 326;
  static constexpr uint32_t kCleanFaxData = 327;
  static constexpr uint32_t kConsecutiveBadFaxLines = 328;
  static constexpr uint32_t kIndexed = 346;
  static constexpr uint32_t kGlobalParametersIFD = 400;
  static constexpr uint32_t kProfileType = 401;
  static constexpr uint32_t kFaxProfile = 402;
  static constexpr uint32_t kCodingMethods = 403;
  static constexpr uint32_t kVersionYear = 404;
  static constexpr uint32_t kModeNumber = 405;
  static constexpr uint32_t kDecode = 433;
  static constexpr uint32_t kDefaultImageColor = 434;
  static constexpr uint32_t kStripRowCounts = 559;
  static constexpr uint32_t kImageLayer = 34732;

  // NewSubfileType bits used by multi-page files and MRC pages.
  static constexpr uint32_t kSubfilePage = 0x2;
  static constexpr uint32_t kSubfileMRC = 0x10;

  // ImageLayer layer numbers of an MRC page.
  static constexpr uint32_t kLayerBackground = 1;
  static constexpr uint32_t kLayerMask = 2;
  static constexpr uint32_t kLayerForeground = 3;

  // Marks an absent fax field (BadFaxLines, CleanFaxData, ...).
  static constexpr uint32_t kAbsent = 0xFFFFFFFFu;
};
