// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PngRows.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <optional>
#include <vector>

// How tightly RecompressFlate deflates.
enum class DeflatePass {
    // libdeflate's level 11, or 10 for large streams (from 256 KiB
    // inflated): near its tightest, for much less time.
    Tight,
    // A quick level, whose result bounds what the tight pass can still reach.
    Quick,
};

struct Recompressed
{
    long long saved = 0;       // bytes of stream data saved
    long long streamBytes = 0; // the bytes of every stream it could deflate, as they now stand
};

// The rows of a stream whose /DecodeParms name a PNG predictor.
std::optional<PngRows> PngRowsOf(QPDFObjectHandle parameters);

// Deflates anew with libdeflate every stream whose only filter is Flate, and
// every stream stored without a filter but XMP metadata, and keeps the new
// data where it is smaller. Only the Flate layer changes: predictors and
// every other entry stay as they are, so a reader decodes the same bytes;
// under a PNG predictor each row's filter may be chosen anew, where the rows
// then deflate smaller at the quick level: decoded, they are the same bytes.
// The document must then be written without decoding streams (qpdf_dl_none)
// and without recompressing Flate, or the writer undoes the work.
//
// Only the `objects` given are looked at: those the document will be written
// with, since deflating what the writer leaves out is time lost.
// Streams that do not inflate cleanly are left alone.
Recompressed RecompressFlate(const std::vector<QPDFObjectHandle>& objects,
                             DeflatePass pass = DeflatePass::Tight);
