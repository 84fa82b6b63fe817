// SPDX-License-Identifier: GPL-3.0-or-later
#include "Recompress.h"

#include "PngRows.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <libdeflate.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A stream that inflates to more than this is left as it is: the helper's
// memory is bounded, and such streams are rare enough not to matter.
constexpr size_t kMaxInflated = size_t(256) << 20;
// Filtering rows anew holds a second copy of them and two quick deflates:
// above this they are deflated as they are, within the helper's memory.
constexpr size_t kMaxRefiltered = size_t(64) << 20;

// Deflating anew is most of the helper's time. Measured on the real manuals,
// on Ghostscript's outputs of them and on generated documents (the
// benchmark's "deflate" case), libdeflate's level 11 takes about a quarter
// less time than its tightest, 12, for at most 0.17 % more bytes; large
// streams (page-sized images, mostly) take most of the time, and level 10
// takes a third of level 12's time there for at most 0.6 % more of theirs.
constexpr int kSmall = 11;
constexpr int kLarge = 10;
constexpr size_t kLargeFrom = size_t(256) << 10;
// The first pass's level: what the tightest takes off its result is bounded
// (RewriteCanWin), and it costs a small share of the tight pass's time.
constexpr int kQuick = 1;

bool onlyFlate(QPDFObjectHandle filter)
{
    if (filter.isArray() && filter.getArrayNItems() == 1)
        filter = filter.getArrayItem(0);
    return filter.isNameAndEquals("/FlateDecode");
}

// A stream stored as it is, which the writer would deflate at its own
// level. XMP metadata stays readable as it is, as the writer leaves it.
bool unfiltered(QPDFObjectHandle dict)
{
    return dict.getKey("/Filter").isNull() && dict.getKey("/DecodeParms").isNull()
           && !dict.getKey("/Type").isNameAndEquals("/Metadata");
}

} // namespace

std::optional<PngRows> PngRowsOf(QPDFObjectHandle parameters)
{
    if (parameters.isArray() && parameters.getArrayNItems() == 1)
        parameters = parameters.getArrayItem(0);
    if (!parameters.isDictionary())
        return std::nullopt;
    auto number = [&](const char* key, long long otherwise) {
        QPDFObjectHandle value = parameters.getKey(key);
        return value.isInteger() ? value.getIntValue() : value.isNull() ? otherwise : -1;
    };
    return PngRowsOf(number("/Predictor", 1), number("/Colors", 1), number("/BitsPerComponent", 8),
                     number("/Columns", 1));
}

namespace {

struct Deflate
{
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater{
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor};
    using Deflater = std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;
    Deflater small{libdeflate_alloc_compressor(kSmall), &libdeflate_free_compressor};
    Deflater large{libdeflate_alloc_compressor(kLarge), &libdeflate_free_compressor};
    Deflater quick{libdeflate_alloc_compressor(kQuick), &libdeflate_free_compressor};

    // The stream's bytes under the Flate layer; false when they cannot be
    // read whole.
    bool inflate(const unsigned char* data, size_t size, std::vector<unsigned char>& out)
    {
        size_t room = std::max<size_t>(4096, size * 4);
        while (room <= kMaxInflated) {
            out.resize(room);
            size_t length = 0;
            const libdeflate_result result = libdeflate_zlib_decompress(
                inflater.get(), data, size, out.data(), out.size(), &length);
            if (result == LIBDEFLATE_SUCCESS) {
                out.resize(length);
                return true;
            }
            if (result != LIBDEFLATE_INSUFFICIENT_SPACE)
                return false;
            room *= 2;
        }
        return false;
    }

    std::string deflate(libdeflate_compressor* deflater, const std::vector<unsigned char>& data)
    {
        std::string out(libdeflate_zlib_compress_bound(deflater, data.size()), '\0');
        out.resize(
            libdeflate_zlib_compress(deflater, data.data(), data.size(), out.data(), out.size()));
        return out;
    }

    // `data` deflated anew. Under a PNG predictor its rows may have their
    // filters chosen anew first, where that deflates smaller at the quick
    // level; the quick pass keeps that deflate as it is.
    std::string deflate(const std::vector<unsigned char>& data, const std::optional<PngRows>& rows,
                        DeflatePass pass)
    {
        const std::vector<unsigned char>* chosen = &data;
        if (rows && data.size() <= kMaxRefiltered && RefilterPngRows(*rows, data, refiltered)) {
            std::string asTheyAre = deflate(quick.get(), data);
            std::string filteredAnew = deflate(quick.get(), refiltered);
            const bool anew = filteredAnew.size() < asTheyAre.size();
            if (pass == DeflatePass::Quick)
                return anew ? filteredAnew : asTheyAre;
            if (anew)
                chosen = &refiltered;
        } else if (pass == DeflatePass::Quick) {
            return deflate(quick.get(), data);
        }
        return deflate(chosen->size() >= kLargeFrom ? large.get() : small.get(), *chosen);
    }

    std::vector<unsigned char> refiltered;
};

} // namespace

Recompressed RecompressFlate(const std::vector<QPDFObjectHandle>& objects, DeflatePass pass)
{
    Deflate deflate;
    Recompressed done;
    if (!deflate.inflater || !deflate.small || !deflate.large || !deflate.quick)
        return done;
    std::vector<unsigned char> inflated;
    for (QPDFObjectHandle object : objects) {
        if (!object.isStream())
            continue;
        QPDFObjectHandle dict = object.getDict();
        const bool plain = unfiltered(dict);
        if (!plain && !onlyFlate(dict.getKey("/Filter")))
            continue;
        std::shared_ptr<Buffer> raw;
        try {
            raw = object.getRawStreamData();
        } catch (const std::exception&) {
            continue;
        }
        if (plain)
            inflated.assign(raw->getBuffer(), raw->getBuffer() + raw->getSize());
        else if (!deflate.inflate(raw->getBuffer(), raw->getSize(), inflated))
            continue;
        const std::string smaller = deflate.deflate(
            inflated, plain ? std::nullopt : PngRowsOf(dict.getKey("/DecodeParms")), pass);
        if (smaller.empty() || smaller.size() >= raw->getSize()) {
            done.streamBytes += static_cast<long long>(raw->getSize());
            continue;
        }
        done.saved += static_cast<long long>(raw->getSize() - smaller.size());
        done.streamBytes += static_cast<long long>(smaller.size());
        // One filter in an array is the same filter alone; written alone, no
        // writer takes the stream for one it should encode again.
        QPDFObjectHandle parameters = dict.getKey("/DecodeParms");
        if (parameters.isArray())
            parameters = parameters.getArrayNItems() == 1 ? parameters.getArrayItem(0)
                                                          : QPDFObjectHandle::newNull();
        object.replaceStreamData(smaller, QPDFObjectHandle::newName("/FlateDecode"), parameters);
    }
    return done;
}
