// The CCITT bilevel coding options: what the MH, MR and MMR encoders and
// decoders are told about a coded stream.
//
//   end_marker    after the last line, the end code: RTC (T.4) or EOFB (T.6)
//   uncompressed  uncompressed mode allowed; carried and copied only
//   byte_align    T.4: fill bits so that each EOL (MH) or each EOL and its tag
//                 bit (MR) ends on a byte boundary; MH without EOL: each line
//                 starts on a byte boundary
//   eol           MH: an EOL before every line (always on for MR)
//   reserved_flag carried and copied only
//   K             MR: a one-dimensional line, then at most K - 1
//                 two-dimensional lines
#pragma once

#include "raster/codec/RstCodingOption.h"

class RstCCITTBWOption : public RstCodingOption {
 public:
  bool end_marker() const { return end_marker_; }
  bool uncompressed() const { return uncompressed_; }
  bool byte_align() const { return byte_align_; }

 protected:
  RstCCITTBWOption(bool end_marker, bool uncompressed, bool byte_align)
      : end_marker_(end_marker), uncompressed_(uncompressed), byte_align_(byte_align) {}

 private:
  bool end_marker_;
  bool uncompressed_;
  bool byte_align_;
};

class RstMMROption : public RstCCITTBWOption {
 public:
  RstMMROption(bool end_marker = true, bool uncompressed = false, bool byte_align = false)
      : RstCCITTBWOption(end_marker, uncompressed, byte_align) {}
  int type() const override;
  RstCodingOption* clone() const override;
};

class RstMHOption : public RstCCITTBWOption {
 public:
  RstMHOption(bool end_marker = true, bool uncompressed = false, bool eol = true,
              bool reserved_flag = false, bool byte_align = false)
      : RstCCITTBWOption(end_marker, uncompressed, byte_align),
        eol_(eol),
        reserved_flag_(reserved_flag) {}
  int type() const override;
  RstCodingOption* clone() const override;

  bool eol() const { return eol_; }
  bool reserved_flag() const { return reserved_flag_; }

 private:
  bool eol_;
  bool reserved_flag_;
};

class RstMROption : public RstMHOption {
 public:
  // `eol` is always on: MR lines begin with EOL and tag bit.
  RstMROption(bool end_marker = true, bool uncompressed = false, bool reserved_flag = false,
              bool byte_align = false, int K = 4)
      : RstMHOption(end_marker, uncompressed, true, reserved_flag, byte_align), K_(K) {}
  int type() const override;
  RstCodingOption* clone() const override;

  int K() const { return K_; }

 private:
  int K_;
};
