// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qpdf/QPDFObjGen.hh>

#include <set>
#include <vector>

class QPDF;
class QPDFObjectHandle;

// Font dictionaries of one base font whose programs are Type1C subsets
// (Ghostscript writes one for every few pages) share one program holding
// all their glyphs, where one program draws each glyph as every subset did:
// the subsets agree on the font's dictionaries (FontBBox among them), the
// Private dict and the subroutines, and no glyph name has two outlines.
// Each font dictionary keeps its widths and its own encoding, made explicit
// where it relied on the program's built-in one. `fonts` are the document's
// font dictionaries, in the order it leads to them; programs in `leftWhole`
// stay as they are.
void MergeFontSubsets(QPDF& pdf, const std::vector<QPDFObjectHandle>& fonts,
                      const std::set<QPDFObjGen>& leftWhole);
