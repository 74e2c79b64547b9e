// Fixed tables of the render module's common services: roll widths, level
// values and the two paper-family classifications. Sizes in tenths of a
// millimetre. The fixed zoom ratios are the settings core's table
// (DmVerUpFindZoom), which the version repair of devmodes uses as well.
#pragma once

#include <array>

#include "platform/win/win_types.h"

namespace com_tables {

// The standard roll paper of a roll series (setting item 390) for a range of
// short sides; searched in order.
struct RollWidth {
  BYTE series;
  WORD shortest;
  WORD longest;
  WORD paperId;
};
inline constexpr std::array<RollWidth, 30> kRollWidths{{
    {0, 5991, 9144, 274}, {0, 4251, 5990, 275}, {0, 3021, 4250, 276}, {0, 2500, 3020, 277},
    {1, 5051, 9144, 320}, {1, 3581, 5050, 321}, {1, 2551, 3580, 322}, {1, 2500, 2550, 323},
    {2, 5201, 9144, 278}, {2, 3691, 5200, 279}, {2, 2621, 3690, 280}, {2, 2500, 2620, 281},
    {3, 6301, 9144, 282}, {3, 4451, 6300, 283}, {3, 3171, 4450, 285}, {3, 2500, 3170, 300},
    {4, 6251, 9144, 341}, {4, 4401, 6250, 284}, {4, 3151, 4400, 286}, {4, 2500, 3150, 301},
    {5, 5639, 9144, 311}, {5, 4369, 5638, 312}, {5, 2845, 4368, 313}, {5, 2500, 2844, 314},
    {6, 6147, 9144, 302}, {6, 4623, 6146, 303}, {6, 3099, 4622, 304}, {6, 2500, 3098, 292},
    {7, 3861, 9144, 316}, {7, 2500, 3860, 342},
}};
// The paper when no row holds the short side, and the short side taken for
// a paper that is not a readable custom form.
inline constexpr WORD kRollFallbackPaper = 277;
inline constexpr WORD kDefaultShortSide = 2970;

// Level values by setting item 404: the models of the first list use the
// first table, every other model the second.
inline constexpr std::array<WORD, 5> kLowLevelModels{2817, 2818, 2819, 2823, 2826};
inline constexpr std::array<LONG, 8> kLowLevels{22, 29, 33, 37, 41, 45, 52, 0};
inline constexpr std::array<LONG, 8> kLevels{33, 44, 50, 56, 61, 67, 78, 0};

// Roll papers, as inclusive id ranges.
struct IdRange {
  WORD first;
  WORD last;
};
inline constexpr std::array<IdRange, 8> kRollPapers{{
    {274, 286},
    {292, 292},
    {300, 304},
    {311, 314},
    {316, 316},
    {320, 338},
    {341, 341},
    {342, 342},
}};

// Paper families. The coarse table puts the papers of the fine table's
// families 5 and 15 into families 4 and 14.
struct Family {
  WORD paperId;
  BYTE family;
};
inline constexpr Family kFamilyCommon[] = {
    {257, 1},  {270, 1},  {66, 1},   {8, 1},    {9, 1},    {259, 2},  {260, 2},  {261, 2},
    {12, 2},   {317, 3},  {318, 3},  {319, 3},  {42, 3},   {421, 4},  {295, 4},  {296, 4},
    {298, 4},  {424, 4},  {258, 4},  {426, 4},  {315, 6},  {343, 6},  {340, 6},  {344, 6},
    {269, 7},  {293, 7},  {271, 7},  {272, 7},  {294, 7},  {26, 8},   {25, 8},   {24, 8},
    {3, 8},    {1, 8},    {324, 11}, {325, 11}, {326, 11}, {327, 11}, {328, 11}, {329, 11},
    {330, 11}, {331, 11}, {332, 11}, {333, 11}, {334, 11}, {335, 11}, {336, 11}, {337, 11},
    {338, 11}, {274, 11}, {275, 11}, {276, 11}, {277, 11}, {278, 12}, {279, 12}, {280, 12},
    {281, 12}, {320, 13}, {321, 13}, {322, 13}, {323, 13}, {282, 14}, {283, 14}, {285, 14},
    {300, 14}, {316, 16}, {342, 16}, {302, 17}, {303, 17}, {304, 17}, {292, 17}, {311, 18},
    {312, 18}, {313, 18}, {314, 18},
};
// Papers whose family differs between the tables: (id, coarse, fine).
struct SplitFamily {
  WORD paperId;
  BYTE coarse;
  BYTE fine;
};
inline constexpr SplitFamily kFamilySplit[] = {
    {339, 4, 5}, {423, 4, 5},   {297, 4, 5},   {299, 4, 5},   {425, 4, 5},
    {268, 4, 5}, {341, 14, 15}, {284, 14, 15}, {286, 14, 15}, {301, 14, 15},
};
// The output paper that asks for the A3 zoom, in family 1 of the output
// paper's classification.
inline constexpr WORD kZoomToA3Paper = 345;

}  // namespace com_tables
