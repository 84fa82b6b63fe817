// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

// The rows of data under a PNG predictor (/Predictor 10 to 15): each row is
// one byte naming its filter, then the row's bytes filtered by it.
struct PngRows
{
    size_t rowBytes = 0;   // a row's bytes, without its filter byte
    size_t pixelBytes = 0; // how far back "the byte to the left" is
};

// The rows a stream's /DecodeParms describe, or nothing for another
// predictor or for parameters a reader would refuse.
std::optional<PngRows> PngRowsOf(long long predictor, long long colors, long long bitsPerComponent,
                                 long long columns);

// `data` with each row's filter chosen anew, the one that leaves the row's
// bytes nearest zero, which is what deflates smallest as a rule. Decoded, it
// gives the same bytes as `data`. False, with `out` left alone, when `data`
// is not whole rows or names a filter PNG does not have.
bool RefilterPngRows(const PngRows& rows, const std::vector<unsigned char>& data,
                     std::vector<unsigned char>& out);
