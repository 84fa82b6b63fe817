// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A bare CFF font program (what a PDF embeds as Type1C or CIDFontType0C)
// with the subroutines no glyph calls taken out. Every glyph stays, under its
// id and name; the encoding, the font's dictionaries and their Private dicts
// stay as they were. Nothing when the program cannot be read, when the
// result would not be smaller, or when it would not draw the same.
std::optional<std::string> PruneCff(std::string_view cff);

// Whether `candidate` may take the place of the CFF `program`: it is smaller,
// and the two agree on everything that says how their glyphs are drawn
// besides the outlines themselves: each glyph's name (or CID), the encoding,
// the Top DICT (FontBBox, FontMatrix, ...) and each glyph's font dict and
// Private dict. Where a program keeps its subroutines and other parts is left
// out. False when either cannot be read.
bool BetterCff(std::string_view program, std::string_view candidate);

// A name-keyed CFF program (what a PDF embeds as Type1C) taken apart into
// what one program holding the glyphs of several subsets of a font is made
// of. Views into the program read, which must outlive it.
struct CffSubset
{
    // Equal for subsets of one font whose glyphs one program can draw: the
    // Top DICT (FontBBox, FontMatrix, ...) with its strings resolved, the
    // Private dict, and the global and local subroutines.
    std::string shared;
    std::vector<std::string> names;          // each glyph's name
    std::vector<std::string_view> outlines;  // each glyph's charstring
    std::vector<int> standardName;           // each glyph's standard string, or -1
    std::vector<int> glyphOfCode;            // 256 codes: the built-in encoding, -1 for none

    std::string_view name;                   // the font's name
    std::vector<std::string_view> topDict;   // its entries but the offsets
    std::vector<std::string_view> strings;   // the String INDEX
    std::string_view globalSubrs;            // the Global Subr INDEX
    std::vector<std::string_view> privateDict; // its entries but Subrs
    std::string_view localSubrs;             // the Subrs INDEX, if any
};

// Nothing when the program cannot be read whole, is CID-keyed, has a
// predefined encoding or charset other than ISOAdobe, or two glyphs of one
// name.
std::optional<CffSubset> ReadCffSubset(std::string_view cff);

// One program with the glyphs of all the subsets (the first's dictionaries
// and strings, each name's glyph once, from the first subset that has it)
// and a built-in encoding that selects no glyph. The subsets agree on
// `shared` and on the outline of every name they share. Nothing when the
// union is more than a program can hold.
std::optional<std::string> JoinCffSubsets(const std::vector<const CffSubset*>& subsets);
