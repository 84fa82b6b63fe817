// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextLayer.h"

#include "GlyphNames.h"
#include "PdfWalk.h"

#include <QCoreApplication>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Bounds against hostile files: no real document comes near them.
constexpr int kMaxFormDepth = 12;
// The count lives on the TextReader and is never reset between pages. Once it passes the bound,
// every later run, on this page or any later one, returns at its first operator, so those pages
// add no more words.
constexpr long kMaxOperators = 20000000; // a document's, all pages together
// One bound serves two uses: a CMap's entries of all kinds taken together, and a composite font's
// widths by CID.
constexpr size_t kMaxMapEntries = size_t(1) << 20;
// A range's last code is clipped to its first plus this span, so one bfrange or W range entry adds
// at most 65536 codes.
constexpr uint32_t kMaxRangeSpan = 0xFFFF;
// Operands past this count are dropped without a word, so an operator followed by too many
// operands sees only the first 64.
constexpr size_t kMaxOperands = 64;
// The cap on items kept from one top-level array, which is what TJ walks.
constexpr size_t kMaxArrayItems = 1 << 16;
// 64 MiB in all. Forms decoded after the total would pass it are still read, but decoded again
// each time they are drawn.
constexpr size_t kMaxCachedForms = size_t(64) << 20; // bytes of forms' content kept

// Where two glyphs lie apart, in ems of the font's size, a reader sees a
// new word: a gap wider than a narrow space, a step back, or another line.
constexpr double kWordGap = 0.18;
// A glyph that starts more than half an em behind where the previous one ended starts a new word,
// as when text is drawn out of order.
constexpr double kStepBack = 0.5;
// An offset of more than half an em across the line starts a new word, even between a letter and
// its accent.
constexpr double kLineStep = 0.5;

// Windows' Latin encoding where it is not Latin-1.
const char16_t kWindowsHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Where Adobe's standard encoding names other glyphs than Windows' Latin one,
// by code; the ones it leaves out are the Latin ones.
const std::map<uint32_t, const char*>& standardNames()
{
    // The table is built once, on the first call. It is used only for simple fonts with no base
    // encoding named, no readable built-in one, and a name other than Symbol or ZapfDingbats; its
    // names replace the Latin characters at those codes.
    static const std::map<uint32_t, const char*> names{
        {0x27, "quoteright"},    {0x60, "quoteleft"},      {0xA4, "fraction"},
        {0xA6, "florin"},        {0xA8, "currency"},       {0xA9, "quotesingle"},
        {0xAA, "quotedblleft"},  {0xAC, "guilsinglleft"},  {0xAD, "guilsinglright"},
        {0xAE, "fi"},            {0xAF, "fl"},             {0xB1, "endash"},
        {0xB2, "dagger"},        {0xB3, "daggerdbl"},      {0xB4, "periodcentered"},
        {0xB6, "paragraph"},     {0xB7, "bullet"},         {0xB8, "quotesinglbase"},
        {0xB9, "quotedblbase"},  {0xBA, "quotedblright"},  {0xBC, "ellipsis"},
        {0xBD, "perthousand"},   {0xC1, "grave"},          {0xC2, "acute"},
        {0xC3, "circumflex"},    {0xC4, "tilde"},          {0xC5, "macron"},
        {0xC6, "breve"},         {0xC7, "dotaccent"},      {0xC8, "dieresis"},
        {0xCA, "ring"},          {0xCB, "cedilla"},        {0xCD, "hungarumlaut"},
        {0xCE, "ogonek"},        {0xCF, "caron"},          {0xD0, "emdash"},
        {0xE1, "AE"},            {0xE3, "ordfeminine"},    {0xE8, "Lslash"},
        {0xE9, "Oslash"},        {0xEA, "OE"},             {0xEB, "ordmasculine"},
        {0xF1, "ae"},            {0xF5, "dotlessi"},       {0xF8, "lslash"},
        {0xF9, "oslash"},        {0xFA, "oe"},             {0xFB, "germandbls"},
    };
    return names;
}

// The Greek letters the Symbol font draws for the Latin ones, A to Z and a
// to z.
const char16_t kSymbolGreek[2][26] = {
    {0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
     0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2,
     0x03A9, 0x039E, 0x03A8, 0x0396},
    {0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
     0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6,
     0x03C9, 0x03BE, 0x03C8, 0x03B6}};

// Codes below 32 read as nothing. Codes 0x80 to 0x9F go through kWindowsHigh, where a zero entry
// reads as nothing, and every other code below 256 reads as the character of the same number, so
// 0x41 gives "A".
QString latinCharacter(uint32_t code)
{
    if (code < 32)
        return QString();
    if (code >= 0x80 && code < 0xA0)
        return kWindowsHigh[code - 0x80] ? QString(QChar(kWindowsHigh[code - 0x80])) : QString();
    return code < 256 ? QString(QChar(char16_t(code))) : QString();
}

// A code above 0xFFFF becomes a surrogate pair in the QString, so it still counts as one
// character.
QString fromCode(uint32_t code)
{
    const auto character = char32_t(code);
    return QString::fromUcs4(&character, 1);
}

// The text a glyph name stands for, as readers read names: a suffix after
// a full stop does not count, parts joined by "_" are a ligature's letters,
// and each part is a name of the glyph list, "uniXXXX..." or "uXXXX[XX]".
// Of the glyph list's names, only letters, digits, accents and the space
// count: other glyphs add nothing to a word, whichever name they go by.
QString glyphText(std::string name)
{
    // Everything from the first full stop on is dropped, so "A.sc" is read as "A".
    name = name.substr(0, name.find('.'));
    // The space names return a real space, which glyph() takes as the end of a word.
    if (name == "space" || name == "nbspace" || name == "nonbreakingspace")
        return QStringLiteral(" ");
    // This accepts one to six hex digits, and only upper-case ones. Empty, longer, lower-case or
    // non-hex input gives 0, as do surrogates and values above 0x10FFFF. Since 0 means "no
    // character", a name for U+0000 adds nothing either.
    const auto hex = [](const std::string& digits) -> uint32_t {
        if (digits.empty() || digits.size() > 6)
            return 0;
        uint32_t code = 0;
        for (const char c : digits) {
            if (!std::isxdigit(uint8_t(c)) || std::islower(uint8_t(c)))
                return 0;
            // Only 0-9 and A-F get this far, so the letter case needs only the upper-case offset.
            code = code * 16 + uint32_t(std::isdigit(uint8_t(c)) ? c - '0' : c - 'A' + 10);
        }
        return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) ? code : 0;
    };
    QString text;
    // The test is `<=`, so a name ending in "_" yields one last, empty part. Setting `from` to one
    // past the end is what ends the loop. For example, "f_i" is read as the parts "f" and "i".
    for (size_t from = 0; from <= name.size();) {
        size_t to = name.find('_', from);
        if (to == std::string::npos)
            to = name.size();
        const std::string part = name.substr(from, to - from);
        from = to + 1;
        // A name the glyph list knows wins over the "uni" and "u" forms that follow.
        if (const char32_t known = GlyphNameCharacter(part.c_str())) {
            text += fromCode(known);
        } else if (part.rfind("uni", 0) == 0 && part.size() > 3 && (part.size() - 3) % 4 == 0) {
            for (size_t at = 3; at < part.size(); at += 4) {
                if (const uint32_t code = hex(part.substr(at, 4)))
                    text += fromCode(code);
            }
        } else if (part.size() >= 5 && part.size() <= 7 && part[0] == 'u') {
            if (const uint32_t code = hex(part.substr(1)))
                text += fromCode(code);
        }
    }
    return text;
}

// The bytes are read big-endian. With more than four bytes, only the last four remain, as the
// earlier ones shift out; so <0102> gives 0x0102.
uint32_t codeOf(const std::string& bytes)
{
    uint32_t code = 0;
    for (const char byte : bytes)
        code = (code << 8) | uint8_t(byte);
    return code;
}

// The bytes are read as big-endian UTF-16 units, and an odd last byte is dropped. A surrogate pair
// passes through as two units, which QString then reads as one character. For example, <00660069>
// gives "fi".
QString utf16Text(const std::string& bytes)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(char16_t((uint8_t(bytes[i]) << 8) | uint8_t(bytes[i + 1])));
    return QString::fromStdU16String(units);
}

// What a CMap stream (ToUnicode, or a composite font's encoding) says.
struct CMap
{
    // A codespace range: codes `bytes` long whose value lies between low and high.
    struct Space
    {
        size_t bytes;
        uint32_t low;
        uint32_t high;
    };
    // Codes low to high map to cid, cid + 1 and so on.
    struct CidRange
    {
        uint32_t low;
        uint32_t high;
        uint32_t cid;
    };
    // Empty for a ToUnicode map; Font::codeLength walks these in order.
    std::vector<Space> spaces;
    // Keyed by the code's value. Codes of different lengths with the same value share one entry.
    std::map<uint32_t, QString> unicode;
    // Searched in order by Font::cidOf, so the first range that holds a code wins.
    std::vector<CidRange> cids;
};

// Hex tokens carry the bytes already decoded. The default kind, End, is also what next() returns
// once the data runs out.
struct Token
{
    enum class Kind { Hex, Open, Close, Word, End } kind = Kind::End;
    std::string text;
};

// A tokenizer that yields only what readCMap looks at: hex strings, array brackets and words.
// Everything else comes out as one-character words, which end readCMap's section loops.
class CMapReader
{
public:
    explicit CMapReader(std::string data)
        : m_data(std::move(data))
    {
    }

    // White space and "%" comments are skipped in turn until neither is left.
    Token next()
    {
        for (;;) {
            while (m_at < m_data.size() && std::isspace(uint8_t(m_data[m_at])))
                ++m_at;
            if (m_at < m_data.size() && m_data[m_at] == '%') {
                while (m_at < m_data.size() && m_data[m_at] != '\n' && m_data[m_at] != '\r')
                    ++m_at;
                continue;
            }
            break;
        }
        if (m_at >= m_data.size())
            return {};
        const char c = m_data[m_at];
        // A "<" that is not the start of "<<" opens a hex string. Anything inside that is not a
        // hex digit is ignored, and an odd count of digits is padded with a 0, so <1> gives the
        // byte 0x10.
        if (c == '<' && m_data.compare(m_at, 2, "<<") != 0) {
            std::string digits;
            for (++m_at; m_at < m_data.size() && m_data[m_at] != '>'; ++m_at) {
                if (std::isxdigit(uint8_t(m_data[m_at])))
                    digits += m_data[m_at];
            }
            // This steps past the closing ">". When the data ends first, m_at passes the size,
            // which the test at the top of the next call treats as the end.
            ++m_at;
            if (digits.size() % 2)
                digits += '0';
            std::string bytes;
            for (size_t i = 0; i < digits.size(); i += 2)
                bytes += char(std::stoi(digits.substr(i, 2), nullptr, 16));
            return {Token::Kind::Hex, bytes};
        }
        if (c == '[' || c == ']') {
            ++m_at;
            return {c == '[' ? Token::Kind::Open : Token::Kind::Close, std::string()};
        }
        if (c == '<' || c == '>' || c == '{' || c == '}' || c == '(' || c == ')') {
            // Dictionaries, procedures and strings say nothing the maps need.
            m_at += (c == '<' || c == '>') ? 2 : 1;
            return {Token::Kind::Word, std::string(1, c)};
        }
        // A word runs up to white space or one of the delimiters.
        const size_t start = m_at;
        while (m_at < m_data.size() && !std::isspace(uint8_t(m_data[m_at]))
               && std::string("<>[]{}()%").find(m_data[m_at]) == std::string::npos)
            ++m_at;
        if (m_at == start)
            ++m_at;
        return {Token::Kind::Word, m_data.substr(start, m_at - start)};
    }

private:
    // Owned by the reader, because readCMap moves the decoded stream in.
    std::string m_data;
    size_t m_at = 0;
};

// The total of all three kinds of entry, which readCMap compares against kMaxMapEntries.
size_t mapSize(const CMap& map)
{
    return map.unicode.size() + map.cids.size() + map.spaces.size();
}

// Returns an empty map when `stream` is not a stream or its data cannot be decoded. Words that
// open no known section are skipped, and each section reads entries until a token of the wrong
// kind ends it.
CMap readCMap(QPDFObjectHandle stream)
{
    CMap map;
    if (!stream.isStream())
        return map;
    std::string data;
    try {
        const std::shared_ptr<Buffer> buffer = stream.getStreamData(qpdf_dl_generalized);
        data.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    } catch (const std::exception&) {
        return map;
    }
    CMapReader reader(std::move(data));
    for (Token token = reader.next(); token.kind != Token::Kind::End; token = reader.next()) {
        // Once the map holds too many entries, the remaining tokens are still read to the end but
        // start no more sections.
        if (token.kind != Token::Kind::Word || mapSize(map) > kMaxMapEntries)
            continue;
        const std::string& section = token.text;
        // A range is kept only when its low code is one to four bytes long. That length becomes
        // the range's code length, whatever the high code's length is.
        if (section == "begincodespacerange") {
            for (Token low = reader.next(); low.kind == Token::Kind::Hex; low = reader.next()) {
                const Token high = reader.next();
                if (high.kind == Token::Kind::Hex && !low.text.empty() && low.text.size() <= 4)
                    map.spaces.push_back({low.text.size(), codeOf(low.text), codeOf(high.text)});
            }
        } else if (section == "beginbfchar") {
            // Codes longer than four bytes are passed over. A later entry for the same code
            // replaces an earlier one.
            for (Token code = reader.next(); code.kind == Token::Kind::Hex; code = reader.next()) {
                const Token text = reader.next();
                if (text.kind == Token::Kind::Hex && code.text.size() <= 4)
                    map.unicode[codeOf(code.text)] = utf16Text(text.text);
            }
        } else if (section == "beginbfrange") {
            // Each entry is three tokens: low, high, and either a string or an array. An entry
            // whose high code is not hex, or whose low code is longer than four bytes, ends the
            // section; the outer loop then goes on reading words.
            for (Token low = reader.next(); low.kind == Token::Kind::Hex; low = reader.next()) {
                const Token high = reader.next();
                Token text = reader.next();
                if (high.kind != Token::Kind::Hex || low.text.size() > 4)
                    break;
                const uint32_t first = codeOf(low.text);
                // When high is below low, no code is mapped. When first + kMaxRangeSpan wraps past
                // 32 bits, `last` comes out below `first`, so again no code is mapped.
                const uint32_t last = std::min(codeOf(high.text), first + kMaxRangeSpan);
                // In the array form, each string maps the next code. Strings beyond `last` are
                // read and dropped, and `continue` goes on to the next entry.
                if (text.kind == Token::Kind::Open) {
                    uint32_t code = first;
                    for (text = reader.next(); text.kind == Token::Kind::Hex;
                         text = reader.next(), ++code) {
                        if (code <= last)
                            map.unicode[code] = utf16Text(text.text);
                    }
                    continue;
                }
                // The string must hold at least one UTF-16 unit for its last unit to be stepped.
                if (text.kind != Token::Kind::Hex || text.text.size() < 2)
                    break;
                // Each code after the first adds one to the last character.
                for (uint32_t code = first;
                     code <= last && code >= first && map.unicode.size() <= kMaxMapEntries;
                     ++code) {
                    // Only the last unit steps, and a carry past 16 bits is lost. For example,
                    // <0020> <0022> <0041> maps 0x20, 0x21 and 0x22 to "A", "B" and "C".
                    std::string units = text.text;
                    const uint32_t unit
                        = ((uint8_t(units[units.size() - 2]) << 8) | uint8_t(units.back()))
                          + (code - first);
                    units[units.size() - 2] = char((unit >> 8) & 0xFF);
                    units.back() = char(unit & 0xFF);
                    map.unicode[code] = utf16Text(units);
                }
            }
        } else if (section == "begincidrange") {
            // The CID is a decimal word. A word that is not a number gives CID 0 through strtoul.
            for (Token low = reader.next(); low.kind == Token::Kind::Hex; low = reader.next()) {
                const Token high = reader.next();
                const Token cid = reader.next();
                if (high.kind == Token::Kind::Hex && cid.kind == Token::Kind::Word)
                    map.cids.push_back({codeOf(low.text), codeOf(high.text),
                                        uint32_t(std::strtoul(cid.text.c_str(), nullptr, 10))});
            }
        } else if (section == "begincidchar") {
            // One code maps to one CID, stored as a range of length one so that cidOf needs no
            // second case.
            for (Token code = reader.next(); code.kind == Token::Kind::Hex; code = reader.next()) {
                const Token cid = reader.next();
                if (cid.kind == Token::Kind::Word)
                    map.cids.push_back({codeOf(code.text), codeOf(code.text),
                                        uint32_t(std::strtoul(cid.text.c_str(), nullptr, 10))});
            }
        }
    }
    return map;
}


// Anything that is not a number, a null handle included, gives `otherwise`.
double number(QPDFObjectHandle value, double otherwise = 0)
{
    return value.isNumber() ? value.getNumericValue() : otherwise;
}

// A number of the file as a whole number within [low, high]: a file may
// write any.
long long whole(double value, long long low, long long high)
{
    // The value is clamped to [low, high] and otherwise truncated toward zero, so 2.7 gives 2 and
    // 300 in [0, 256] gives 256.
    return value >= double(high) ? high : value <= double(low) ? low : (long long)value;
}

// Decodes with qpdf's generalized filters. This throws on a stream it cannot decode, which callers
// catch.
std::shared_ptr<Buffer> streamBuffer(QPDFObjectHandle stream)
{
    return stream.getStreamData(qpdf_dl_generalized);
}

// The view does not own the bytes. It is valid only as long as the Buffer lives, so callers keep
// the shared_ptr alive while the view is read.
std::string_view viewOf(const Buffer& buffer)
{
    return {reinterpret_cast<const char*>(buffer.getBuffer()), buffer.getSize()};
}

// A copy that outlives the Buffer, for readers that keep the data or need it as a std::string.
std::string streamData(QPDFObjectHandle stream)
{
    return std::string(viewOf(*streamBuffer(stream)));
}

// What the text layer needs of a font: how its strings split into codes,
// what each code reads as, and how far each moves the pen.
struct Font
{
    // Type0 fonts. This chooses which of the fields below are used.
    bool composite = false;
    std::vector<CMap::Space> spaces; // composite: the encoding's code lengths
    std::vector<CMap::CidRange> cids; // composite: code to CID; none: the same
    std::map<uint32_t, QString> unicode; // composite: ToUnicode
    // Indexed by the code's low byte, and filled by readFont from the encoding and then ToUnicode.
    QString encoded[256]; // simple: the encoding's characters, or ToUnicode's
    // Filled from the descendant's W array. CIDs it leaves out take defaultWidth.
    std::map<uint32_t, double> widths; // composite: by CID, in glyph units
    double simpleWidths[256] = {};     // simple: by code, in glyph units
    // For a composite font, DW, or 1000 when it is absent. For a simple one, MissingWidth, or 600
    // for Courier without Widths.
    double defaultWidth = 0;
    // False for a simple font with no Widths array, Courier's aside. glyph() then ignores
    // horizontal gaps as word breaks.
    bool widthsKnown = true;
    // Only Type 3 fonts change this, taking FontMatrix's first entry; every other font scales
    // widths by 1/1000.
    double unit = 0.001; // glyph units to text space; a Type 3 font's own

    // The length of the code that starts at `at`.
    size_t codeLength(const std::string& bytes, size_t at) const
    {
        if (!composite)
            return 1;
        uint32_t code = 0;
        // This tries one to four bytes and returns the first length whose value falls in a
        // codespace range of that length. With ranges <00>-<80> and <8140>-<9FFC>, the byte 0x41
        // is one code, while 0x81 0x40 fails at one byte and matches at two.
        for (size_t length = 1; length <= 4 && at + length <= bytes.size(); ++length) {
            code = (code << 8) | uint8_t(bytes[at + length - 1]);
            for (const CMap::Space& space : spaces) {
                if (space.bytes == length && code >= space.low && code <= space.high)
                    return length;
            }
        }
        // With no range matched, including a font whose Encoding is a name and so has no codespace
        // at all, codes are read two bytes at a time, or one at the string's end.
        return std::min<size_t>(2, bytes.size() - at);
    }

    uint32_t cidOf(uint32_t code) const
    {
        // Without ranges, or outside them, a code is its own CID.
        for (const CMap::CidRange& range : cids) {
            if (code >= range.low && code <= range.high)
                return range.cid + (code - range.low);
        }
        return code;
    }

    double width(uint32_t code) const
    {
        // For example, a Widths entry of 500 with the default unit gives 0.5, which show()
        // multiplies by the font size.
        if (!composite)
            return simpleWidths[code & 0xFF] * unit;
        const auto found = widths.find(cidOf(code));
        return (found != widths.end() ? found->second : defaultWidth) * unit;
    }

    const QString& text(uint32_t code) const
    {
        // The shared empty text for composite codes ToUnicode leaves out. glyph() adds nothing for
        // it and ends no word.
        static const QString none;
        if (!composite)
            return encoded[code & 0xFF];
        const auto mapped = unicode.find(code);
        return mapped != unicode.end() ? mapped->second : none;
    }
};

// "dup 58 /period put" in the clear text of a Type 1 program.
bool readType1Encoding(const std::string& program, QString (&encoded)[256])
{
    // The caller has already cut the program to its clear-text length. The cut at "eexec" also
    // keeps the encrypted part out when Length1 runs past it.
    std::string text = program.substr(0, program.find("eexec"));
    // A program declaring the standard encoding returns false, so the caller falls back to its own
    // table.
    if (text.find("/Encoding StandardEncoding") != std::string::npos)
        return false;
    bool found = false;
    // Each "dup <code> /<name>" is taken wherever it stands in the clear text.
    for (size_t at = text.find("dup "); at != std::string::npos; at = text.find("dup ", at + 4)) {
        char* end = nullptr;
        const long code = std::strtol(text.c_str() + at + 4, &end, 10);
        // strtol always sets `end`. A code outside 0 to 255 is skipped.
        if (!end || code < 0 || code > 255)
            continue;
        while (*end == ' ')
            ++end;
        if (*end != '/')
            continue;
        const char* name = ++end;
        while (*end && !std::isspace(uint8_t(*end)) && *end != '/')
            ++end;
        // The Latin defaults are wiped only on the first entry found, so a program with no entries
        // leaves the table untouched and returns false.
        if (!found) {
            // Codes the program leaves out draw nothing.
            std::fill(std::begin(encoded), std::end(encoded), QString());
            found = true;
        }
        // The name runs to white space or the next "/": "dup 58 /period put" takes the glyph name
        // "period" for code 58.
        encoded[code] = glyphText(std::string(name, size_t(end - name)));
    }
    return found;
}

// Reads a Compact Font Format program (a FontFile3 of subtype Type1C) far
// enough to know which glyph each code draws and its name.
class CffReader
{
public:
    // Keeps a reference, so the string must outlive the reader, as the temporary does in
    // readBuiltInEncoding's one-statement use.
    explicit CffReader(const std::string& data)
        : m_data(data)
    {
    }

    // The program's own encoding; false when it has none but the standard
    // one, or cannot be read.
    bool encoding(QString (&encoded)[256])
    {
        // The header's byte 2 gives its size. The Name INDEX, Top DICT INDEX and String INDEX
        // follow in that order, and each one's end is where the next starts.
        Index names;
        Index top;
        uint32_t headerSize = 0;
        size_t at = 2;
        if (!card(1, headerSize, at))
            return false;
        at = headerSize;
        if (!index(at, names) || !index(names.end, top) || top.count() == 0
            || !index(top.end, m_strings))
            return false;
        long charset = 0;
        long encoding = 0;
        long charStrings = -1;
        std::vector<long> operands;
        // Only the first Top DICT is read. Bytes 0 to 21 are operators, with 12 escaping to a
        // second byte stored as 1200 plus that byte; every other byte starts an operand.
        for (size_t p = top.start(0); p < top.start(1);) {
            const uint8_t b0 = uint8_t(m_data[p]);
            if (b0 <= 21) {
                const int op = b0 == 12 && p + 1 < m_data.size() ? 1200 + uint8_t(m_data[++p]) : b0;
                ++p;
                if (op == 1230)
                    return false; // keyed by CID: no encoding of codes to glyphs
                // An operator takes the last operand before it, and the list is cleared after
                // every operator, whether it is used or not.
                if (!operands.empty()) {
                    if (op == 15)
                        charset = operands.back();
                    else if (op == 16)
                        encoding = operands.back();
                    else if (op == 17)
                        charStrings = operands.back();
                }
                operands.clear();
            } else if (!dictOperand(p, operands)) {
                return false;
            }
        }
        Index glyphs;
        size_t glyphsAt = size_t(charStrings);
        // Offsets 0 and 1 name the predefined encodings, and a real read as -1 falls here too.
        // Without CharStrings the glyph count is unknown, so each of these cases returns false and
        // the caller uses its fallback.
        if (encoding <= 1 || charStrings < 0 || !index(glyphsAt, glyphs))
            return false;
        const std::vector<uint32_t> sids = charsetOf(charset, glyphs.count());
        // Codes the encoding leaves out read as nothing, not as Latin characters.
        std::fill(std::begin(encoded), std::end(encoded), QString());
        // A code leads to a glyph index, the glyph to its string identifier through the charset,
        // and that to its name and text. Codes of 256 and up, and glyphs past the charset, are
        // skipped.
        const auto assign = [&](uint32_t code, size_t glyph) {
            if (code < 256 && glyph < sids.size())
                encoded[code] = glyphText(nameOf(sids[glyph]));
        };
        size_t p = size_t(encoding);
        uint32_t format = 0;
        uint32_t count = 0;
        if (!card(1, format, p) || !card(1, count, p))
            return false;
        // Glyph 0 is never encoded, so the first code given names glyph 1.
        size_t glyph = 1;
        // Format 0 gives one code per glyph, in glyph order. The high bit only flags supplements,
        // so it is masked off here.
        if ((format & 0x7F) == 0) {
            for (uint32_t i = 0, code = 0; i < count && card(1, code, p); ++i)
                assign(code, glyph++);
        } else if ((format & 0x7F) == 1) {
            for (uint32_t i = 0, first = 0, left = 0; i < count && card(1, first, p)
                                                      && card(1, left, p);
                 ++i) {
                for (uint32_t code = first; code <= first + left; ++code)
                    assign(code, glyph++);
            }
        } else {
            return false;
        }
        uint32_t supplements = 0;
        // With the high bit set, the supplements pair a code with a string identifier directly and
        // override what the ranges set.
        if ((format & 0x80) && card(1, supplements, p)) {
            for (uint32_t i = 0, code = 0, sid = 0; i < supplements && card(1, code, p)
                                                    && card(2, sid, p);
                 ++i)
                encoded[code & 0xFF] = glyphText(nameOf(sid));
        }
        return true;
    }

private:
    // Offsets count from 1, measured from the byte before the data: item i runs from start(i) to
    // data + offsets[i + 1] - 1, and `end` is just past the last item.
    struct Index
    {
        size_t end = 0;
        size_t data = 0;
        std::vector<uint32_t> offsets;
        size_t count() const { return offsets.empty() ? 0 : offsets.size() - 1; }
        size_t start(size_t item) const { return data + offsets[item] - 1; }
    };

    // Reads 1 to 4 bytes as a big-endian number. It moves `at` only when all of them are there.
    bool card(int bytes, uint32_t& value, size_t& at) const
    {
        if (at + size_t(bytes) > m_data.size())
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | uint8_t(m_data[at++]);
        return true;
    }

    // `at` is taken by value, so the caller learns where the INDEX ends only from index.end. An
    // empty INDEX is just its two-byte count.
    bool index(size_t at, Index& index) const
    {
        uint32_t count = 0;
        uint32_t offSize = 0;
        if (!card(2, count, at))
            return false;
        if (count == 0) {
            index.end = at;
            return true;
        }
        if (!card(1, offSize, at) || offSize < 1 || offSize > 4)
            return false;
        // count + 1 offsets, so the last one marks the end of the last item.
        index.offsets.resize(count + 1);
        for (uint32_t& offset : index.offsets) {
            if (!card(int(offSize), offset, at) || offset < 1)
                return false;
        }
        index.data = at;
        index.end = at + index.offsets.back() - 1;
        // Offsets must not go down, so that every item's length is non-negative and lies within
        // [data, end].
        for (size_t i = 0; i < count; ++i) {
            if (index.offsets[i] > index.offsets[i + 1])
                return false;
        }
        return index.end <= m_data.size();
    }

    // One operand of a DICT. Bytes 32 to 246 are one byte, b0 - 139, from -107 to 107. Bytes 247
    // to 254 take one more byte, ±(108 to 1131), so 247 0 gives 108 and 251 0 gives -108. 28 and
    // 29 are signed 16- and 32-bit numbers. Any other byte fails.
    bool dictOperand(size_t& p, std::vector<long>& operands) const
    {
        const uint8_t b0 = uint8_t(m_data[p++]);
        uint32_t value = 0;
        if (b0 >= 32 && b0 <= 246) {
            operands.push_back(long(b0) - 139);
        } else if (b0 >= 247 && b0 <= 254) {
            if (!card(1, value, p))
                return false;
            const long magnitude = (long(b0 < 251 ? b0 - 247 : b0 - 251) << 8) + long(value) + 108;
            operands.push_back(b0 < 251 ? magnitude : -magnitude);
        } else if (b0 == 28 || b0 == 29) {
            if (!card(b0 == 28 ? 2 : 4, value, p))
                return false;
            operands.push_back(b0 == 28 ? long(int16_t(value)) : long(int32_t(value)));
        } else if (b0 == 30) {
            // A real: nibbles up to an end nibble. No offset is one.
            while (p < m_data.size() && (uint8_t(m_data[p]) & 0x0F) != 0x0F
                   && (uint8_t(m_data[p]) & 0xF0) != 0xF0)
                ++p;
            ++p;
            // -1 makes a real fail each offset check in encoding(): CharStrings must be at least
            // 0, Encoding more than 1, and a charset below 3 falls back.
            operands.push_back(-1);
        } else {
            return false;
        }
        return true;
    }

    // The string identifier of each glyph's name, by glyph.
    std::vector<uint32_t> charsetOf(long offset, size_t glyphs) const
    {
        std::vector<uint32_t> sids{0};
        if (offset == 0) {
            // The ISO Adobe character set: glyph and identifier agree.
            for (uint32_t sid = 1; sid < glyphs && sid <= 228; ++sid)
                sids.push_back(sid);
            return sids;
        }
        if (offset < 3)
            return sids; // the expert sets: small capitals and figures
        size_t p = size_t(offset);
        uint32_t format = 0;
        if (!card(1, format, p))
            return sids;
        while (sids.size() < glyphs) {
            uint32_t first = 0;
            uint32_t left = 0;
            if (!card(2, first, p))
                break;
            // Format 0 lists one two-byte identifier per glyph. Formats 1 and 2 give ranges, a
            // first identifier plus a one- or two-byte count of more; any other format ends the
            // walk.
            if (format == 0) {
                sids.push_back(first);
                continue;
            }
            if ((format != 1 && format != 2) || !card(format == 1 ? 1 : 2, left, p))
                break;
            for (uint32_t sid = first; sid <= first + left && sids.size() < glyphs; ++sid)
                sids.push_back(sid);
        }
        return sids;
    }

    std::string nameOf(uint32_t sid) const
    {
        // Identifiers with a standard string are taken from there. The rest from 391 on index the
        // program's own String INDEX; one below 391 with no standard string makes the subtraction
        // wrap, fails the bound and gives an empty name.
        if (const char* standard = CffStandardString(sid))
            return standard;
        const size_t item = sid - 391;
        if (item >= m_strings.count())
            return std::string();
        return m_data.substr(m_strings.start(item), m_strings.offsets[item + 1]
                                                         - m_strings.offsets[item]);
    }

    const std::string& m_data;
    Index m_strings;
};

// The encoding an embedded font program brings, as readers read it where
// the font dictionary names none: false when it is the standard one.
bool readBuiltInEncoding(QPDFObjectHandle descriptor, QString (&encoded)[256])
{
    // Only FontFile (Type 1) and FontFile3 of subtype Type1C are read. Every other program, and
    // any one that throws, gives false.
    try {
        QPDFObjectHandle type1 = Entry(descriptor, "/FontFile");
        if (type1.isStream()) {
            // Length1 is the clear-text length. It is clamped, so a missing or negative value
            // gives 0 and reads nothing.
            const auto clear
                = size_t(whole(number(type1.getDict().getKey("/Length1")), 0, 1LL << 40));
            std::string program = streamData(type1);
            program.resize(std::min(program.size(), clear));
            return readType1Encoding(program, encoded);
        }
        QPDFObjectHandle compact = Entry(descriptor, "/FontFile3");
        QPDFObjectHandle subtype = Entry(compact.isStream() ? compact.getDict() : compact,
                                         "/Subtype");
        if (compact.isStream() && subtype.isName() && subtype.getName() == "/Type1C")
            return CffReader(streamData(compact)).encoding(encoded);
    } catch (const std::exception&) {
        // A program that cannot be read brings nothing.
    }
    return false;
}

// The name a font goes by, without a subset's tag.
std::string baseName(QPDFObjectHandle dictionary)
{
    // The leading "/" and a tag ending in "+" at index 6 are dropped, so "/ABCDEF+Courier" gives
    // "Courier". Only the "+" is checked, not the six letters before it.
    QPDFObjectHandle name = Entry(dictionary, "/BaseFont");
    std::string text = name.isName() ? name.getName().substr(1) : std::string();
    if (text.size() > 7 && text[6] == '+')
        text.erase(0, 7);
    return text;
}

Font readFont(QPDFObjectHandle dictionary)
{
    Font font;
    QPDFObjectHandle subtype = Entry(dictionary, "/Subtype");
    font.composite = subtype.isName() && subtype.getName() == "/Type0";
    // Read for both kinds. A simple font copies the codes below 256 into `encoded` at the end and
    // then clears the map.
    font.unicode = readCMap(Entry(dictionary, "/ToUnicode")).unicode;
    QPDFObjectHandle encoding = Entry(dictionary, "/Encoding");
    if (font.composite) {
        // An embedded CMap gives code lengths and CIDs. A named one leaves both empty, so codes
        // are read two bytes at a time and taken as their own CIDs.
        if (encoding.isStream()) {
            CMap map = readCMap(encoding);
            font.spaces = std::move(map.spaces);
            font.cids = std::move(map.cids);
        }
        QPDFObjectHandle descendant = Entry(dictionary, "/DescendantFonts");
        // Only the first descendant font is read; without one, Entry on the null handle gives
        // nulls and the defaults apply.
        descendant = descendant.isArray() && descendant.getArrayNItems() > 0
                         ? descendant.getArrayItem(0)
                         : QPDFObjectHandle::newNull();
        font.defaultWidth = number(Entry(descendant, "/DW"), 1000);
        QPDFObjectHandle w = Entry(descendant, "/W");
        std::vector<QPDFObjectHandle> items
            = w.isArray() ? w.getArrayAsVector() : std::vector<QPDFObjectHandle>();
        // W mixes two forms: "c [w1 w2 ...]" gives widths from CID c on, and "c1 c2 w" gives one
        // width to a range. For example, [1 [500 600] 10 20 300] sets CID 1 to 500, CID 2 to 600,
        // and 10 to 20 to 300.
        for (size_t i = 0; i + 1 < items.size() && font.widths.size() < kMaxMapEntries;) {
            const auto first = uint32_t(whole(number(items[i]), 0, 0xFFFFFFFF));
            if (items[i + 1].isArray()) {
                uint32_t cid = first;
                for (QPDFObjectHandle each : items[i + 1].getArrayAsVector())
                    font.widths[cid++] = number(each);
                i += 2;
            } else if (i + 2 < items.size()) {
                const auto last = uint32_t(whole(number(items[i + 1]), 0, 0xFFFFFFFF));
                for (uint32_t cid = first; cid <= std::min(last, first + kMaxRangeSpan); ++cid)
                    font.widths[cid] = number(items[i + 2]);
                i += 3;
            } else {
                // A lone number at the end fits neither form and ends the walk.
                break;
            }
        }
        return font;
    }

    // The FontMatrix's first entry becomes the unit, so [0.01 0 0 0.01 0 0] turns a width of 50
    // into 0.5.
    if (subtype.isName() && subtype.getName() == "/Type3") {
        QPDFObjectHandle matrix = Entry(dictionary, "/FontMatrix");
        if (matrix.isArray() && matrix.getArrayNItems() == 6)
            font.unit = number(matrix.getArrayItem(0), 0.001);
    }
    QPDFObjectHandle widths = Entry(dictionary, "/Widths");
    font.widthsKnown = widths.isArray();
    QPDFObjectHandle descriptor = Entry(dictionary, "/FontDescriptor");
    font.defaultWidth = number(Entry(descriptor, "/MissingWidth"));
    // Matched by prefix, so "Courier-Bold" and the like also get the fixed width of 600.
    if (!font.widthsKnown && baseName(dictionary).rfind("Courier", 0) == 0) {
        // A standard font readers know the widths of, as Ghostscript's
        // output, which embeds it, lists them: Courier's are all the same.
        font.widthsKnown = true;
        font.defaultWidth = 600;
    }
    // Every code starts at the default, and Widths then overwrites the codes it covers.
    std::fill(std::begin(font.simpleWidths), std::end(font.simpleWidths), font.defaultWidth);
    if (widths.isArray()) {
        // FirstChar is clamped so that the sum below cannot overflow, and codes that fall outside
        // 0 to 255 are skipped. FirstChar 32 with 95 widths covers codes 32 to 126.
        const auto firstChar
            = int(whole(number(Entry(dictionary, "/FirstChar")), -(1 << 24), 256));
        std::vector<QPDFObjectHandle> items = widths.getArrayAsVector();
        for (size_t i = 0; i < items.size() && firstChar + int(i) < 256; ++i) {
            if (firstChar + int(i) >= 0)
                font.simpleWidths[firstChar + int(i)] = number(items[i]);
        }
    }
    // The base encoding, then the differences by name. Without one named,
    // it is the font's own: an embedded program's, Symbol's and Dingbats'
    // as readers know them, and any other is taken for the standard one.
    for (uint32_t code = 0; code < 256; ++code)
        font.encoded[code] = latinCharacter(code);
    // Encoding may be a name or a dictionary with a BaseEncoding. When either names one, the Latin
    // table built above is what stands, whichever name it is.
    QPDFObjectHandle base = encoding.isName() ? encoding : Entry(encoding, "/BaseEncoding");
    if (!base.isName() && !readBuiltInEncoding(descriptor, font.encoded)) {
        const std::string name = baseName(dictionary);
        // Letters read as the Greek ones kSymbolGreek holds, chosen by case and by position in the
        // alphabet ('b' reads kSymbolGreek[1][1]). Digits and the space stay as they are, and
        // every other code reads as nothing.
        if (name == "Symbol") {
            for (uint32_t code = 0; code < 256; ++code) {
                if (code < 0x80 && std::isalpha(int(code)))
                    font.encoded[code] = QChar(kSymbolGreek[code >= 'a'][(code | 0x20) - 'a']);
                else if (code != ' ' && !(code < 0x80 && std::isdigit(int(code))))
                    font.encoded[code].clear();
            }
        } else if (name == "ZapfDingbats") {
            // Symbols all, but the circled figures, 1 to 10 in four styles.
            static const char32_t kFigures[4] = {0x2460, 0x2776, 0x2780, 0x278A};
            for (uint32_t code = 0; code < 256; ++code) {
                const uint32_t figure = code - 0xAC;
                // `figure` is unsigned, so codes below 0xAC wrap to large values and fail the
                // test. Codes 0xAC to 0xD3 form four runs of ten: 0xB7 gives figure 11, that is
                // kFigures[1] + 1.
                font.encoded[code] = figure < 40 ? fromCode(kFigures[figure / 10] + figure % 10)
                                     : code == ' ' ? QStringLiteral(" ")
                                                   : QString();
            }
        } else {
            for (const auto& [code, name] : standardNames())
                font.encoded[code] = glyphText(name);
        }
    }
    // Numbers set the next code, and each name fills that code and moves on. [39 /quotesingle
    // /parenleft] sets codes 39 and 40. Names that land outside 0 to 255 are dropped but still
    // move the code.
    QPDFObjectHandle differences = Entry(encoding, "/Differences");
    if (differences.isArray()) {
        int code = 0;
        for (QPDFObjectHandle item : differences.getArrayAsVector()) {
            if (item.isNumber()) {
                code = int(whole(item.getNumericValue(), -(1 << 24), 256));
            } else if (item.isName()) {
                if (code >= 0 && code < 256)
                    font.encoded[code] = glyphText(item.getName().substr(1));
                ++code;
            }
        }
    }
    // ToUnicode wins over every encoding for the codes it maps.
    for (const auto& [code, text] : font.unicode) {
        if (code < 256)
            font.encoded[code] = text;
    }
    // text() for a simple font reads only `encoded`, so the map is cleared rather than kept as a
    // copy.
    font.unicode.clear();
    return font;
}

// PDF's row-vector form [a b 0; c d 0; e f 1], so a point (x, y) maps to (a·x + c·y + e, b·x + d·y
// + f).
struct Matrix
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This one first, then `then`.
    Matrix times(const Matrix& then) const
    {
        // The product this × then, so a point goes through `this` first. That is why "cm" and
        // forms put their matrix on the left of the CTM.
        return {a * then.a + b * then.c,          a * then.b + b * then.d,
                c * then.a + d * then.c,          c * then.b + d * then.d,
                e * then.a + f * then.c + then.e, e * then.b + f * then.d + then.f};
    }
};

// A form's matrix; the identity where it has none.
Matrix matrixOf(QPDFObjectHandle array)
{
    // Items that are not numbers become 0, not the identity's value.
    if (!array.isArray() || array.getArrayNItems() != 6)
        return {};
    const std::vector<QPDFObjectHandle> items = array.getArrayAsVector();
    return {number(items[0]), number(items[1]), number(items[2]),
            number(items[3]), number(items[4]), number(items[5])};
}

// One operand of a content stream's operator; an array's items, for TJ,
// are kept beside the operands.
struct Operand
{
    enum class Kind { Number, Name, String, Array, Other } kind = Kind::Other;
    double number = 0;
    // Unset for numbers. An operand slot is reused, so a stale text may remain, and it is read
    // only when the kind matches.
    std::string text; // a name without its slash, or a string's bytes
};

// What each byte is to the content's syntax: white space, a delimiter, or
// part of a word.
enum CharClass : uint8_t { Regular, White, Delimiter };

// Built at compile time. Every byte not listed counts as Regular, "#", "+" and "." among them.
constexpr std::array<CharClass, 256> kCharClasses = [] {
    std::array<CharClass, 256> classes{};
    for (const char c : {' ', '\n', '\r', '\t', '\f', '\0'})
        classes[uint8_t(c)] = White;
    for (const char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
        classes[uint8_t(c)] = Delimiter;
    return classes;
}();

bool isWhite(uint8_t c)
{
    return kCharClasses[c] == White;
}

bool isDelimiter(uint8_t c)
{
    return kCharClasses[c] == Delimiter;
}

bool isRegular(uint8_t c)
{
    return kCharClasses[c] == Regular;
}

// Setting bit 0x20 folds upper case to lower, so 'B' gives 11. Anything else gives -1.
int hexDigit(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c |= 0x20;
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Cuts a content stream into its tokens, once and without building
// objects. Strings come out decoded; an inline image's data is stepped
// over whole.
class Lexer
{
public:
    enum class Token { Number, Name, String, Open, Close, DictOpen, DictClose, Keyword, End };

    explicit Lexer(std::string_view data)
        : m_data(data)
    {
    }

    // Stray ")", "{" and "}" are stepped over. A single ">" closes a dictionary just as ">>" does.
    Token next()
    {
        for (;;) {
            while (m_at < m_data.size() && isWhite(uint8_t(m_data[m_at])))
                ++m_at;
            if (m_at >= m_data.size())
                return Token::End;
            const char c = m_data[m_at];
            switch (c) {
            case '%':
                while (m_at < m_data.size() && m_data[m_at] != '\n' && m_data[m_at] != '\r')
                    ++m_at;
                continue;
            case '(':
                literal();
                return Token::String;
            // "<<" opens a dictionary; any other "<" starts a hex string.
            case '<':
                if (m_at + 1 < m_data.size() && m_data[m_at + 1] == '<') {
                    m_at += 2;
                    return Token::DictOpen;
                }
                hex();
                return Token::String;
            case '>':
                m_at += m_at + 1 < m_data.size() && m_data[m_at + 1] == '>' ? 2 : 1;
                return Token::DictClose;
            case '[':
                ++m_at;
                return Token::Open;
            case ']':
                ++m_at;
                return Token::Close;
            case '/':
                ++m_at;
                name();
                return Token::Name;
            case ')':
            case '{':
            case '}':
                ++m_at;
                continue;
            default:
                break;
            }
            // Every delimiter has its own case above, so the word here holds at least one byte. It
            // is a Number when numeric() can read all of it, and a Keyword otherwise.
            const size_t start = m_at;
            while (m_at < m_data.size() && isRegular(uint8_t(m_data[m_at])))
                ++m_at;
            m_word = m_data.substr(start, m_at - start);
            return numeric() ? Token::Number : Token::Keyword;
        }
    }

    // The last number read. It stays until the next word that reads as one.
    double number() const { return m_number; }
    // The last string's or name's bytes, overwritten by the next one.
    const std::string& text() const { return m_text; }
    // A view into the content's data, valid while that data lives.
    std::string_view word() const { return m_word; }

    // Steps over an inline image's data, from just after its ID, to just
    // after its EI. `bytes` is the data's length where the image's
    // dictionary tells it, or -1.
    void skipImage(long long bytes)
    {
        // The data starts one byte after "ID", past the single white-space byte that follows it. A
        // length that fits is trusted only when "EI" stands after it, possibly behind white space.
        const size_t start = std::min(m_at + 1, m_data.size());
        if (bytes >= 0 && size_t(bytes) <= m_data.size() - start) {
            size_t end = start + size_t(bytes);
            while (end < m_data.size() && isWhite(uint8_t(m_data[end])))
                ++end;
            if (endsImage(end)) {
                m_at = end + 2;
                return;
            }
        }
        // Otherwise the first "EI" between white space that content follows.
        for (size_t at = m_data.find("EI", start); at != std::string_view::npos;
             at = m_data.find("EI", at + 1)) {
            // The scan needs white space before "EI", white space, a delimiter or the end after
            // it, and text after that, so that "EI" bytes inside binary data are passed over.
            if (at > start && isWhite(uint8_t(m_data[at - 1])) && endsImage(at)
                && contentFollows(at + 2)) {
                m_at = at + 2;
                return;
            }
        }
        // No end found: the rest of the stream is taken as image data.
        m_at = m_data.size();
    }

private:
    bool endsImage(size_t at) const
    {
        return m_data.compare(at, 2, "EI") == 0
               && (at + 2 >= m_data.size() || isWhite(uint8_t(m_data[at + 2]))
                   || isDelimiter(uint8_t(m_data[at + 2])));
    }

    // What follows an image's real end reads as text, as its data seldom does.
    bool contentFollows(size_t at) const
    {
        // Up to 32 bytes must be printable ASCII or white space. Fewer than 32 left before the end
        // still counts as text.
        const size_t end = std::min(m_data.size(), at + 32);
        for (; at < end; ++at) {
            const auto c = uint8_t(m_data[at]);
            if (c > 0x7E || (c < 0x20 && !isWhite(c)))
                return false;
        }
        return true;
    }

    // Any run of leading signs toggles the sign, so "--3" gives 3. Exponents are not read, so
    // "1e5" is a Keyword. A word of signs or a point alone, such as "+", reads as 0.
    bool numeric()
    {
        const std::string_view w = m_word;
        size_t i = 0;
        bool negative = false;
        while (i < w.size() && (w[i] == '+' || w[i] == '-'))
            negative ^= w[i++] == '-';
        double value = 0;
        for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i)
            value = value * 10 + (w[i] - '0');
        if (i < w.size() && w[i] == '.') {
            double scale = 0.1;
            for (++i; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i, scale /= 10)
                value += (w[i] - '0') * scale;
        }
        if (i != w.size() || w.empty())
            return false;
        m_number = negative ? -value : value;
        return true;
    }

    // Parentheses nest, so "(a(b)c)" is one string. An unknown escape keeps its character, so "\("
    // gives "(", and a string that never closes runs to the end of the data.
    void literal()
    {
        m_text.clear();
        int depth = 1;
        for (++m_at; m_at < m_data.size();) {
            char c = m_data[m_at++];
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0)
                    return;
            } else if (c == '\\' && m_at < m_data.size()) {
                c = m_data[m_at++];
                switch (c) {
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                // A backslash before CR, LF or CR LF joins lines and adds nothing.
                case '\r':
                    if (m_at < m_data.size() && m_data[m_at] == '\n')
                        ++m_at;
                    continue;
                case '\n':
                    continue;
                default:
                    // One to three octal digits, with only the low byte kept: "\101" gives 65.
                    if (c >= '0' && c <= '7') {
                        int value = c - '0';
                        for (int i = 0; i < 2 && m_at < m_data.size() && m_data[m_at] >= '0'
                                        && m_data[m_at] <= '7';
                             ++i)
                            value = value * 8 + (m_data[m_at++] - '0');
                        c = char(value & 0xFF);
                    }
                    break;
                }
            }
            m_text += c;
        }
    }

    // Non-hex bytes are ignored. An odd last digit is padded with 0 as the high half, so "<414>"
    // gives 0x41 and then 0x40.
    void hex()
    {
        m_text.clear();
        int high = -1;
        for (++m_at; m_at < m_data.size() && m_data[m_at] != '>'; ++m_at) {
            const int digit = hexDigit(uint8_t(m_data[m_at]));
            if (digit < 0)
                continue;
            if (high < 0) {
                high = digit;
            } else {
                m_text += char(high * 16 + digit);
                high = -1;
            }
        }
        if (high >= 0)
            m_text += char(high * 16);
        ++m_at;
    }

    // "#" with two hex digits stands for that byte, so "A#20B" gives "A B". A "#" without them is
    // kept as it is.
    void name()
    {
        m_text.clear();
        while (m_at < m_data.size() && isRegular(uint8_t(m_data[m_at]))) {
            const char c = m_data[m_at++];
            const int high
                = c == '#' && m_at + 1 < m_data.size() ? hexDigit(uint8_t(m_data[m_at])) : -1;
            const int low = high >= 0 ? hexDigit(uint8_t(m_data[m_at + 1])) : -1;
            if (low >= 0) {
                m_text += char(high * 16 + low);
                m_at += 2;
            } else {
                m_text += c;
            }
        }
    }

    // Not owned, so the caller's bytes must outlive the lexer.
    std::string_view m_data;
    size_t m_at = 0;
    double m_number = 0;
    std::string m_text;
    std::string_view m_word;
};

// An operator as a number, its letters packed, to choose among them fast.
constexpr uint32_t op(std::string_view name)
{
    // Each letter is one byte, so "Tf" is ('T' << 8) | 'f'. Names of up to three letters never
    // collide.
    uint32_t code = 0;
    for (const char c : name)
        code = (code << 8) | uint8_t(c);
    return code;
}

uint32_t opOf(std::string_view word)
{
    // Words longer than three letters give 0, which matches no case in operate() and none in
    // colour().
    return word.size() <= 3 ? op(word) : 0;
}

// Copied on q and restored on Q. Each form starts from a copy of its caller's state.
struct GraphicsState
{
    Matrix ctm;
    // Not owned. It points into the TextReader's font storage, which lasts as long as the reader.
    const Font* font = nullptr;
    double size = 0;
    double charSpacing = 0;
    double wordSpacing = 0;
    // A fraction, so Tz 100 gives 1.
    double horizontalScale = 1;
    double leading = 0;
    // Clamped to [-1, 8]. Only 0 to 2 and 4 to 6 paint anything that show() checks.
    int renderMode = 0;
    // Whether the colour to fill or stroke with is black, as it is at the
    // start of a page; and whether it was inherited by a transparency group
    // that names its colour space, where Ghostscript starts from black
    // instead (other readers keep the colour the group was drawn with).
    bool fillBlack = true;
    bool strokeBlack = true;
    bool fillInherited = false;
    bool strokeInherited = false;
};

// True when the operands say black in the device space they are given in:
// gray 0, RGB 0 0 0 or CMYK 0 0 0 1.
bool blackColour(const Operand* operands, size_t count)
{
    // Any operand that is not a number, such as a pattern's name after scn, rules out black.
    for (size_t i = 0; i < count; ++i) {
        if (operands[i].kind != Operand::Kind::Number)
            return false;
    }
    // For example, "0 0 0 1 k" is black and "0 0 0 0 k" is not. Two operands, or none, are never
    // black.
    if (count == 4)
        return operands[0].number == 0 && operands[1].number == 0 && operands[2].number == 0
               && operands[3].number == 1;
    return (count == 1 || count == 3)
           && std::all_of(operands, operands + count,
                          [](const Operand& operand) { return operand.number == 0; });
}

// Characters that put an accent on a letter: a combining mark, or a
// spacing accent as TeX draws one over its letter. Drawn apart, they belong
// to the letters around them wherever they are placed.
bool isAccent(QChar c)
{
    // U+0301 (a combining mark) and U+00B4 (a spacing accent) both count. A modifier letter counts
    // only within U+02B0 to U+02FF.
    const QChar::Category category = c.category();
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing
           || category == QChar::Symbol_Modifier
           || (category == QChar::Letter_Modifier && c.unicode() >= 0x02B0 && c.unicode() < 0x0300);
}

// A word's share of its page's digest: a hash of what a search finds in
// it, spread over all 64 bits, so that the shares of a page's words add up
// to the same digest in whatever order they are drawn.
//
// A search finds a word's letters and digits, without their accents.
// Punctuation and symbols, which fonts without a Unicode map leave to
// guesswork, do not count; nor do accents, which one font draws apart and
// another with their letter, and which readers join to it or not by where
// they stand. A word with nothing left has no share.
uint64_t wordShare(const QString& word)
{
    // Each UTF-16 unit is XORed into the hash, which is then multiplied by a fixed prime. `empty`
    // records whether any character was added at all.
    uint64_t hash = 0xCBF29CE484222325ULL;
    bool empty = true;
    const auto add = [&](QChar c) {
        hash = (hash ^ c.unicode()) * 0x100000001B3ULL;
        empty = false;
    };
    // Only text beyond ASCII has forms to fold, and folding is costly.
    if (std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        // Letters keep their case, so "Word" and "word" have different shares.
        for (const QChar c : word) {
            const char16_t u = c.unicode();
            if ((u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z'))
                add(c);
        }
    } else {
        // NFKD splits ligatures and accented letters: "é" becomes "e" plus U+0301, and the mark is
        // then dropped, so it hashes as "e". Spacing combining marks pass, since isAccent leaves
        // them out.
        for (const QChar c : word.normalized(QString::NormalizationForm_KD)) {
            if ((c.isLetterOrNumber() || c.isMark() || c.isSurrogate()) && !isAccent(c))
                add(c);
        }
    }
    // A word with nothing left adds 0 to the page's sum, the same as having no word there at all.
    if (empty)
        return 0;
    // A fixed mix of shifts and multiplies spreads every bit of the hash over all 64. Shares are
    // summed with wrap-around, and since addition commutes, the order of words does not matter.
    uint64_t z = hash + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Sixteen lower-case hex digits, padded with zeros, so a sum of 0 shows as sixteen zeros.
QString digestText(uint64_t sum)
{
    return QStringLiteral("%1").arg(sum, 16, 16, QLatin1Char('0'));
}

// Reads one document's pages; fonts and forms are read once for all of them.
class TextReader
{
public:
    // Whether a page read so far paints, inside a transparency group that
    // names its colour space, with a colour other than black that the group
    // inherited: Ghostscript paints it black.
    bool colourLost() const { return m_colourLost; }

    // The sum of the shares of the page's words.
    uint64_t pageWords(QPDFObjectHandle page)
    {
        // Only the word state is reset for each page. The caches, the operator count and
        // m_colourLost carry over from page to page.
        m_sum = 0;
        m_word.truncate(0);
        m_hasLast = false;
        m_lastWasMark = false;
        try {
            QPDFPageObjectHelper helper(page);
            // Looked up through qpdf's page helper, so Resources inherited from the page tree
            // count.
            QPDFObjectHandle resources = helper.getAttribute("/Resources", false);
            QPDFObjectHandle contents = page.getKey("/Contents");
            // A fresh state for each page: identity CTM, no font, black fill and stroke.
            Content content(*this, resources, GraphicsState(), 0);
            if (contents.isStream()) {
                content.run(viewOf(*streamBuffer(contents)));
            } else if (contents.isArray()) {
                // The streams are joined with a newline between them. An operator may then take
                // operands from the stream before, while no token can run across a boundary.
                std::string data;
                for (QPDFObjectHandle stream : contents.getArrayAsVector()) {
                    if (stream.isStream()) {
                        data += viewOf(*streamBuffer(stream));
                        data += '\n';
                    }
                }
                content.run(data);
            }
        } catch (const std::exception&) {
            // What was read until then stands.
        }
        // The page's last word has no glyph after it to end it, so it is ended here.
        endWord();
        return m_sum;
    }

private:
    // Interprets one content stream. A form gets a new Content one level deeper, with its own
    // operands, text matrices and font names. The word being built lives on the reader, so a word
    // can run on into a form and back out.
    class Content
    {
    public:
        Content(TextReader& reader, QPDFObjectHandle resources, GraphicsState state, int depth)
            : m_reader(reader)
            , m_resources(std::move(resources))
            , m_depth(depth)
        {
            m_states.push_back(state);
        }

        // Only top-level arrays become operands, kept in m_array for TJ. A dictionary, such as a
        // marked-content property list, becomes one Other operand, and whatever it holds is
        // ignored.
        void run(std::string_view data)
        {
            Lexer lexer(data);
            int arrays = 0;
            int dictionaries = 0;
            for (Lexer::Token token = lexer.next(); token != Lexer::Token::End;
                 token = lexer.next()) {
                switch (token) {
                case Lexer::Token::Open:
                    // The items are reset when an outer array opens, so a later array before the
                    // same operator replaces the earlier one's items.
                    if (dictionaries == 0 && arrays++ == 0)
                        m_items = 0;
                    break;
                case Lexer::Token::Close:
                    if (arrays > 0 && --arrays == 0 && dictionaries == 0)
                        add(Operand::Kind::Array, lexer);
                    break;
                case Lexer::Token::DictOpen:
                    ++dictionaries;
                    break;
                case Lexer::Token::DictClose:
                    if (dictionaries > 0 && --dictionaries == 0 && arrays == 0)
                        add(Operand::Kind::Other, lexer);
                    break;
                case Lexer::Token::Number:
                    add(Operand::Kind::Number, lexer, arrays, dictionaries);
                    break;
                case Lexer::Token::Name:
                    add(Operand::Kind::Name, lexer, arrays, dictionaries);
                    break;
                case Lexer::Token::String:
                    add(Operand::Kind::String, lexer, arrays, dictionaries);
                    break;
                case Lexer::Token::Keyword: {
                    const std::string_view word = lexer.word();
                    // These are the only keywords that are operands and not operators.
                    if (word == "true" || word == "false" || word == "null") {
                        add(Operand::Kind::Other, lexer, arrays, dictionaries);
                        break;
                    }
                    // An operator inside an array or a dictionary that was
                    // never closed ends it.
                    arrays = dictionaries = 0;
                    if (++m_reader.m_operators > kMaxOperators)
                        return;
                    if (word == "BI")
                        inlineImage(lexer);
                    else
                        operate(opOf(word));
                    // Operands are dropped after every operator, known or not, so none leak to the
                    // next.
                    m_count = 0;
                    break;
                }
                case Lexer::Token::End:
                    break;
                }
            }
        }

    private:
        GraphicsState& state() { return m_states.back(); }

        // Arrays inside arrays, and everything inside a dictionary, are dropped. Slots are reused
        // rather than freed, so the buffers only grow as far as their caps.
        void add(Operand::Kind kind, const Lexer& lexer, int arrays = 0, int dictionaries = 0)
        {
            if (dictionaries > 0 || arrays > 1)
                return;
            std::vector<Operand>& list = arrays == 1 ? m_array : m_operands;
            size_t& count = arrays == 1 ? m_items : m_count;
            if (count >= (arrays == 1 ? kMaxArrayItems : kMaxOperands))
                return;
            if (count == list.size())
                list.emplace_back();
            Operand& operand = list[count++];
            operand.kind = kind;
            if (kind == Operand::Kind::Number)
                operand.number = lexer.number();
            else if (kind == Operand::Kind::Name || kind == Operand::Kind::String)
                operand.text = lexer.text();
        }

        // Null when the operand is missing or of another kind, so callers need no separate count
        // check.
        const Operand* operand(size_t index, Operand::Kind kind) const
        {
            return index < m_count && m_operands[index].kind == kind ? &m_operands[index]
                                                                     : nullptr;
        }

        double number(size_t index, double otherwise = 0) const
        {
            const Operand* found = operand(index, Operand::Kind::Number);
            return found ? found->number : otherwise;
        }

        // Fewer than six operands give the identity. A non-number among six gives 0 for that
        // entry.
        Matrix matrix() const
        {
            return m_count < 6 ? Matrix()
                               : Matrix{number(0), number(1), number(2),
                                        number(3), number(4), number(5)};
        }

        void operate(uint32_t code)
        {
            GraphicsState& gs = state();
            const size_t n = m_count;
            switch (code) {
            case op("q"):
                // Past 1024 saved states, a q saves nothing.
                if (m_states.size() < 1024)
                    m_states.push_back(gs);
                break;
            case op("Q"):
                // The base state is never popped, so an extra Q changes nothing.
                if (m_states.size() > 1)
                    m_states.pop_back();
                break;
            case op("cm"):
                // The new matrix goes before the CTM, so it applies in the current user space.
                gs.ctm = matrix().times(gs.ctm);
                break;
            case op("BT"):
                // ET needs no case: the next BT resets both matrices.
                m_tm = m_tlm = Matrix();
                break;
            case op("Tf"):
                if (n >= 2) {
                    const Operand* name = operand(0, Operand::Kind::Name);
                    // A font that cannot be found gives null, and show() then reads none of the
                    // strings drawn with it.
                    gs.font = name ? font(name->text) : nullptr;
                    gs.size = number(1);
                }
                break;
            case op("Tc"):
                gs.charSpacing = number(0);
                break;
            case op("Tw"):
                gs.wordSpacing = number(0);
                break;
            case op("Tz"):
                gs.horizontalScale = number(0, 100) / 100;
                break;
            case op("TL"):
                gs.leading = number(0);
                break;
            case op("TD"):
                // The leading is the negated y offset, so "0 -12 TD" sets it to 12.
                gs.leading = -number(1);
                moveLine(number(0), number(1));
                break;
            case op("Td"):
                moveLine(number(0), number(1));
                break;
            case op("Tm"):
                if (n >= 6)
                    m_tm = m_tlm = matrix();
                break;
            case op("T*"):
                moveLine(0, -gs.leading);
                break;
            case op("Tj"):
                if (const Operand* string = operand(0, Operand::Kind::String))
                    show(string->text);
                break;
            case op("'"):
                moveLine(0, -gs.leading);
                if (const Operand* string = operand(0, Operand::Kind::String))
                    show(string->text);
                break;
            case op("\""):
                // The string is the third operand; without it the spacings are not set either.
                if (const Operand* string = operand(2, Operand::Kind::String)) {
                    gs.wordSpacing = number(0);
                    gs.charSpacing = number(1);
                    moveLine(0, -gs.leading);
                    show(string->text);
                }
                break;
            case op("TJ"):
                // The numbers are thousandths of the font size, and positive ones move the pen
                // back. With -250 at size 10 and scale 1, the pen moves 2.5 forward.
                if (operand(0, Operand::Kind::Array)) {
                    for (size_t i = 0; i < m_items; ++i) {
                        const Operand& item = m_array[i];
                        if (item.kind == Operand::Kind::Number)
                            advance(-item.number / 1000 * state().size * state().horizontalScale);
                        else if (item.kind == Operand::Kind::String)
                            show(item.text);
                    }
                }
                break;
            case op("Do"):
                if (const Operand* name = operand(0, Operand::Kind::Name))
                    draw(name->text);
                break;
            case op("Tr"):
                // Clamped so that any value the file writes fits an int.
                gs.renderMode = int(whole(number(0), -1, 8));
                break;
            default:
                colour(code);
                break;
            }
        }

        // What is painted with the colour a group inherited looks otherwise
        // in Ghostscript.
        void colour(uint32_t code)
        {
            // Choosing a colour space, with cs or CS, counts as not black until a colour is set in
            // it. "0 g" is black and "0.5 g" is not.
            GraphicsState& gs = state();
            switch (code) {
            case op("g"):
            case op("rg"):
            case op("k"):
            case op("sc"):
            case op("scn"):
                gs.fillInherited = false;
                gs.fillBlack = blackColour(m_operands.data(), m_count);
                return;
            case op("cs"):
                gs.fillInherited = false;
                gs.fillBlack = false;
                return;
            case op("G"):
            case op("RG"):
            case op("K"):
            case op("SC"):
            case op("SCN"):
                gs.strokeInherited = false;
                gs.strokeBlack = blackColour(m_operands.data(), m_count);
                return;
            case op("CS"):
                gs.strokeInherited = false;
                gs.strokeBlack = false;
                return;
            case op("f"):
            case op("F"):
            case op("f*"):
                // Painting with a colour that is still inherited is what Ghostscript shows
                // otherwise. The flag, once set, stays set for the whole document.
                if (gs.fillInherited)
                    m_reader.m_colourLost = true;
                return;
            case op("S"):
            case op("s"):
                if (gs.strokeInherited)
                    m_reader.m_colourLost = true;
                return;
            case op("B"):
            case op("B*"):
            case op("b"):
            case op("b*"):
                if (gs.fillInherited || gs.strokeInherited)
                    m_reader.m_colourLost = true;
                return;
            default:
                return;
            }
        }

        // An inline image, from BI to EI: a stencil mask paints with the
        // fill colour.
        void inlineImage(Lexer& lexer)
        {
            // Keys may be abbreviated or written in full. Only the values that bear on the data's
            // length, and on whether the image is a mask, are kept.
            long long width = -1;
            long long height = -1;
            long long bits = 8;
            long long components = -1;
            long long length = -1;
            bool mask = false;
            bool filtered = false;
            std::string key;
            int nested = 0;
            for (Lexer::Token token = lexer.next(); token != Lexer::Token::End;
                 token = lexer.next()) {
                if (token == Lexer::Token::Keyword && lexer.word() == "ID" && nested == 0)
                    break;
                if (token == Lexer::Token::Open || token == Lexer::Token::DictOpen) {
                    // A Filter given as an array, or as a dictionary, counts as filtered, since
                    // its decoded length is unknown.
                    if (nested++ == 0 && (key == "F" || key == "Filter"))
                        filtered = true; // an array of filters; an empty one is rare
                    // A colour space given as an array can only be Indexed inline, which has one
                    // component per sample.
                    if (nested == 1 && (key == "CS" || key == "ColorSpace"))
                        components = 1; // indexed, the one array a space inline can be
                    continue;
                }
                if (token == Lexer::Token::Close || token == Lexer::Token::DictClose) {
                    // A closed array or dictionary was the current key's value, so the key is
                    // done.
                    if (nested > 0 && --nested == 0)
                        key.clear();
                    continue;
                }
                if (nested > 0)
                    continue;
                // A name becomes the key when none is pending; anything else read where a key
                // should be is skipped.
                if (key.empty()) {
                    if (token == Lexer::Token::Name)
                        key = lexer.text();
                    continue;
                }
                // Non-numbers give -1. Numbers are clamped to at most 2^40, which the size check
                // below relies on.
                const long long value
                    = token == Lexer::Token::Number ? whole(lexer.number(), -1, 1LL << 40) : -1;
                const std::string& name = lexer.text();
                if (key == "W" || key == "Width")
                    width = value;
                else if (key == "H" || key == "Height")
                    height = value;
                else if (key == "BPC" || key == "BitsPerComponent")
                    bits = value;
                else if (key == "L" || key == "Length")
                    length = value;
                else if (key == "IM" || key == "ImageMask")
                    mask = token == Lexer::Token::Keyword && lexer.word() == "true";
                else if (key == "F" || key == "Filter")
                    filtered = true;
                else if ((key == "CS" || key == "ColorSpace") && token == Lexer::Token::Name)
                    components = name == "G" || name == "DeviceGray" || name == "I"
                                         || name == "Indexed"
                                     ? 1
                                 : name == "RGB" || name == "DeviceRGB"   ? 3
                                 : name == "CMYK" || name == "DeviceCMYK" ? 4
                                                                          : -1;
                key.clear();
            }
            // A stencil mask is one bit per sample. It paints in the fill colour, which may be an
            // inherited one.
            if (mask) {
                bits = 1;
                components = 1;
                if (state().fillInherited)
                    m_reader.m_colourLost = true;
            }
            // A length is worked out only for unfiltered data whose size follows from the
            // dictionary. W 10, H 2, BPC 8 and /RGB give rows of (10 × 3 × 8 + 7) / 8 = 30 bytes,
            // 60 in all.
            if (length < 0 && !filtered && width > 0 && height > 0 && bits > 0 && bits <= 16
                && components > 0) {
                // Each at most 2^40, so a row's bytes cannot overflow.
                const long long row = (width * components * bits + 7) / 8;
                // The row times the height must stay within 2^40; otherwise the length stays
                // unknown and skipImage searches for EI.
                if (row <= (1LL << 40) / height)
                    length = row * height;
            }
            lexer.skipImage(length);
        }

        void moveLine(double x, double y)
        {
            // The offset is in the line matrix's own space, so "0 -12 Td" moves down 12 text
            // units. Both matrices then start from the new line.
            m_tlm = Matrix{1, 0, 0, 1, x, y}.times(m_tlm);
            m_tm = m_tlm;
        }

        // Moves the pen `x` along the text's line.
        void advance(double x)
        {
            // The pen moves along the text matrix's x axis only, which keeps it on its line,
            // however the text is turned.
            m_tm.e += x * m_tm.a;
            m_tm.f += x * m_tm.b;
        }

        void show(const std::string& bytes)
        {
            const GraphicsState& gs = state();
            if (!gs.font)
                return;
            // Modes 0 to 2 and 4 to 6 fill or stroke the glyphs.
            const int mode = gs.renderMode;
            // Modes 3 and 7 paint nothing, and the clamped values -1 and 8 count as neither
            // filling nor stroking.
            if (((mode == 0 || mode == 2 || mode == 4 || mode == 6) && gs.fillInherited)
                || ((mode == 1 || mode == 2 || mode == 5 || mode == 6) && gs.strokeInherited))
                m_reader.m_colourLost = true;
            const Font& font = *gs.font;
            // Where each glyph stands on the page; only the pen moves
            // within a string.
            Matrix place = m_tm.times(gs.ctm);
            // The font size measured on the page, along the text's vertical axis. Tf 10 with
            // identity matrices gives 10. A Type 3 font's unit scales it as well.
            const double em = gs.size * std::hypot(place.c, place.d) * font.unit * 1000;
            for (size_t at = 0; at < bytes.size();) {
                // Codes are read big-endian, the same way codeOf reads them.
                const size_t length = font.codeLength(bytes, at);
                uint32_t code = 0;
                for (size_t i = 0; i < length; ++i)
                    code = (code << 8) | uint8_t(bytes[at + i]);
                at += length;
                // The glyph is placed before the pen moves; glyphEnd then records where it ended.
                m_reader.glyph(font.text(code), place, em, font.widthsKnown);
                // The glyph width times the size, plus Tc, plus Tw for a one-byte code 32 only,
                // all times Tz. A width of 0.5 at size 10 moves 5, or 2.5 under Tz 50.
                double move = font.width(code) * gs.size + gs.charSpacing;
                if (length == 1 && code == 32)
                    move += gs.wordSpacing;
                move *= gs.horizontalScale;
                advance(move);
                // Moving `place` the same way as advance() moves the text matrix keeps it equal to
                // m_tm times the CTM, without a new product.
                place.e += move * place.a;
                place.f += move * place.b;
                m_reader.glyphEnd(place);
            }
        }

        // The font the resources name `name`; each name is looked up once.
        const Font* font(const std::string& name)
        {
            // Null results are cached too, so a missing font is looked up once per stream.
            const auto known = m_fonts.find(name);
            if (known != m_fonts.end())
                return known->second;
            const Font* found = m_reader.font(Entry(Entry(m_resources, "/Font"), "/" + name));
            m_fonts.emplace(name, found);
            return found;
        }

        void draw(const std::string& name)
        {
            // A name that is not a stream in this stream's resources draws nothing.
            QPDFObjectHandle form = Entry(Entry(m_resources, "/XObject"), "/" + name);
            if (!form.isStream())
                return;
            QPDFObjectHandle dictionary = form.getDict();
            QPDFObjectHandle subtype = dictionary.getKey("/Subtype");
            if (subtype.isName() && subtype.getName() == "/Image") {
                // A stencil mask paints with the fill colour.
                QPDFObjectHandle mask = dictionary.getKey("/ImageMask");
                if (state().fillInherited && mask.isBool() && mask.getBoolValue())
                    m_reader.m_colourLost = true;
                return;
            }
            // Forms nested deeper than kMaxFormDepth are not read, nor is anything that is neither
            // an image nor a form.
            if (!subtype.isName() || subtype.getName() != "/Form" || m_depth >= kMaxFormDepth)
                return;
            // The form starts from a copy of the caller's state, so whatever it changes goes away
            // after it.
            GraphicsState inner = state();
            QPDFObjectHandle group = dictionary.getKey("/Group");
            QPDFObjectHandle kind = Entry(group, "/S");
            if (kind.isName() && kind.getName() == "/Transparency"
                && !Entry(group, "/CS").isNull()) {
                // Once inherited, a colour stays inherited through nested groups. A non-black
                // colour set before the group becomes inherited.
                inner.fillInherited = inner.fillInherited || !inner.fillBlack;
                inner.strokeInherited = inner.strokeInherited || !inner.strokeBlack;
            }
            // The form's matrix goes before the caller's CTM, as with cm.
            inner.ctm = matrixOf(dictionary.getKey("/Matrix")).times(inner.ctm);
            QPDFObjectHandle resources = dictionary.getKey("/Resources");
            try {
                const std::shared_ptr<Buffer> data = m_reader.formData(form);
                // A form without Resources of its own uses its caller's.
                Content(m_reader, resources.isDictionary() ? resources : m_resources, inner,
                        m_depth + 1)
                    .run(viewOf(*data));
            } catch (const std::exception&) {
                // A broken form shows nothing.
            }
        }

        TextReader& m_reader;
        QPDFObjectHandle m_resources;
        int m_depth;
        std::vector<GraphicsState> m_states;
        std::vector<Operand> m_operands;
        size_t m_count = 0;
        std::vector<Operand> m_array;
        size_t m_items = 0;
        std::map<std::string, const Font*> m_fonts;
        Matrix m_tm;
        Matrix m_tlm;
    };

    // Anything that is not a dictionary gives null. A direct dictionary has no object number to
    // key it, so each lookup reads it anew and keeps it in m_direct, whose pointers never move. An
    // indirect one is read once for the whole document.
    const Font* font(QPDFObjectHandle dictionary)
    {
        if (!dictionary.isDictionary())
            return nullptr;
        if (!dictionary.isIndirect()) {
            m_direct.push_back(std::make_unique<Font>(readFont(dictionary)));
            return m_direct.back().get();
        }
        auto& slot = m_fonts[dictionary.getObjGen()];
        if (!slot)
            slot = std::make_unique<Font>(readFont(dictionary));
        return slot.get();
    }

    // A form's content, decoded once however often it is drawn, as long as
    // the forms kept stay within a bound.
    std::shared_ptr<Buffer> formData(QPDFObjectHandle form)
    {
        // Keyed by object number. Only indirect forms are stored, so a direct one is decoded each
        // time it is drawn.
        const auto known = m_forms.find(form.getObjGen());
        if (known != m_forms.end())
            return known->second;
        std::shared_ptr<Buffer> data = streamBuffer(form);
        // Past the bound, a form is still returned but not kept.
        if (form.isIndirect() && m_formBytes + data->getSize() <= kMaxCachedForms) {
            m_formBytes += data->getSize();
            m_forms.emplace(form.getObjGen(), data);
        }
        return data;
    }

    // A glyph at `place` (its text space in the page's), `em` high there.
    void glyph(const QString& text, const Matrix& place, double em, bool widthsKnown)
    {
        // An accent drawn apart from its letter (as TeX draws them) belongs
        // to it wherever each is placed, short of another line.
        bool mark = !text.isEmpty();
        // True only for non-empty text made wholly of accents.
        for (const QChar c : text)
            mark = mark && isAccent(c);
        // An accent, or the glyph just after one, ignores gaps and steps back along the line; only
        // a change of line still splits.
        const bool attached = mark || m_lastWasMark;
        m_lastWasMark = mark;
        // The page's first glyph, or one with no size, has nothing to measure against.
        if (m_hasLast && em > 0) {
            // The offset from the last glyph's end is split into its part along this glyph's
            // baseline and its part across it. With place.a 10, place.b 0 and the glyph starting 3
            // units to the right: along = 3 × 10 / 10 = 3, which at an em of 10 is more than 1.8,
            // so a new word starts.
            const double length = std::hypot(place.a, place.b);
            const double dx = place.e - m_lastEnd.e;
            const double dy = place.f - m_lastEnd.f;
            double along = 0;
            double across = 0;
            if (length > 0) {
                along = (dx * place.a + dy * place.b) / length;
                // A degenerate baseline gives zero for both, so no split happens here.
                across = std::abs(dx * place.b - dy * place.a) / length;
            }
            // Without widths the pen's end is not known: only a new line or
            // a step back shows.
            const bool gap = m_lastWidthsKnown && widthsKnown && along > kWordGap * em;
            if ((!attached && (gap || along < -kStepBack * em)) || across > kLineStep * em)
                endWord();
        }
        // Text made wholly of white space ends the word and is not added. Empty text neither ends
        // the word nor adds anything.
        bool space = true;
        for (const QChar c : text)
            space = space && c.isSpace();
        if (space && !text.isEmpty())
            endWord();
        else
            m_word += text;
        // Kept so that the next glyph knows whether this one's end can be trusted.
        m_lastWidthsKnown = widthsKnown;
    }

    void glyphEnd(const Matrix& place)
    {
        // Where the pen stood after the last glyph, in page space.
        m_lastEnd = place;
        m_hasLast = true;
    }

    void endWord()
    {
        // An empty word adds 0, so ending a word twice changes nothing.
        m_sum += wordShare(m_word);
        m_word.truncate(0);
    }

    // Owns the Font objects that GraphicsState and Content point to, keyed by object number.
    std::map<QPDFObjGen, std::unique_ptr<Font>> m_fonts;
    std::vector<std::unique_ptr<Font>> m_direct;
    // Decoded forms kept for reuse, with m_formBytes counting their bytes against kMaxCachedForms.
    std::map<QPDFObjGen, std::shared_ptr<Buffer>> m_forms;
    size_t m_formBytes = 0;
    // The page's digest, built up word by word.
    uint64_t m_sum = 0;
    QString m_word;
    Matrix m_lastEnd;
    bool m_hasLast = false;
    bool m_lastWidthsKnown = true;
    // Whether the last glyph was an accent; a page starts with false.
    bool m_lastWasMark = false;
    // Set by Content and never cleared, so it stays true for every later page.
    bool m_colourLost = false;
    // Counts operators over the whole document against kMaxOperators.
    long m_operators = 0;
};

} // namespace

// The same shares as a page's words, so a list gives the digest of a page that reads as those
// words in any order. {"ab", "c"} matches a page reading "c ab".
QString WordsDigest(const QStringList& words)
{
    uint64_t sum = 0;
    for (const QString& word : words)
        sum += wordShare(word);
    return digestText(sum);
}

// One reader for all pages, so fonts, forms and the operator budget are shared.
PageContent ReadPageContent(QPDF& pdf)
{
    PageContent content;
    TextReader reader;
    for (const PdfPage& page : PdfPages(pdf)) {
        content.textDigests.append(digestText(reader.pageWords(page.object)));
        // colourLost never turns back, so only the first page after which it is true is recorded,
        // while the field is still below zero.
        if (reader.colourLost() && content.blackInGhostscript < 0)
            content.blackInGhostscript = int(content.textDigests.size()) - 1;
    }
    return content;
}
