// Keyword tables of the PJL paper-size lines: the sheet-size keyword and the
// roll keyword of a paper id, in the coarse keyword set and in the fine set
// (which adds the ESPA sizes), the family names and each sheet family's list
// of five sizes, largest first.
#pragma once

#include <array>
#include <string_view>

#include "platform/win/win_types.h"

namespace pjl_tables {

// A paper id's keyword in the coarse and the fine set.
struct PaperKeyword {
  WORD paperId;
  const WCHAR* coarse;
  const WCHAR* fine;
};

// Sheet-size keywords S(x); an id not listed has none.
inline constexpr PaperKeyword kSheetSizes[] = {
    {257, u"JIS_A0", u"JIS_A0"},         {324, u"JIS_A0", u"JIS_A0"},
    {325, u"JIS_A0", u"JIS_A0"},         {326, u"JIS_A0", u"JIS_A0"},
    {327, u"JIS_A0", u"JIS_A0"},         {328, u"JIS_A0", u"JIS_A0"},
    {329, u"JIS_A0", u"JIS_A0"},         {330, u"JIS_A0", u"JIS_A0"},
    {331, u"JIS_A0", u"JIS_A0"},         {332, u"JIS_A0", u"JIS_A0"},
    {333, u"JIS_A0", u"JIS_A0"},         {334, u"JIS_A0", u"JIS_A0"},
    {335, u"JIS_A0", u"JIS_A0"},         {336, u"JIS_A0", u"JIS_A0"},
    {337, u"JIS_A0", u"JIS_A0"},         {338, u"JIS_A0", u"JIS_A0"},
    {270, u"JIS_A1", u"JIS_A1"},         {66, u"JIS_A2", u"JIS_A2"},
    {8, u"JIS_A3", u"JIS_A3"},           {9, u"JIS_A4", u"JIS_A4"},
    {345, u"AUTO_JISA", u"AUTO_JISA"},   {259, u"JIS_B1", u"JIS_B1"},
    {260, u"JIS_B2", u"JIS_B2"},         {261, u"JIS_B3", u"JIS_B3"},
    {12, u"JIS_B4", u"JIS_B4"},          {317, u"ISO_B1", u"ISO_B1"},
    {318, u"ISO_B2", u"ISO_B2"},         {319, u"ISO_B3", u"ISO_B3"},
    {42, u"ISO_B4", u"ISO_B4"},          {295, u"SPECIAL_A0", u"SPECIAL_A0"},
    {421, u"SPECIAL_A0", u"SPECIAL_A0"}, {339, u"SPECIAL_A0", u"ESPA_A0"},
    {296, u"SPECIAL_A1", u"SPECIAL_A1"}, {297, u"SPECIAL_A1", u"ESPA_A1"},
    {423, u"SPECIAL_A1", u"ESPA_A1"},    {298, u"SPECIAL_A2", u"SPECIAL_A2"},
    {424, u"SPECIAL_A2", u"SPECIAL_A2"}, {299, u"SPECIAL_A2", u"ESPA_A2"},
    {258, u"SPECIAL_A3", u"SPECIAL_A3"}, {268, u"SPECIAL_A3", u"ESPA_A3"},
    {425, u"SPECIAL_A3", u"ESPA_A3"},    {426, u"SPECIAL_A4", u"SPECIAL_A4"},
    {344, u"ARCH30_B", u"ARCH30_B"},     {340, u"ARCH30_C", u"ARCH30_C"},
    {343, u"ARCH30_D", u"ARCH30_D"},     {315, u"ARCH30_E", u"ARCH30_E"},
    {294, u"ARCH_A", u"ARCH_A"},         {272, u"ARCH_B", u"ARCH_B"},
    {271, u"ARCH_C", u"ARCH_C"},         {293, u"ARCH_D", u"ARCH_D"},
    {269, u"ARCH_E", u"ARCH_E"},         {1, u"ANSI_A", u"ANSI_A"},
    {3, u"ANSI_B", u"ANSI_B"},           {24, u"ANSI_C", u"ANSI_C"},
    {25, u"ANSI_D", u"ANSI_D"},          {26, u"ANSI_E", u"ANSI_E"},
};

// Roll keywords T(x); an id not listed gives the empty text.
inline constexpr PaperKeyword kRollSizes[] = {
    {274, u"JIS_A0", u"JIS_A0"},         {275, u"JIS_A1", u"JIS_A1"},
    {276, u"JIS_A2", u"JIS_A2"},         {277, u"JIS_A3", u"JIS_A3"},
    {278, u"JIS_B1", u"JIS_B1"},         {279, u"JIS_B2", u"JIS_B2"},
    {280, u"JIS_B3", u"JIS_B3"},         {281, u"JIS_B4", u"JIS_B4"},
    {320, u"ISO_B1", u"ISO_B1"},         {321, u"ISO_B2", u"ISO_B2"},
    {322, u"ISO_B3", u"ISO_B3"},         {323, u"ISO_B4", u"ISO_B4"},
    {282, u"SPECIAL_A0", u"SPECIAL_A0"}, {341, u"SPECIAL_A0", u"ESPA_A0"},
    {283, u"SPECIAL_A1", u"SPECIAL_A1"}, {284, u"SPECIAL_A1", u"ESPA_A1"},
    {285, u"SPECIAL_A2", u"SPECIAL_A2"}, {286, u"SPECIAL_A2", u"ESPA_A2"},
    {300, u"SPECIAL_A3", u"SPECIAL_A3"}, {301, u"SPECIAL_A3", u"ESPA_A3"},
    {316, u"ARCH30_E", u"ARCH30_E"},     {342, u"ARCH30_C", u"ARCH30_C"},
    {302, u"ARCH_E", u"ARCH_E"},         {303, u"ARCH_D", u"ARCH_D"},
    {304, u"ARCH_C", u"ARCH_C"},         {292, u"ARCH_B", u"ARCH_B"},
    {311, u"ANSI_E", u"ANSI_E"},         {312, u"ANSI_D", u"ANSI_D"},
    {313, u"ANSI_C", u"ANSI_C"},         {314, u"ANSI_B", u"ANSI_B"},
};

// Sheet families 1-8 and roll families 11-18 (a roll family is named after
// its sheet family f - 10). Family 5 and 15 exist in the fine set only.
inline constexpr int kEspaFamily = 5;
inline constexpr int kRollFamilyOffset = 10;
inline constexpr std::array<std::u16string_view, 9> kFamilyNames{
    u"", u"JISA", u"JISB", u"ISOB", u"SPECIAL", u"ESPA", u"ARCH30", u"ARCH", u"ANSI"};

// The five sizes of each sheet family, largest first.
using FamilyList = std::array<const WCHAR*, 5>;
inline constexpr std::array<FamilyList, 9> kFamilyLists{{
    {},
    {u"JIS_A0", u"JIS_A1", u"JIS_A2", u"JIS_A3", u"JIS_A4"},
    {u"JIS_B1", u"JIS_B1", u"JIS_B2", u"JIS_B3", u"JIS_B4"},
    {u"ISO_B1", u"ISO_B1", u"ISO_B2", u"ISO_B3", u"ISO_B4"},
    {u"SPECIAL_A0", u"SPECIAL_A1", u"SPECIAL_A2", u"SPECIAL_A3", u"SPECIAL_A4"},
    {u"ESPA_A0", u"ESPA_A1", u"ESPA_A2", u"ESPA_A3", u"ESPA_A4"},
    {u"ARCH30_E", u"ARCH30_D", u"ARCH30_C", u"ARCH30_B", u"ARCH30_A"},
    {u"ARCH_E", u"ARCH_D", u"ARCH_C", u"ARCH_B", u"ARCH_A"},
    {u"ANSI_E", u"ANSI_D", u"ANSI_C", u"ANSI_B", u"ANSI_A"},
}};

}  // namespace pjl_tables
