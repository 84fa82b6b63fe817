// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

class QPDF;
class QPDFObjectHandle;

// Makes the font programs a document embeds smaller without changing how a
// glyph is drawn. CFF programs (alone or in an OpenType font) lose the
// subroutines no glyph calls; TrueType and OpenType fonts lose the tables no
// renderer reads when it draws glyphs a PDF selects by code or glyph id
// (layout, kerning, device metrics, signatures, names). A font that a form
// field's default appearance uses is left whole: a viewer lays out the
// field's new text with it. Subsets of one Type1C font are first merged
// into one program where that draws the same (FontMerge.h).
//
// Returns how many bytes the programs lost to slimming, counted before
// compression (merged programs are not counted).
long long SlimFontPrograms(QPDF& pdf);

// A font program's stream decoded; nothing when its filters cannot be undone
// or it is larger than any font program.
std::optional<std::string> DecodedProgram(QPDFObjectHandle stream);
