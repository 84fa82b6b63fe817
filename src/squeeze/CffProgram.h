// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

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
