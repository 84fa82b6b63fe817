// SPDX-License-Identifier: GPL-3.0-or-later
#include "CffProgram.h"

#include "HarfBuzz.h"
#include "Sfnt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

// The program is read as hostile input: every count and offset is checked
// against the bytes there are before it is followed, and nothing recurses.

namespace {

using Operands = std::vector<double>;
using Dict = std::map<int, Operands>;

// Operators are numbered as the format escapes them: 12 x is 1200 + x.
constexpr int kCharset = 15;
constexpr int kEncoding = 16;
constexpr int kCharStrings = 17;
constexpr int kPrivate = 18;
constexpr int kSubrs = 19;
// An escaped operator 12 30 is stored as 1230, following the numbering rule above.
constexpr int kRos = 1230;
constexpr int kFdArray = 1236;
constexpr int kFdSelect = 1237;
constexpr int kFontName = 1238;
// Operators whose operands name strings.
constexpr int kStringOperators[] = {0, 1, 2, 3, 4, 1200, 1221, 1222, kFontName};
// SIDs below this number name the standard strings; SID 391 is the String INDEX's first item.
constexpr int kStandardStrings = 391;

// Does no bounds check of its own: every caller checks with has() first.
unsigned byteAt(std::string_view data, size_t pos)
{
    return std::uint8_t(data[pos]);
}

// Checks pos against the size first, then compares count with what remains. This way pos + count
// is never computed and cannot overflow.
bool has(std::string_view data, size_t pos, size_t count)
{
    return pos <= data.size() && count <= data.size() - pos;
}

// CFF offsets start at 1, so base is one byte before the data. Item i spans base+offsets[i] up to
// base+offsets[i+1].
struct Index
{
    std::vector<std::uint32_t> offsets; // one more than there are items
    size_t base = 0;                    // the byte before the first item
    size_t end = 0;

    size_t count() const { return offsets.empty() ? 0 : offsets.size() - 1; }
    std::string_view item(std::string_view data, size_t i) const
    {
        return data.substr(base + offsets[i], offsets[i + 1] - offsets[i]);
    }
};

// Example: count 2 and offSize 1 at pos 10, with offsets 1, 4, 6. The table starts at 13 and base
// is 13+3-1 = 15. The items are bytes 16..18 and 19..20, and end is 21.
std::optional<Index> readIndex(std::string_view data, size_t pos)
{
    if (!has(data, pos, 2))
        return std::nullopt;
    Index index;
    const size_t count = byteAt(data, pos) << 8 | byteAt(data, pos + 1);
    // An empty INDEX is just its two count bytes, with no offSize byte.
    if (count == 0) {
        index.end = pos + 2;
        return index;
    }
    if (!has(data, pos + 2, 1))
        return std::nullopt;
    const unsigned offSize = byteAt(data, pos + 2);
    const size_t table = pos + 3;
    if (offSize < 1 || offSize > 4 || !has(data, table, (count + 1) * offSize))
        return std::nullopt;
    index.offsets.resize(count + 1);
    for (size_t i = 0; i <= count; ++i) {
        std::uint32_t offset = 0;
        for (unsigned k = 0; k < offSize; ++k)
            offset = offset << 8 | byteAt(data, table + i * offSize + k);
        // The first offset must be 1 and offsets must never decrease, so no item has a negative
        // length.
        if ((i == 0 && offset != 1) || (i > 0 && offset < index.offsets[i - 1]))
            return std::nullopt;
        index.offsets[i] = offset;
    }
    index.base = table + (count + 1) * offSize - 1;
    // The data the last offset reaches must lie inside `data`; only then are the item() calls in
    // range.
    if (!has(data, index.base, index.offsets.back()))
        return std::nullopt;
    index.end = index.base + index.offsets.back();
    return index;
}

// Decodes a nibble-coded real that starts at bytes[i] and leaves i just past the byte holding the
// 0xf end nibble. Example: bytes E2 A2 5F give "-2.25". Nibble 0xd, a text longer than 64
// characters, or text that from_chars cannot read in full all fail.
bool readReal(std::string_view bytes, size_t& i, double& value)
{
    static const char* const kNibbles[]
        = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "E", "E-", nullptr, "-", ""};
    std::string text;
    for (;; ++i) {
        if (i >= bytes.size() || text.size() > 64)
            return false;
        const unsigned byte = byteAt(bytes, i);
        for (const unsigned nibble : {byte >> 4, byte & 0xf}) {
            if (nibble == 0xf) {
                ++i;
                const auto [end, error]
                    = std::from_chars(text.data(), text.data() + text.size(), value);
                return error == std::errc() && end == text.data() + text.size();
            }
            if (!kNibbles[nibble])
                return false;
            text += kNibbles[nibble];
        }
    }
}

// Each operator with its operands, as the bytes they are stored as.
using Entries = std::vector<std::pair<int, std::string_view>>;

// Operands collect until an operator byte (0..21) takes them; 12 escapes a second byte. When an
// operator repeats, its last operands win in `dict`. `entries` keeps each operator with its raw
// bytes, operands included, so that it can be copied unchanged.
bool parseDict(std::string_view bytes, Dict& dict, Entries* entries = nullptr)
{
    Operands operands;
    size_t i = 0;
    size_t start = 0;
    while (i < bytes.size()) {
        const unsigned b0 = byteAt(bytes, i);
        // `left` counts the bytes after b0. A multi-byte form is taken only when its bytes are
        // there; otherwise the byte falls through to the failing branch.
        const size_t left = bytes.size() - i - 1;
        double value = 0;
        if (b0 <= 21) {
            int op = int(b0);
            ++i;
            if (b0 == 12) {
                if (left < 1)
                    return false;
                op = 1200 + int(byteAt(bytes, i++));
            }
            if (entries)
                entries->emplace_back(op, bytes.substr(start, i - start));
            start = i;
            dict[op] = std::move(operands);
            operands.clear();
            continue;
        }
        if (b0 == 28 && left >= 2) {
            // Example: 28 FF 9C is -100.
            value = std::int16_t(byteAt(bytes, i + 1) << 8 | byteAt(bytes, i + 2));
            i += 3;
        } else if (b0 == 29 && left >= 4) {
            value = std::int32_t(std::uint32_t(byteAt(bytes, i + 1)) << 24
                                 | byteAt(bytes, i + 2) << 16 | byteAt(bytes, i + 3) << 8
                                 | byteAt(bytes, i + 4));
            i += 5;
        } else if (b0 == 30) {
            ++i;
            if (!readReal(bytes, i, value))
                return false;
        } else if (b0 >= 32 && b0 <= 246) {
            // Example: byte 139 is 0, 32 is -107 and 246 is 107.
            value = int(b0) - 139;
            ++i;
        } else if (b0 >= 247 && b0 <= 250 && left >= 1) {
            // Example: 247 00 is 108, and 250 FF is 3*256+255+108 = 1131.
            value = (int(b0) - 247) * 256 + int(byteAt(bytes, i + 1)) + 108;
            i += 2;
        } else if (b0 >= 251 && b0 <= 254 && left >= 1) {
            // Example: 251 00 is -108.
            value = -(int(b0) - 251) * 256 - int(byteAt(bytes, i + 1)) - 108;
            i += 2;
        } else {
            return false;
        }
        operands.push_back(value);
        if (operands.size() > 48) // the format's own limit
            return false;
    }
    // Operands left over with no operator after them make the DICT invalid.
    return operands.empty();
}

// The operand as an offset or count into `data`, when it is one.
bool offsetIn(const Dict& dict, int op, size_t which, std::string_view data, size_t& out)
{
    const auto found = dict.find(op);
    if (found == dict.end() || found->second.size() <= which)
        return false;
    const double value = found->second[which];
    // The value must be a whole number from 0 up to the data's size. A NaN fails the comparison.
    if (!(value >= 0 && value <= double(data.size())) || value != std::floor(value))
        return false;
    out = size_t(value);
    return true;
}

// to_chars writes the shortest text that reads back to the same double, so equal values always
// give equal text.
std::string number(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// What a program says about its glyphs besides their outlines, in a form
// that compares equal between two programs when they mean the same.
struct Setting
{
    size_t glyphCount = 0;
    std::string top;                 // the Top DICT without offsets, strings resolved
    std::vector<std::string> glyphs; // each glyph's name or CID
    std::string encoding;
    std::vector<int> glyphOfCode; // a custom encoding's glyph for each code, -1 for none
    std::vector<std::pair<unsigned, std::string>> supplements; // codes for more glyphs by name
    std::vector<std::string> fontDicts;    // each with its Private dict
    std::vector<unsigned> fontDictOfGlyph; // empty: the one font dict

    // When no per-glyph table was read, every glyph uses font dict 0.
    const std::string& fontDictOf(size_t glyph) const
    {
        return fontDicts[fontDictOfGlyph.empty() ? 0 : fontDictOfGlyph[glyph]];
    }
};

// read() fills m_strings, and name() and subset() depend on it, so read() must run before either
// can give anything.
class Reader
{
public:
    explicit Reader(std::string_view cff)
        : m_cff(cff)
    {
    }

    std::optional<Setting> read()
    {
        // Checks the header: major version 1, and a header size of at least 4, which is also where
        // the Name INDEX starts.
        if (!has(m_cff, 0, 4) || byteAt(m_cff, 0) != 1 || byteAt(m_cff, 2) < 4)
            return std::nullopt;
        // The Name, Top DICT, String and Global Subr INDEXes follow one another, each starting at
        // the end of the one before. A failure anywhere leaves the later ones empty.
        const auto names = readIndex(m_cff, byteAt(m_cff, 2));
        const auto tops = names ? readIndex(m_cff, names->end) : std::nullopt;
        const auto strings = tops ? readIndex(m_cff, tops->end) : std::nullopt;
        // Only read to see that it is whole.
        const auto globalSubrs = strings ? readIndex(m_cff, strings->end) : std::nullopt;
        Dict top;
        // Only a program with exactly one font is read.
        if (!globalSubrs || names->count() != 1 || tops->count() != 1
            || !parseDict(tops->item(m_cff, 0), top))
            return std::nullopt;
        m_strings = *strings;
        size_t at = 0;
        std::optional<Index> charStrings;
        if (offsetIn(top, kCharStrings, 0, m_cff, at))
            charStrings = readIndex(m_cff, at);
        if (!charStrings || charStrings->count() == 0)
            return std::nullopt;
        Setting setting;
        setting.glyphCount = charStrings->count();
        // A ROS operator makes the program CID-keyed. Its glyphs are then numbered by CID, and it
        // must have an FDArray and an FDSelect.
        const bool cid = top.count(kRos) != 0;
        // Operators holding offsets are left out because a rewrite may move the data they point at
        // without changing what the program means.
        const auto topText
            = canonical(top, {kCharset, kEncoding, kCharStrings, kPrivate, kFdArray, kFdSelect});
        if (!topText || !readCharset(top, cid, setting) || (!cid && !readEncoding(top, setting))
            || !readFontDicts(top, cid, setting))
            return std::nullopt;
        setting.top = *topText;
        return setting;
    }

    // Everything of a name-keyed program but its glyph names, which are
    // read from the subsetter's view of it.
    std::optional<CffSubset> subset()
    {
        const auto setting = read();
        // Accepted only when name-keyed (no FDSelect was read) with a custom encoding. glyphOfCode
        // is filled only for a custom encoding.
        if (!setting || !setting->fontDictOfGlyph.empty() || setting->glyphOfCode.empty())
            return std::nullopt;
        // read() found these whole.
        const auto names = readIndex(m_cff, byteAt(m_cff, 2));
        const auto tops = readIndex(m_cff, names->end);
        const auto globalSubrs = readIndex(m_cff, m_strings.end);
        Dict top;
        Entries topEntries;
        parseDict(tops->item(m_cff, 0), top, &topEntries);
        CffSubset out;
        out.name = names->item(m_cff, 0);
        // The four offset operators are dropped because JoinCffSubsets writes them anew. Every
        // other entry is kept byte for byte.
        for (const auto& [op, bytes] : topEntries) {
            if (op != kCharset && op != kEncoding && op != kCharStrings && op != kPrivate)
                out.topDict.push_back(bytes);
        }
        for (size_t i = 0; i < m_strings.count(); ++i)
            out.strings.push_back(m_strings.item(m_cff, i));
        // The Global Subr INDEX is kept whole, as its raw bytes.
        out.globalSubrs = m_cff.substr(m_strings.end, globalSubrs->end - m_strings.end);
        size_t at = 0;
        offsetIn(top, kCharStrings, 0, m_cff, at);
        const auto charStrings = readIndex(m_cff, at);
        for (size_t i = 0; i < charStrings->count(); ++i)
            out.outlines.push_back(charStrings->item(m_cff, i));

        // The Private operator's operands are the size first, then the offset; read() already
        // checked them through privateDict().
        size_t size = 0;
        offsetIn(top, kPrivate, 0, m_cff, size);
        offsetIn(top, kPrivate, 1, m_cff, at);
        Dict privateDict;
        Entries privateEntries;
        parseDict(m_cff.substr(at, size), privateDict, &privateEntries);
        for (const auto& [op, bytes] : privateEntries) {
            // Subrs is dropped because its offset is written again when subsets are joined.
            if (op != kSubrs)
                out.privateDict.push_back(bytes);
        }
        if (privateDict.count(kSubrs)) {
            size_t subrs = 0;
            // The Subrs offset is counted from the start of the Private DICT, so it must stay
            // within the bytes after `at`.
            if (!offsetIn(privateDict, kSubrs, 0, m_cff, subrs) || subrs > m_cff.size() - at)
                return std::nullopt;
            const auto local = readIndex(m_cff, at + subrs);
            if (!local)
                return std::nullopt;
            out.localSubrs = m_cff.substr(at + subrs, local.value().end - at - subrs);
        }
        // Two subsets with equal `shared` strings have the same Top and Private settings and
        // byte-identical subroutines. The global subroutines' length is written in front of them
        // so the boundary with the local ones is fixed.
        out.shared = setting->top + '|' + setting->fontDicts[0] + '|'
                     + std::to_string(out.globalSubrs.size()) + ':' + std::string(out.globalSubrs)
                     + std::string(out.localSubrs);

        // Standard names are filled in by who knows the standard strings.
        for (const std::string& token : setting->glyphs) {
            // Tokens are "/name" for a custom string, "#n" for standard SID n, or "expert n" for a
            // predefined expert set. Custom names get -1, standard ones their SID, and expert ones
            // -2.
            const bool custom = !token.empty() && token[0] == '/';
            out.names.push_back(custom ? token.substr(1) : std::string());
            if (custom || token.empty() || token[0] != '#')
                out.standardName.push_back(custom ? -1 : -2);
            else
                out.standardName.push_back(std::stoi(token.substr(1)));
        }
        if (std::count(out.standardName.begin(), out.standardName.end(), -2))
            return std::nullopt; // an expert charset
        out.glyphOfCode = setting->glyphOfCode;
        // Each supplement gives a code to a glyph found by name; a name no glyph has fails the
        // whole subset.
        for (const auto& [code, glyphName] : setting->supplements) {
            const auto found = std::find(setting->glyphs.begin(), setting->glyphs.end(), glyphName);
            if (found == setting->glyphs.end())
                return std::nullopt;
            out.glyphOfCode[code] = int(found - setting->glyphs.begin());
        }
        // A code may not name a glyph past the outlines; -1 (no glyph) passes.
        for (int& glyph : out.glyphOfCode) {
            if (glyph >= int(out.outlines.size()))
                return std::nullopt;
        }
        return out;
    }

private:
    // Example: SID 10 gives "#10", and SID 391 gives "/" followed by the first string of the
    // String INDEX. The SID must be a whole number below 65536.
    std::optional<std::string> name(double sid) const
    {
        if (!(sid >= 0 && sid < 65536) || sid != std::floor(sid))
            return std::nullopt;
        const size_t id = size_t(sid);
        if (id < kStandardStrings)
            return '#' + std::to_string(id);
        if (id - kStandardStrings >= m_strings.count())
            return std::nullopt;
        return '/' + std::string(m_strings.item(m_cff, id - kStandardStrings));
    }

    // std::map iterates in operator order, so the text does not depend on the order entries were
    // stored in. Resolving SIDs makes the same strings compare equal under different numbers.
    // Example: ROS with SIDs of "A" and "B" and supplement 0 gives "1230:/A /B 0 ;".
    std::optional<std::string> canonical(const Dict& dict, std::initializer_list<int> offsets) const
    {
        std::string text;
        for (const auto& [op, operands] : dict) {
            if (std::find(offsets.begin(), offsets.end(), op) != offsets.end())
                continue;
            const bool strings
                = std::find(std::begin(kStringOperators), std::end(kStringOperators), op)
                  != std::end(kStringOperators);
            text += std::to_string(op) + ':';
            for (size_t k = 0; k < operands.size(); ++k) {
                if (strings || (op == kRos && k < 2)) {
                    const auto resolved = name(operands[k]);
                    if (!resolved)
                        return std::nullopt;
                    text += *resolved;
                } else {
                    text += number(operands[k]);
                }
                text += ' ';
            }
            text += ';';
        }
        return text;
    }

    bool readCharset(const Dict& top, bool cid, Setting& setting) const
    {
        const size_t count = setting.glyphCount;
        size_t at = 0;
        if (!top.count(kCharset)) {
            at = 0;
        } else if (!offsetIn(top, kCharset, 0, m_cff, at)) {
            return false;
        }
        // Offsets 0, 1 and 2 stand for the predefined ISOAdobe, Expert and ExpertSubset charsets;
        // a missing charset counts as 0.
        if (at <= 2) {
            // A predefined set: ISOAdobe's names are the standard strings
            // in order; the expert sets are kept as what they are called.
            if (cid || (at == 0 && count > 229))
                return false;
            for (size_t glyph = 0; glyph < count; ++glyph)
                setting.glyphs.push_back(at == 0 ? '#' + std::to_string(glyph)
                                                 : "expert " + std::to_string(at));
            return true;
        }
        // Glyph 0 is not stored in the charset; it is SID 0, or CID 0 in a CID program.
        setting.glyphs.push_back(cid ? "0" : "#0");
        if (!has(m_cff, at, 1))
            return false;
        const unsigned format = byteAt(m_cff, at++);
        if (format > 2)
            return false;
        while (setting.glyphs.size() < count) {
            // Format 0 holds one 2-byte SID per glyph. Formats 1 and 2 hold a first SID and a 1-
            // or 2-byte count of the ones that follow. Example: a format 1 entry (100, 2) gives
            // SIDs 100, 101 and 102.
            const size_t width = format == 0 ? 2 : format == 1 ? 3 : 4;
            if (!has(m_cff, at, width))
                return false;
            const unsigned first = byteAt(m_cff, at) << 8 | byteAt(m_cff, at + 1);
            const size_t left = format == 0 ? 0
                                : format == 1
                                    ? byteAt(m_cff, at + 2)
                                    : size_t(byteAt(m_cff, at + 2) << 8 | byteAt(m_cff, at + 3));
            at += width;
            // A range reaching past the glyph count is cut off at the last glyph.
            for (size_t k = 0; k <= left && setting.glyphs.size() < count; ++k) {
                if (cid) {
                    setting.glyphs.push_back(std::to_string(first + k));
                } else {
                    const auto resolved = name(double(first + k));
                    if (!resolved)
                        return false;
                    setting.glyphs.push_back(*resolved);
                }
            }
        }
        return true;
    }

    bool readEncoding(const Dict& top, Setting& setting) const
    {
        size_t at = 0;
        if (top.count(kEncoding) && !offsetIn(top, kEncoding, 0, m_cff, at))
            return false;
        // Offset 0 (also used when the operator is missing) is the standard encoding, and 1 is the
        // expert one.
        if (at <= 1) {
            setting.encoding = at == 0 ? "standard" : "expert";
            return true;
        }
        if (!has(m_cff, at, 2))
            return false;
        const unsigned format = byteAt(m_cff, at);
        const size_t count = byteAt(m_cff, at + 1);
        at += 2;
        std::vector<int> glyphOfCode(256, -1);
        // Numbering starts at 1 because glyph 0 is never encoded. Example: a format 1 range (65,
        // 2) maps codes 65, 66 and 67 to glyphs 1, 2 and 3. Codes past 255 are skipped, and a
        // later code overwrites an earlier one.
        int glyph = 1;
        if ((format & 0x7f) == 0) {
            if (!has(m_cff, at, count))
                return false;
            for (size_t i = 0; i < count; ++i)
                glyphOfCode[byteAt(m_cff, at + i)] = glyph++;
            at += count;
        } else if ((format & 0x7f) == 1) {
            if (!has(m_cff, at, 2 * count))
                return false;
            for (size_t i = 0; i < count; ++i) {
                const unsigned first = byteAt(m_cff, at + 2 * i);
                const unsigned left = byteAt(m_cff, at + 2 * i + 1);
                for (unsigned code = first; code <= first + left && code < 256; ++code)
                    glyphOfCode[code] = glyph++;
            }
            at += 2 * count;
        } else {
            return false;
        }
        // The text lists code=glyph pairs in code order, so two encodings that map the same codes
        // to the same glyphs give the same text.
        for (size_t code = 0; code < glyphOfCode.size(); ++code) {
            if (glyphOfCode[code] >= 0)
                setting.encoding
                    += std::to_string(code) + '=' + std::to_string(glyphOfCode[code]) + ' ';
        }
        setting.glyphOfCode = glyphOfCode;
        if (format & 0x80) {
            if (!has(m_cff, at, 1))
                return false;
            const size_t supplements = byteAt(m_cff, at++);
            if (!has(m_cff, at, 3 * supplements))
                return false;
            for (size_t i = 0; i < supplements; ++i, at += 3) {
                // Each supplement is a code byte followed by a 2-byte SID.
                const auto resolved = name(byteAt(m_cff, at + 1) << 8 | byteAt(m_cff, at + 2));
                if (!resolved)
                    return false;
                setting.encoding += std::to_string(byteAt(m_cff, at)) + '=' + *resolved + ' ';
                setting.supplements.emplace_back(byteAt(m_cff, at), *resolved);
            }
        }
        return true;
    }

    std::optional<std::string> privateDict(const Dict& fontDict) const
    {
        size_t size = 0;
        size_t at = 0;
        Dict dict;
        if (!offsetIn(fontDict, kPrivate, 0, m_cff, size)
            || !offsetIn(fontDict, kPrivate, 1, m_cff, at) || !has(m_cff, at, size)
            || !parseDict(m_cff.substr(at, size), dict))
            return std::nullopt;
        // Subrs is left out of the canonical text because it is an offset.
        return canonical(dict, {kSubrs});
    }

    bool readFontDicts(const Dict& top, bool cid, Setting& setting) const
    {
        // A name-keyed program has one font dict: the Private DICT named by the Top DICT.
        if (!cid) {
            const auto text = privateDict(top);
            if (!text)
                return false;
            setting.fontDicts.push_back(*text);
            return true;
        }
        size_t at = 0;
        std::optional<Index> fontDicts;
        if (offsetIn(top, kFdArray, 0, m_cff, at))
            fontDicts = readIndex(m_cff, at);
        if (!fontDicts || fontDicts->count() == 0)
            return false;
        for (size_t i = 0; i < fontDicts->count(); ++i) {
            Dict dict;
            if (!parseDict(fontDicts->item(m_cff, i), dict))
                return false;
            const auto own = canonical(dict, {kPrivate});
            const auto text = privateDict(dict);
            if (!own || !text)
                return false;
            // A CID font dict is its own keys without Private, then '|', then its Private DICT's
            // text.
            setting.fontDicts.push_back(*own + '|' + *text);
        }
        return offsetIn(top, kFdSelect, 0, m_cff, at)
               && readFdSelect(at, fontDicts->count(), setting);
    }

    bool readFdSelect(size_t at, size_t fontDicts, Setting& setting) const
    {
        const size_t count = setting.glyphCount;
        if (!has(m_cff, at, 1))
            return false;
        const unsigned format = byteAt(m_cff, at++);
        // Format 0 holds one font dict byte per glyph.
        if (format == 0) {
            if (!has(m_cff, at, count))
                return false;
            for (size_t glyph = 0; glyph < count; ++glyph)
                setting.fontDictOfGlyph.push_back(byteAt(m_cff, at + glyph));
        } else if (format == 3) {
            if (!has(m_cff, at, 2))
                return false;
            const size_t ranges = byteAt(m_cff, at) << 8 | byteAt(m_cff, at + 1);
            at += 2;
            // Format 3 has at least one range of 3 bytes, followed by a 2-byte sentinel that gives
            // the end of the last range.
            if (ranges == 0 || !has(m_cff, at, 3 * ranges + 2))
                return false;
            for (size_t i = 0; i < ranges; ++i) {
                const size_t first = byteAt(m_cff, at + 3 * i) << 8 | byteAt(m_cff, at + 3 * i + 1);
                const size_t next
                    = byteAt(m_cff, at + 3 * i + 3) << 8 | byteAt(m_cff, at + 3 * i + 4);
                // Each range must start where the previous one ended and cover at least one glyph,
                // without passing the glyph count. Example: ranges (0, dict 0) and (5, dict 1)
                // with sentinel 8 map glyphs 0..4 to dict 0 and 5..7 to dict 1.
                if (first != setting.fontDictOfGlyph.size() || next <= first || next > count)
                    return false;
                setting.fontDictOfGlyph.resize(next, byteAt(m_cff, at + 3 * i + 2));
            }
            if (setting.fontDictOfGlyph.size() != count)
                return false;
        } else {
            return false;
        }
        // Every font dict number must be less than the FDArray's count.
        return std::all_of(setting.fontDictOfGlyph.begin(), setting.fontDictOfGlyph.end(),
                           [fontDicts](unsigned fd) { return fd < fontDicts; });
    }

    std::string_view m_cff;
    Index m_strings;
};

bool same(const Setting& a, const Setting& b)
{
    // Equal names make equal glyph counts.
    if (a.top != b.top || a.glyphs != b.glyphs || a.encoding != b.encoding)
        return false;
    // Settings are compared per glyph, not per font dict. Reordering the FDArray therefore still
    // counts as the same, as long as each glyph keeps its settings.
    for (size_t glyph = 0; glyph < a.glyphCount; ++glyph) {
        if (a.fontDictOf(glyph) != b.fontDictOf(glyph))
            return false;
    }
    return true;
}

// Whether the candidate may take the program's place.
bool better(const Setting& before, std::string_view program, std::string_view candidate)
{
    // Only a strictly smaller candidate is considered, and only one that also reads back with the
    // same Setting.
    if (candidate.size() >= program.size())
        return false;
    const auto after = Reader(candidate).read();
    return after && same(before, *after);
}

using Blob = std::unique_ptr<hb_blob_t, decltype(HarfBuzz::blobDestroy)>;
using Face = std::unique_ptr<hb_face_t, decltype(HarfBuzz::faceDestroy)>;
using Input = std::unique_ptr<hb_subset_input_t, decltype(HarfBuzz::subsetInputDestroy)>;
using Font = std::unique_ptr<hb_font_t, decltype(HarfBuzz::fontDestroy)>;

// HarfBuzz reads fonts, not bare programs: a font of the program and the
// glyph count alone.
std::string wrapped(std::string_view cff, size_t glyphCount)
{
    // A version 0.5 maxp, the form used for CFF outlines: the version followed by a 16-bit glyph
    // count.
    std::string maxp = {0, 0, 0x50, 0};
    maxp += char(glyphCount >> 8 & 0xff);
    maxp += char(glyphCount & 0xff);
    // The OTTO tag marks an sfnt whose outlines are CFF.
    return WriteSfnt({SfntTag("OTTO"), {{SfntTag("CFF "), cff}, {SfntTag("maxp"), maxp}}});
}

// The program subset to every glyph it has, ids kept: what the subsetter
// leaves out is only what no glyph uses.
std::optional<std::string> subsetToAllGlyphs(std::string_view cff, size_t glyphCount)
{
    const HarfBuzz& hb = LoadedHarfBuzz();
    const std::string font = wrapped(cff, glyphCount);
    Blob blob(hb.blobCreate(font.data(), unsigned(font.size()), HB_MEMORY_MODE_READONLY, nullptr,
                            nullptr),
              hb.blobDestroy);
    Face face(hb.faceCreate(blob.get(), 0), hb.faceDestroy);
    Input input(hb.subsetInputCreateOrFail(), hb.subsetInputDestroy);
    if (!input)
        return std::nullopt;
    // Keeping glyph ids means no glyph is renumbered, and keeping glyph names preserves the
    // charset.
    hb.subsetInputSetFlags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE
                                            | HB_SUBSET_FLAGS_GLYPH_NAMES);
    // The range covers every glyph; glyphCount is at least 1 because read() rejects an empty
    // CharStrings INDEX.
    hb.setAddRange(hb.subsetInputGlyphSet(input.get()), 0, hb_codepoint_t(glyphCount - 1));
    Face subset(hb.subsetOrFail(face.get(), input.get()), hb.faceDestroy);
    if (!subset)
        return std::nullopt;
    // Only the CFF table of the subset font is taken; the wrapper is dropped.
    Blob table(hb.faceReferenceTable(subset.get(), SfntTag("CFF ")), hb.blobDestroy);
    unsigned length = 0;
    const char* data = hb.blobGetData(table.get(), &length);
    if (!data || length == 0)
        return std::nullopt;
    return std::string(data, length);
}

} // namespace

std::optional<std::string> PruneCff(std::string_view cff)
{
    // The cap keeps the wrapped font's size within the unsigned length passed to HarfBuzz.
    if (cff.size() > std::numeric_limits<unsigned>::max() / 2)
        return std::nullopt;
    const auto before = Reader(cff).read();
    if (!before)
        return std::nullopt;
    auto pruned = subsetToAllGlyphs(cff, before->glyphCount);
    // The pruned program is returned only when it is smaller and says the same about every glyph.
    // Otherwise the caller gets nothing and keeps the original.
    if (!pruned || !better(*before, cff, *pruned))
        return std::nullopt;
    return pruned;
}

bool BetterCff(std::string_view program, std::string_view candidate)
{
    const auto before = Reader(program).read();
    // A program that cannot be read accepts no candidate.
    return before && better(*before, program, candidate);
}

std::optional<CffSubset> ReadCffSubset(std::string_view cff)
{
    if (cff.size() > std::numeric_limits<unsigned>::max() / 2)
        return std::nullopt;
    auto subset = Reader(cff).subset();
    if (!subset)
        return std::nullopt;
    // The names of the standard strings, as HarfBuzz knows them.
    const size_t count = subset->outlines.size();
    const HarfBuzz& hb = LoadedHarfBuzz();
    const std::string font = wrapped(cff, count);
    Blob blob(hb.blobCreate(font.data(), unsigned(font.size()), HB_MEMORY_MODE_READONLY, nullptr,
                            nullptr),
              hb.blobDestroy);
    Face face(hb.faceCreate(blob.get(), 0), hb.faceDestroy);
    Font reader(hb.fontCreate(face.get()), hb.fontDestroy);
    std::set<std::string> seen;
    for (size_t glyph = 0; glyph < count; ++glyph) {
        std::string& name = subset->names[glyph];
        if (subset->standardName[glyph] >= 0) {
            char text[64] = {};
            // The buffer starts zeroed. A non-zero byte just before the last one means the name
            // may have been cut off, so the subset is refused.
            if (!hb.fontGetGlyphName(reader.get(), hb_codepoint_t(glyph), text, sizeof text)
                || text[sizeof text - 2] != 0)
                return std::nullopt;
            name = text;
        }
        // Every glyph needs a name that is not empty and not used by another glyph in the program,
        // because subsets are later merged by name.
        if (name.empty() || !seen.insert(name).second)
            return std::nullopt;
    }
    return subset;
}

namespace {

// Writes a CFF INDEX with the smallest offSize that can hold the last offset. Example: items of 3
// and 2 bytes give 00 02 01 01 04 06 followed by the data. No items give just 00 00.
std::string index(const std::vector<std::string_view>& items)
{
    std::string out = {char(items.size() >> 8 & 0xff), char(items.size() & 0xff)};
    if (items.empty())
        return out;
    size_t last = 1;
    for (std::string_view item : items)
        last += item.size();
    unsigned offSize = 1;
    while (offSize < 4 && last >> (8 * offSize))
        ++offSize;
    out += char(offSize);
    const auto put = [&out, offSize](size_t value) {
        for (int shift = 8 * int(offSize - 1); shift >= 0; shift -= 8)
            out += char(value >> shift & 0xff);
    };
    size_t at = 1;
    put(at);
    for (std::string_view item : items)
        put(at += item.size());
    for (std::string_view item : items)
        out += item;
    return out;
}

// An operand of five bytes, so that offsets can be written before what they
// point at is placed.
std::string fixed(size_t value)
{
    // Operator byte 29 followed by a 32-bit big-endian value, always five bytes long.
    std::string out(1, char(29));
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(value >> shift & 0xff);
    return out;
}

} // namespace

// `subsets` must hold at least one subset. The first supplies the name, the strings, the Top and
// Private entries, and both subroutine INDEXes; only names and outlines are taken from the others.
std::optional<std::string> JoinCffSubsets(const std::vector<const CffSubset*>& subsets)
{
    const CffSubset& first = *subsets.front();
    struct Glyph
    {
        std::string_view name;
        std::string_view outline;
        int standardName;
    };
    std::vector<Glyph> glyphs;
    std::map<std::string_view, size_t> glyphOfName;
    for (const CffSubset* subset : subsets) {
        for (size_t i = 0; i < subset->names.size(); ++i) {
            // Glyphs are merged by name, and the first outline met for a name is kept. The order
            // is the first subset's glyphs, then the new names of each later subset in turn. A
            // later standard id replaces a custom name's -1.
            const auto [found, added] = glyphOfName.emplace(subset->names[i], glyphs.size());
            if (added)
                glyphs.push_back({subset->names[i], subset->outlines[i], subset->standardName[i]});
            else if (glyphs[found->second].standardName < 0)
                glyphs[found->second].standardName = subset->standardName[i];
        }
    }
    // The String INDEX starts as the first subset's own, so the SIDs in its Top DICT entries,
    // copied raw, still name the same strings.
    std::vector<std::string_view> strings = first.strings;
    std::map<std::string_view, size_t> stringIds;
    for (size_t i = 0; i < strings.size(); ++i)
        stringIds.emplace(strings[i], kStandardStrings + i);
    std::string charset(1, char(0));
    // Charset format 0: one 2-byte SID per glyph, with glyph 0 left out as the format requires.
    for (size_t i = 1; i < glyphs.size(); ++i) {
        size_t id = size_t(glyphs[i].standardName);
        if (glyphs[i].standardName < 0) {
            // A custom name reuses the SID of an equal string if one exists; otherwise it is
            // appended as a new string.
            const auto [found, added]
                = stringIds.emplace(glyphs[i].name, kStandardStrings + strings.size());
            if (added)
                strings.push_back(glyphs[i].name);
            id = found->second;
        }
        charset += char(id >> 8 & 0xff);
        charset += char(id & 0xff);
    }
    // Glyph ids and SIDs must fit in the 2 bytes the charset and CharStrings INDEX give them.
    if (glyphs.size() > 65535 || kStandardStrings + strings.size() > 65000)
        return std::nullopt;
    // A custom encoding of no codes: every code selects its glyph by name
    // through the font dictionary's own encoding.
    const std::string encoding = {0, 0};
    std::vector<std::string_view> outlines;
    for (const Glyph& glyph : glyphs)
        outlines.push_back(glyph.outline);
    const std::string charStrings = index(outlines);

    std::string privateDict;
    for (std::string_view entry : first.privateDict)
        privateDict += entry;
    if (!first.localSubrs.empty())
        privateDict += fixed(privateDict.size() + 6) + char(kSubrs);

    // Header: version 1.0, a 4-byte header, and offSize 4.
    const std::string header = {1, 0, 4, 4};
    const std::string names = index({first.name});
    const std::string stringIndex = index(strings);
    std::string topDict;
    for (std::string_view entry : first.topDict)
        topDict += entry;
    // Offsets are fixed in size: the Top DICT's size is known before them.
    const size_t topSize = index({topDict + std::string(4 * 5 + 5 + 4, ' ')}).size();
    // The layout is: header, Name, Top DICT, String, Global Subr, charset, encoding, CharStrings,
    // Private DICT, then the local subrs.
    const size_t charsetAt
        = header.size() + names.size() + topSize + stringIndex.size() + first.globalSubrs.size();
    const size_t encodingAt = charsetAt + charset.size();
    const size_t charStringsAt = encodingAt + encoding.size();
    const size_t privateAt = charStringsAt + charStrings.size();
    // Private takes two operands, the DICT's size and then its offset, as the reader expects.
    topDict += fixed(charsetAt) + char(kCharset) + fixed(encodingAt) + char(kEncoding)
               + fixed(charStringsAt) + char(kCharStrings) + fixed(privateDict.size())
               + fixed(privateAt) + char(kPrivate);
    std::string out = header + names + index({topDict}) + stringIndex;
    out += first.globalSubrs;
    out += charset + encoding + charStrings + privateDict;
    // The local subrs are placed directly after the Private DICT, where its Subrs offset points.
    out += first.localSubrs;
    return out;
}
