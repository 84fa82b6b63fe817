// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngRows.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

// PNG's own numbering, 0 to 4; any filter byte at or above kFilters is refused.
enum Filter : unsigned char { None, Sub, Up, Average, Paeth };
constexpr int kFilters = 5;

// Readers refuse more than this many colours or columns.
constexpr long long kMaxColors = 32;
constexpr long long kMaxColumns = 1LL << 24;

// Picks whichever neighbour lies nearest the estimate, preferring left, then up, on a tie. For
// example, left 100, up 50 and upLeft 60 estimate 90, at distances 10, 40 and 30, so left is
// chosen.
unsigned char paeth(int left, int up, int upLeft)
{
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft)
        return static_cast<unsigned char>(left);
    return static_cast<unsigned char>(toUp <= toUpLeft ? up : upLeft);
}

// What `filter` predicts for byte `x` of `row`, given the row above: how a
// reader decodes it.
unsigned char predicted(int filter, const unsigned char* row, const unsigned char* above, size_t x,
                        size_t pixelBytes)
{
    // Bytes before the first pixel, and the row above the first row, count as zero. `row` must
    // already hold the decoded bytes before `x`, so callers go left to right.
    const int left = x >= pixelBytes ? row[x - pixelBytes] : 0;
    const int up = above[x];
    switch (filter) {
    case Sub:
        return static_cast<unsigned char>(left);
    case Up:
        return static_cast<unsigned char>(up);
    case Average:
        return static_cast<unsigned char>((left + up) / 2);
    case Paeth:
        return paeth(left, up, x >= pixelBytes ? above[x - pixelBytes] : 0);
    // Only reached for None, since filter bytes are checked before decoding.
    default:
        return 0;
    }
}

} // namespace

// All of predictors 10 to 15 give the same rows, because each row names its own filter. For
// example, 3 colours of 8 bits over 100 columns give 24 bits a pixel, rowBytes 300 and pixelBytes
// 3. One colour of 1 bit over 10 columns gives rowBytes (10+7)/8 = 2 and pixelBytes 1.
std::optional<PngRows> PngRowsOf(long long predictor, long long colors, long long bitsPerComponent,
                                 long long columns)
{
    if (predictor < 10 || predictor > 15 || colors < 1 || colors > kMaxColors || columns < 1
        || columns > kMaxColumns)
        return std::nullopt;
    if (bitsPerComponent != 1 && bitsPerComponent != 2 && bitsPerComponent != 4
        && bitsPerComponent != 8 && bitsPerComponent != 16)
        return std::nullopt;
    const auto bitsPerPixel = static_cast<size_t>(colors * bitsPerComponent);
    PngRows rows;
    rows.rowBytes = (bitsPerPixel * static_cast<size_t>(columns) + 7) / 8;
    rows.pixelBytes = (bitsPerPixel + 7) / 8;
    return rows;
}

bool RefilterPngRows(const PngRows& rows, const std::vector<unsigned char>& data,
                     std::vector<unsigned char>& out)
{
    const size_t stride = rows.rowBytes + 1;
    // The stride counts the filter byte; empty data or a partial last row is refused.
    if (rows.rowBytes == 0 || data.empty() || data.size() % stride != 0)
        return false;
    // Every filter byte is checked before any work, so `out` stays untouched on failure.
    for (size_t at = 0; at < data.size(); at += stride)
        if (data[at] >= kFilters)
            return false;

    std::vector<unsigned char> result(data.size());
    // A reader takes the row above the first as all zero.
    std::vector<unsigned char> above(rows.rowBytes, 0);
    std::vector<unsigned char> row(rows.rowBytes);
    // The row as each filter leaves it, so that the best is only copied.
    std::vector<unsigned char> residues(kFilters * rows.rowBytes);
    for (size_t at = 0; at < data.size(); at += stride) {
        const unsigned char filter = data[at];
        const unsigned char* filtered = &data[at + 1];
        for (size_t x = 0; x < rows.rowBytes; ++x)
            row[x] = static_cast<unsigned char>(
                filtered[x] + predicted(filter, row.data(), above.data(), x, rows.pixelBytes));

        // Each filter's bytes summed as signed distances from zero; the
        // smallest sum wins, the lower filter on a tie.
        unsigned long long sums[kFilters] = {};
        // Each residue wraps modulo 256, as PNG's arithmetic does.
        for (size_t x = 0; x < rows.rowBytes; ++x) {
            const int left = x >= rows.pixelBytes ? row[x - rows.pixelBytes] : 0;
            const int up = above[x];
            const int upLeft = x >= rows.pixelBytes ? above[x - rows.pixelBytes] : 0;
            const int value = row[x];
            const int byFilter[kFilters]
                = {value, value - left, value - up, value - (left + up) / 2,
                   value - paeth(left, up, upLeft)};
            for (int f = 0; f < kFilters; ++f) {
                const auto residue = static_cast<unsigned char>(byFilter[f]);
                residues[size_t(f) * rows.rowBytes + x] = residue;
                // Read as signed, 254 counts as a distance of 2, the same as 2 does. For example,
                // value 3 under up 5 leaves 254.
                sums[f] += static_cast<unsigned>(std::abs(int(static_cast<signed char>(residue))));
            }
        }
        // Strictly smaller sums win, so a tie keeps the lower filter.
        int best = None;
        for (int f = 1; f < kFilters; ++f)
            if (sums[f] < sums[best])
                best = f;

        result[at] = static_cast<unsigned char>(best);
        const auto from = residues.begin() + std::ptrdiff_t(size_t(best) * rows.rowBytes);
        std::copy(from, from + std::ptrdiff_t(rows.rowBytes),
                  result.begin() + std::ptrdiff_t(at + 1));
        // The decoded row becomes the row above, and the old buffer is reused and overwritten next
        // time.
        above.swap(row);
    }
    out.swap(result);
    return true;
}
