// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The letter, digit, mark or spacing accent a glyph name stands for in the
// Adobe Glyph List; 0 for any other name, whose glyph adds nothing to a word.
char32_t GlyphNameCharacter(const char* name);

// The name a Compact Font Format program's standard string identifier
// stands for; null past the standard ones, which the program lists itself.
const char* CffStandardString(unsigned sid);
