// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/TextLayer.h"

#include "reduce/PdfWalk.h"

#include <QCryptographicHash>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bounds against hostile files: no real document comes near them.
constexpr int kMaxFormDepth = 12;
// Counted per TextReader across every page and form it reads and never reset, so once one content
// stream passes the bound, the stream being read and each one read after it stops at its first
// operator.
constexpr long kMaxOperators = 20000000; // a document's, all pages together
// Caps one CMap's entries (Unicode mappings, CID ranges and codespace ranges counted together) and
// a composite font's width table; once a CMap passes it, readCMap starts no further section.
constexpr size_t kMaxMapEntries = size_t(1) << 20;
// A range covers at most this many codes past its first: <0000> <FFFF> in a bfrange keeps all
// 65536 codes, and a wider one is cut to that many.
constexpr uint32_t kMaxRangeSpan = 0xFFFF;

// Where two glyphs lie apart, in ems of the font's size, a reader sees a
// new word: a gap wider than a narrow space, a step back, or another line.
constexpr double kWordGap = 0.15;
// A glyph that starts more than half an em behind the previous glyph's end, along the baseline,
// starts a new word: at a 10-unit em, 5 units back.
constexpr double kStepBack = 0.5;
// A glyph more than half an em off the previous glyph's baseline starts a new word, even when one
// of the two is an accent.
constexpr double kLineStep = 0.5;

// The names of the glyphs of Windows' Latin encoding by code from 32; an
// empty name has no glyph. It also gives the glyph names a font's
// /Differences use their characters.
const char* const kLatinNames[] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand",
    "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period",
    "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
    "colon", "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E",
    "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",
    "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "grave",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s",
    "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "",
    // 128
    "Euro", "", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl",
    "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", "", "Zcaron", "", "",
    "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash",
    "tilde", "trademark", "scaron", "guilsinglright", "oe", "", "zcaron", "Ydieresis",
    // 160
    "nbspace", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "sfthyphen",
    "registered", "macron", "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu",
    "paragraph", "periodcentered", "cedilla", "onesuperior", "ordmasculine", "guillemotright",
    "onequarter", "onehalf", "threequarters", "questiondown", "Agrave", "Aacute", "Acircumflex",
    "Atilde", "Adieresis", "Aring", "AE", "Ccedilla", "Egrave", "Eacute", "Ecircumflex",
    "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis", "Eth", "Ntilde", "Ograve",
    "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply", "Oslash", "Ugrave", "Uacute",
    "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls", "agrave", "aacute",
    "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla", "egrave", "eacute",
    "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis", "eth", "ntilde",
    "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash", "ugrave",
    "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis"};
// kLatinNames[i] names code kLatinFirst + i, so codes below 32 have no name and stay empty in a
// font's encoding unless /Differences sets them.
constexpr int kLatinFirst = 32;

// Windows' Latin encoding where it is not Latin-1.
const char16_t kWindowsHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Where Adobe's standard encoding names other glyphs than Windows' Latin one,
// by code; the ones it leaves out are the Latin ones.
const std::map<uint32_t, const char*>& standardNames()
{
    // Built once on the first call. readFont writes these over the Latin table when a font names
    // no base encoding, so together they give the standard encoding.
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

QString glyphText(const std::string& name);

// The character a code stands for in Windows' Latin encoding: 0x80 to 0x9F go through
// kWindowsHigh, where a zero entry gives an empty string; any other code below 256 is its own
// Unicode value (0x41 gives "A"); 256 and above give an empty string.
QString latinCharacter(uint32_t code)
{
    if (code >= 0x80 && code < 0xA0)
        return kWindowsHigh[code - 0x80] ? QString(QChar(kWindowsHigh[code - 0x80])) : QString();
    return code < 256 ? QString(QChar(char16_t(code))) : QString();
}

// The characters a glyph name stands for, as readers read names: the
// Latin names, ligatures, and "uniXXXX" or "uXXXX[XX]". A name they do not
// know stands for itself, which compares as long as the name is kept.
QString glyphText(const std::string& name)
{
    // Built once: every non-empty Latin name with its character, the ligatures spelled as their
    // letters, and five names the Latin table lacks. emplace keeps the first entry a name gets.
    static const std::map<std::string, QString> names = [] {
        std::map<std::string, QString> table;
        const int count = int(sizeof(kLatinNames) / sizeof(kLatinNames[0]));
        for (int i = 0; i < count; ++i) {
            // An empty name marks a code with no glyph; it is left out, so the empty name is never
            // found.
            if (*kLatinNames[i])
                table.emplace(kLatinNames[i], latinCharacter(uint32_t(kLatinFirst + i)));
        }
        // A ligature reads as its separate letters, so a word drawn with an fi glyph reads the
        // same as one drawn with f and i.
        for (const auto& [ligature, text] :
             {std::pair{"fi", "fi"}, {"fl", "fl"}, {"ff", "ff"}, {"ffi", "ffi"}, {"ffl", "ffl"}})
            table.emplace(ligature, QString::fromLatin1(text));
        table.emplace("dotlessi", QString(QChar(0x0131)));
        table.emplace("Lslash", QString(QChar(0x0141)));
        table.emplace("lslash", QString(QChar(0x0142)));
        table.emplace("minus", QString(QChar(0x2212)));
        table.emplace("fraction", QString(QChar(0x2044)));
        return table;
    }();
    const auto known = names.find(name);
    if (known != names.end())
        return known->second;
    // Parses the name from `from` to its end as hexadecimal; with `exact` the name must be exactly
    // from + length characters long. Any non-hex character, or a value above 0x10FFFF, gives an
    // empty string, which makes the caller try the next form.
    const auto hex = [&name](size_t from, size_t length, bool exact) {
        if (name.size() < from + length || (exact && name.size() != from + length))
            return QString();
        bool ok = false;
        const uint code = QString::fromLatin1(name.substr(from).c_str()).toUInt(&ok, 16);
        return ok && code <= 0x10FFFF ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1)
                                      : QString();
    };
    // "uni" must be followed by exactly four hex digits: "uni0041" gives "A", while "uni00410042"
    // falls through to the bracketed form.
    QString text = name.rfind("uni", 0) == 0 ? hex(3, 4, true) : QString();
    // "u" with four to six hex digits makes a name of 5 to 7 characters, which also covers
    // characters beyond the basic plane; "union" fails because "nion" is not hexadecimal.
    if (text.isEmpty() && name.rfind('u', 0) == 0 && name.size() >= 5 && name.size() <= 7)
        text = hex(1, name.size() - 1, true);
    // An unknown name reads as itself in brackets: "g123" gives "[g123]". endWord drops the
    // brackets and keeps "g123", so the same unknown glyph reads the same way in every file that
    // keeps the name.
    return text.isEmpty() ? QLatin1Char('[') + QString::fromStdString(name) + QLatin1Char(']')
                          : text;
}

// Big-endian: the bytes 01 02 give 0x0102. Past four bytes, the first ones shift out of the 32
// bits.
uint32_t codeOf(const std::string& bytes)
{
    uint32_t code = 0;
    for (const char byte : bytes)
        code = (code << 8) | uint8_t(byte);
    return code;
}

// Pairs of bytes, big-endian, become UTF-16 units, and surrogate pairs pass through as they are;
// an odd last byte is dropped.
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
    // A codespace range: codes `bytes` long whose value lies from low to high.
    struct Space
    {
        size_t bytes;
        uint32_t low;
        uint32_t high;
    };
    // Codes low to high map to the CIDs cid, cid + 1 and so on: <0020> <007E> 1 gives 0x21 the CID
    // 2.
    struct CidRange
    {
        uint32_t low;
        uint32_t high;
        uint32_t cid;
    };
    // Kept in the order the CMap lists them; Font::codeLength and Font::cidOf take the first one
    // that matches.
    std::vector<Space> spaces;
    // Code to its text; a later bfchar or bfrange entry for a code replaces an earlier one.
    std::map<uint32_t, QString> unicode;
    std::vector<CidRange> cids;
};

// Hex carries the decoded bytes of a <...> string; Word carries an operator, name or number as
// written, or a single delimiter character; End, the default, marks the end of the data.
struct Token
{
    enum class Kind { Hex, Open, Close, Word, End } kind = Kind::End;
    std::string text;
};

// Splits a CMap's PostScript text into tokens, only as far as readCMap needs: hex strings, array
// brackets and words.
class CMapReader
{
public:
    explicit CMapReader(std::string data)
        : m_data(std::move(data))
    {
    }

    // Skips whitespace and % comments up to the end of their line, then reads one token; the
    // data's end gives an End token.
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
        // A single '<' opens a hex string. Characters that are not hex digits are skipped, and an
        // odd count gets a trailing 0, so <41 4> gives the bytes 41 40.
        if (c == '<' && m_data.compare(m_at, 2, "<<") != 0) {
            std::string digits;
            for (++m_at; m_at < m_data.size() && m_data[m_at] != '>'; ++m_at) {
                if (std::isxdigit(uint8_t(m_data[m_at])))
                    digits += m_data[m_at];
            }
            // Steps over the closing '>'; when it is missing, the position passes the end and
            // every later check against the size ends the reading.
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
        // These come back as one-character words, which match no section name, so inside a section
        // they end the list being read.
        if (c == '<' || c == '>' || c == '{' || c == '}' || c == '(' || c == ')') {
            // Dictionaries, procedures and strings say nothing the maps need.
            m_at += (c == '<' || c == '>') ? 2 : 1;
            return {Token::Kind::Word, std::string(1, c)};
        }
        // Any other run up to whitespace or a delimiter is a word: a section operator such as
        // begincidrange, a name such as /CIDInit, or a decimal CID.
        const size_t start = m_at;
        while (m_at < m_data.size() && !std::isspace(uint8_t(m_data[m_at]))
               && std::string("<>[]{}()%").find(m_data[m_at]) == std::string::npos)
            ++m_at;
        // Keeps the reader moving forward when no character was taken, so next() cannot return the
        // same empty word forever.
        if (m_at == start)
            ++m_at;
        return {Token::Kind::Word, m_data.substr(start, m_at - start)};
    }

private:
    std::string m_data;
    size_t m_at = 0;
};

// The count compared with kMaxMapEntries.
size_t mapSize(const CMap& map)
{
    return map.unicode.size() + map.cids.size() + map.spaces.size();
}

// Reads the sections a CMap can hold. Each section loop takes Hex entries until the first other
// token, which is normally the section's end word and is consumed with it. A non-stream (a
// predefined CMap given by name) or a stream that fails to decode gives an empty map.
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
        // Only words can open a section; once the map is over its bound, every later token is
        // skipped.
        if (token.kind != Token::Kind::Word || mapSize(map) > kMaxMapEntries)
            continue;
        const std::string& section = token.text;
        // Each range's length in bytes is the length of its low end, from 1 to 4; longer or empty
        // ones are dropped.
        if (section == "begincodespacerange") {
            for (Token low = reader.next(); low.kind == Token::Kind::Hex; low = reader.next()) {
                const Token high = reader.next();
                if (high.kind == Token::Kind::Hex && !low.text.empty() && low.text.size() <= 4)
                    map.spaces.push_back({low.text.size(), codeOf(low.text), codeOf(high.text)});
            }
        } else if (section == "beginbfchar") {
            // One code, up to 4 bytes long, to its text, read as UTF-16.
            for (Token code = reader.next(); code.kind == Token::Kind::Hex; code = reader.next()) {
                const Token text = reader.next();
                if (text.kind == Token::Kind::Hex && code.text.size() <= 4)
                    map.unicode[codeOf(code.text)] = utf16Text(text.text);
            }
        } else if (section == "beginbfrange") {
            // Each entry is low, high and either one string or an array of strings. A malformed
            // entry stops the section, and its remaining tokens are then read at the top level,
            // where only a section word acts.
            for (Token low = reader.next(); low.kind == Token::Kind::Hex; low = reader.next()) {
                const Token high = reader.next();
                Token text = reader.next();
                if (high.kind != Token::Kind::Hex || low.text.size() > 4)
                    break;
                const uint32_t first = codeOf(low.text);
                // For example, <0000> <FFFFFFFF> ends at 0xFFFF.
                const uint32_t last = std::min(codeOf(high.text), first + kMaxRangeSpan);
                // Array form: the nth string goes to the code first + n; strings past `last` are
                // read but not kept.
                if (text.kind == Token::Kind::Open) {
                    uint32_t code = first;
                    for (text = reader.next(); text.kind == Token::Kind::Hex;
                         text = reader.next(), ++code) {
                        if (code <= last)
                            map.unicode[code] = utf16Text(text.text);
                    }
                    continue;
                }
                // The string form needs at least one whole UTF-16 unit to count up.
                if (text.kind != Token::Kind::Hex || text.text.size() < 2)
                    break;
                // Each code after the first adds one to the last character.
                for (uint32_t code = first;
                     code <= last && code >= first && map.unicode.size() <= kMaxMapEntries;
                     ++code) {
                    std::string units = text.text;
                    // Kept to 16 bits by the two stores below, so a sum past 0xFFFF wraps within
                    // the last unit and never reaches the unit before it.
                    const uint32_t unit
                        = ((uint8_t(units[units.size() - 2]) << 8) | uint8_t(units.back()))
                          + (code - first);
                    units[units.size() - 2] = char((unit >> 8) & 0xFF);
                    units.back() = char(unit & 0xFF);
                    map.unicode[code] = utf16Text(units);
                }
            }
        } else if (section == "begincidrange") {
            // Each entry is low, high and a decimal first CID; strtoul gives 0 for a word that is
            // not a number.
            for (Token low = reader.next(); low.kind == Token::Kind::Hex; low = reader.next()) {
                const Token high = reader.next();
                const Token cid = reader.next();
                if (high.kind == Token::Kind::Hex && cid.kind == Token::Kind::Word)
                    map.cids.push_back({codeOf(low.text), codeOf(high.text),
                                        uint32_t(std::strtoul(cid.text.c_str(), nullptr, 10))});
            }
        } else if (section == "begincidchar") {
            // A single code to its CID, kept as a range of one code.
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

// The value of an integer or real; `otherwise` for anything else, including null.
double number(QPDFObjectHandle value, double otherwise = 0)
{
    return value.isNumber() ? value.getNumericValue() : otherwise;
}

// What the text layer needs of a font: how its strings split into codes,
// what each code reads as, and how far each moves the pen.
struct Font
{
    // A Type0 font; its codes can be 1 to 4 bytes long and its widths are looked up by CID.
    bool composite = false;
    std::vector<CMap::Space> spaces; // composite: the encoding's code lengths
    std::vector<CMap::CidRange> cids; // composite: code to CID; none: the same
    std::map<uint32_t, QString> unicode; // ToUnicode
    // Filled for codes 32 to 255 by readFont; a lower code gets a character only from
    // /Differences.
    QString encoded[256];               // simple: the encoding's characters
    std::map<uint32_t, double> widths;   // by code (simple) or CID, in glyph units
    // A composite font's /DW (1000 when it has none); a simple font's /MissingWidth (0 when it has
    // none).
    double defaultWidth = 0;
    // False only for a simple font without /Widths; glyph then does not split words on gaps after
    // its glyphs.
    bool widthsKnown = true;
    // A Type 3 font's first /FontMatrix entry: with 0.01, a width of 50 moves the pen half the
    // font's size.
    double unit = 0.001; // glyph units to text space; a Type 3 font's own

    // The length of the code that starts at `at`.
    size_t codeLength(const std::string& bytes, size_t at) const
    {
        // A simple font has one byte per code.
        if (!composite)
            return 1;
        // The shortest length whose value falls in a codespace range of that length wins.
        for (size_t length = 1; length <= 4 && at + length <= bytes.size(); ++length) {
            const uint32_t code = codeOf(bytes.substr(at, length));
            for (const CMap::Space& space : spaces) {
                if (space.bytes == length && code >= space.low && code <= space.high)
                    return length;
            }
        }
        // With no range matching, two bytes are taken, or the one that is left. A font whose
        // encoding is a name has no ranges, so all its codes are two bytes long.
        return std::min<size_t>(2, bytes.size() - at);
    }

    // The first range holding the code gives its CID; with no range the CID is the code itself,
    // which is what a font with no CID ranges needs.
    uint32_t cidOf(uint32_t code) const
    {
        for (const CMap::CidRange& range : cids) {
            if (code >= range.low && code <= range.high)
                return range.cid + (code - range.low);
        }
        return code;
    }

    // In text-space units per unit of font size: a width of 500 with the unit 0.001 gives 0.5,
    // which show multiplies by the size.
    double width(uint32_t code) const
    {
        const auto found = widths.find(composite ? cidOf(code) : code);
        return (found != widths.end() ? found->second : defaultWidth) * unit;
    }

    // ToUnicode first, then a simple font's encoding; otherwise U+FFFD, which endWord drops
    // because it is neither a letter nor a digit.
    QString text(uint32_t code) const
    {
        const auto mapped = unicode.find(code);
        if (mapped != unicode.end())
            return mapped->second;
        if (!composite && code < 256 && !encoded[code].isEmpty())
            return encoded[code];
        return QString(QChar(0xFFFD));
    }
};

// "dup 58 /period put" in the clear text of a Type 1 program.
void readBuiltInEncoding(QPDFObjectHandle program, QString (&encoded)[256])
{
    // Only the first /Length1 bytes, the clear text, are read, and they are cut again at "eexec".
    // A program that uses the standard encoding leaves `encoded` as it is.
    if (!program.isStream())
        return;
    std::string text;
    try {
        const std::shared_ptr<Buffer> buffer = program.getStreamData(qpdf_dl_generalized);
        const auto clear = size_t(std::max(0.0, number(program.getDict().getKey("/Length1"))));
        text.assign(reinterpret_cast<const char*>(buffer->getBuffer()),
                    std::min(buffer->getSize(), clear));
    } catch (const std::exception&) {
        return;
    }
    const size_t eexec = text.find("eexec");
    if (eexec != std::string::npos)
        text.resize(eexec);
    if (text.find("/Encoding StandardEncoding") != std::string::npos)
        return;
    // Each "dup <code> /<name>" writes over encoded[code]; codes outside 0 to 255, or entries with
    // no name after the number, are skipped.
    for (size_t at = text.find("dup "); at != std::string::npos; at = text.find("dup ", at + 4)) {
        char* end = nullptr;
        const long code = std::strtol(text.c_str() + at + 4, &end, 10);
        if (!end || code < 0 || code > 255)
            continue;
        while (*end == ' ')
            ++end;
        if (*end != '/')
            continue;
        const char* name = ++end;
        // The name runs to whitespace or the next '/', so "/period put" gives "period".
        while (*end && !std::isspace(uint8_t(*end)) && *end != '/')
            ++end;
        encoded[code] = glyphText(std::string(name, size_t(end - name)));
    }
}

// Reads a font dictionary in one of three ways: a composite font returns after its CMaps and /W
// widths; a Type 3 font takes its unit from its matrix and then, like any simple font, reads
// /Widths and builds its 256-entry encoding.
Font readFont(QPDFObjectHandle dictionary)
{
    Font font;
    QPDFObjectHandle subtype = Entry(dictionary, "/Subtype");
    font.composite = subtype.isName() && subtype.getName() == "/Type0";
    // Read for every kind of font; one that is missing or not a stream gives an empty map, so the
    // encoding decides alone.
    font.unicode = readCMap(Entry(dictionary, "/ToUnicode")).unicode;
    QPDFObjectHandle encoding = Entry(dictionary, "/Encoding");
    if (font.composite) {
        // Only an embedded CMap stream gives code lengths and CIDs; a named encoding leaves both
        // empty.
        if (encoding.isStream()) {
            CMap map = readCMap(encoding);
            font.spaces = std::move(map.spaces);
            font.cids = std::move(map.cids);
        }
        QPDFObjectHandle descendant = Entry(dictionary, "/DescendantFonts");
        // Only the first descendant font gives the widths.
        descendant = descendant.isArray() && descendant.getArrayNItems() > 0
                         ? descendant.getArrayItem(0)
                         : QPDFObjectHandle::newNull();
        font.defaultWidth = number(Entry(descendant, "/DW"), 1000);
        QPDFObjectHandle w = Entry(descendant, "/W");
        std::vector<QPDFObjectHandle> items
            = w.isArray() ? w.getArrayAsVector() : std::vector<QPDFObjectHandle>();
        // /W mixes two forms: "c [w1 w2 ...]" and "cfirst clast w". [1 [500 600] 10 20 250] gives
        // CID 1 500, CID 2 600 and CIDs 10 to 20 250; a malformed tail ends the loop.
        for (size_t i = 0; i + 1 < items.size() && font.widths.size() < kMaxMapEntries;) {
            const auto first = uint32_t(std::max(0.0, number(items[i])));
            if (items[i + 1].isArray()) {
                uint32_t cid = first;
                for (QPDFObjectHandle each : items[i + 1].getArrayAsVector())
                    font.widths[cid++] = number(each);
                i += 2;
            } else if (i + 2 < items.size()) {
                const auto last = uint32_t(std::max(0.0, number(items[i + 1])));
                for (uint32_t cid = first; cid <= std::min(last, first + kMaxRangeSpan); ++cid)
                    font.widths[cid] = number(items[i + 2]);
                i += 3;
            } else {
                break;
            }
        }
        return font;
    }

    // A /FontMatrix of [0.01 0 0 0.01 0 0] gives the unit 0.01 in place of 0.001.
    if (subtype.isName() && subtype.getName() == "/Type3") {
        QPDFObjectHandle matrix = Entry(dictionary, "/FontMatrix");
        if (matrix.isArray() && matrix.getArrayNItems() == 6)
            font.unit = number(matrix.getArrayItem(0), 0.001);
    }
    QPDFObjectHandle widths = Entry(dictionary, "/Widths");
    // Without /Widths every code falls back to defaultWidth, and the positions after its glyphs
    // are treated as unknown.
    font.widthsKnown = widths.isArray();
    font.defaultWidth = number(Entry(Entry(dictionary, "/FontDescriptor"), "/MissingWidth"));
    if (widths.isArray()) {
        const int firstChar = int(number(Entry(dictionary, "/FirstChar")));
        std::vector<QPDFObjectHandle> items = widths.getArrayAsVector();
        // Widths count up from /FirstChar: with /FirstChar 32 and three widths, codes 32, 33 and
        // 34 get them; codes outside 0 to 255 are dropped.
        for (size_t i = 0; i < items.size() && firstChar + int(i) < 256; ++i) {
            if (firstChar + int(i) >= 0)
                font.widths[uint32_t(firstChar + int(i))] = number(items[i]);
        }
    }
    // The base encoding, then the differences by name. Without one named,
    // it is the font's own: an embedded Type 1 program lists it in its
    // clear text, and any other is taken for the standard one.
    for (uint32_t code = kLatinFirst; code < 256; ++code)
        font.encoded[code] = latinCharacter(code);
    // A named encoding is taken whether /Encoding is itself the name or a dictionary with
    // /BaseEncoding; whatever the name says, the Latin table filled above stays in place.
    QPDFObjectHandle base
        = encoding.isName() ? encoding : Entry(encoding, "/BaseEncoding");
    // Without a named base, the standard encoding's names go over the Latin table, then an
    // embedded Type 1 program's own entries go over both.
    if (!base.isName()) {
        for (const auto& [code, name] : standardNames())
            font.encoded[code] = glyphText(name);
        readBuiltInEncoding(Entry(Entry(dictionary, "/FontDescriptor"), "/FontFile"),
                            font.encoded);
    }
    // Differences come last, so they replace whatever base was chosen.
    QPDFObjectHandle differences = Entry(encoding, "/Differences");
    if (differences.isArray()) {
        // A number sets the next code and each name takes it and counts it up: [39 /quoteright
        // /parenleft] sets codes 39 and 40. getName() keeps the leading '/', which substr(1)
        // drops.
        int code = 0;
        for (QPDFObjectHandle item : differences.getArrayAsVector()) {
            if (item.isNumber()) {
                code = int(item.getNumericValue());
            } else if (item.isName()) {
                if (code >= 0 && code < 256)
                    font.encoded[code] = glyphText(item.getName().substr(1));
                ++code;
            }
        }
    }
    return font;
}

// A PDF transformation matrix: a point (x, y) goes to (a x + c y + e, b x + d y + f).
struct Matrix
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This one first, then `then`.
    Matrix times(const Matrix& then) const
    {
        // The product this × then, so a point goes through this matrix first: a cm operand times
        // the current matrix gives PDF's order.
        return {a * then.a + b * then.c,          a * then.b + b * then.d,
                c * then.a + d * then.c,          c * then.b + d * then.d,
                e * then.a + f * then.c + then.e, e * then.b + f * then.d + then.f};
    }
};

// Six operands from `from` make a matrix; fewer give the identity, and an operand that is not a
// number counts as 0.
Matrix matrixOf(const std::vector<QPDFObjectHandle>& operands, size_t from = 0)
{
    if (operands.size() < from + 6)
        return {};
    return {number(operands[from]),     number(operands[from + 1]), number(operands[from + 2]),
            number(operands[from + 3]), number(operands[from + 4]), number(operands[from + 5])};
}

struct GraphicsState
{
    Matrix ctm;
    // Points into TextReader's m_fonts or m_direct, which keep every font for the reader's life;
    // null until Tf names a font the resources hold.
    const Font* font = nullptr;
    double size = 0;
    double charSpacing = 0;
    double wordSpacing = 0;
    // As a fraction: Tz 100 gives 1.
    double horizontalScale = 1;
    double leading = 0;
    // Tr's mode; show uses it to tell which colours paint the glyphs.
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
bool blackColour(const std::vector<QPDFObjectHandle>& operands)
{
    // Any operand that is not a number (a pattern name given to scn, for one) makes the colour
    // count as not black.
    std::vector<double> values;
    for (QPDFObjectHandle operand : operands) {
        if (!operand.isNumber())
            return false;
        values.push_back(operand.getNumericValue());
    }
    if (values.size() == 4)
        return values[0] == 0 && values[1] == 0 && values[2] == 0 && values[3] == 1;
    return (values.size() == 1 || values.size() == 3)
           && std::all_of(values.begin(), values.end(), [](double v) { return v == 0; });
}

// Reads one document's pages; fonts are read once for all of them.
class TextReader
{
public:
    // Whether a page read so far paints, inside a transparency group that
    // names its colour space, with a colour other than black that the group
    // inherited: Ghostscript paints it black.
    bool colourLost() const { return m_colourLost; }

    // Reads one page's words in the order the content draws them. The word state is reset for each
    // page, while m_colourLost and the operator count carry on, so colourLost stays true for every
    // page after the first that sets it.
    QStringList pageWords(QPDFObjectHandle page)
    {
        m_words.clear();
        m_word.clear();
        m_hasLast = false;
        m_lastWasMark = false;
        try {
            QPDFPageObjectHelper helper(page);
            QPDFObjectHandle resources = helper.getAttribute("/Resources", false);
            // Each page starts from the default graphics state at depth 0.
            Content content(*this, resources, GraphicsState(), 0);
            helper.parseContents(&content);
        } catch (const std::exception&) {
            // What was read until then stands.
        }
        // The last word of a page is not ended by any glyph after it.
        endWord();
        return m_words;
    }

private:
    // Handles one content stream, the page's or a form's, holding its own graphics state stack and
    // text matrices; a form gets a new Content, so its state never leaks back into the stream that
    // drew it.
    class Content final : public QPDFObjectHandle::ParserCallbacks
    {
    public:
        Content(TextReader& reader, QPDFObjectHandle resources, GraphicsState state, int depth)
            : m_reader(reader)
            , m_resources(std::move(resources))
            , m_depth(depth)
        {
            m_states.push_back(state);
        }

        void handleObject(QPDFObjectHandle object) override
        {
            if (!object.isOperator()) {
                // At most 64 operands are kept for one operator; more are dropped.
                if (m_operands.size() < 64)
                    m_operands.push_back(object);
                return;
            }
            // The operator budget is the reader's, shared by every page and form.
            if (++m_reader.m_operators > kMaxOperators)
                terminateParsing();
            operate(object.getOperatorValue());
            m_operands.clear();
        }
        void handleEOF() override {}

    private:
        GraphicsState& state() { return m_states.back(); }

        void operate(const std::string& op)
        {
            GraphicsState& gs = state();
            const size_t n = m_operands.size();
            // At most 1024 saved states are kept; a q past that saves nothing.
            if (op == "q") {
                if (m_states.size() < 1024)
                    m_states.push_back(gs);
            } else if (op == "Q") {
                // Q never pops the state the stream started with.
                if (m_states.size() > 1)
                    m_states.pop_back();
            } else if (op == "cm") {
                // The new transformation comes first: cm operands × the current matrix.
                gs.ctm = matrixOf(m_operands).times(gs.ctm);
            } else if (op == "BT") {
                // Both text matrices start each text object from the identity.
                m_tm = m_tlm = Matrix();
            } else if (op == "Tf" && n >= 2) {
                // The font is looked up by name in the stream's resources; a name they lack gives
                // a null font, and show then reads nothing until the next Tf.
                gs.font = m_reader.font(Entry(Entry(m_resources, "/Font"),
                                              m_operands[0].isName() ? m_operands[0].getName()
                                                                     : std::string()));
                gs.size = number(m_operands[1]);
            } else if (op == "Tc" && n >= 1) {
                gs.charSpacing = number(m_operands[0]);
            } else if (op == "Tw" && n >= 1) {
                gs.wordSpacing = number(m_operands[0]);
            } else if (op == "Tz" && n >= 1) {
                // A percentage made a fraction; an operand that is not a number counts as 100.
                gs.horizontalScale = number(m_operands[0], 100) / 100;
            } else if (op == "TL" && n >= 1) {
                gs.leading = number(m_operands[0]);
            } else if ((op == "Td" || op == "TD") && n >= 2) {
                // TD also sets the leading to minus its y, so a later T* repeats the same step
                // down.
                if (op == "TD")
                    gs.leading = -number(m_operands[1]);
                moveLine(number(m_operands[0]), number(m_operands[1]));
            } else if (op == "Tm" && n >= 6) {
                m_tm = m_tlm = matrixOf(m_operands);
            } else if (op == "T*") {
                moveLine(0, -gs.leading);
            } else if (op == "Tj" && n >= 1) {
                show(m_operands[0]);
            } else if (op == "'" && n >= 1) {
                moveLine(0, -gs.leading);
                show(m_operands[0]);
            } else if (op == "\"" && n >= 3) {
                gs.wordSpacing = number(m_operands[0]);
                gs.charSpacing = number(m_operands[1]);
                moveLine(0, -gs.leading);
                show(m_operands[2]);
            } else if (op == "TJ" && n >= 1 && m_operands[0].isArray()) {
                // A number moves the pen back by thousandths of the font's size: -250 at size 10
                // and scale 1 moves 2.5 forward, which glyph may read as a word gap.
                for (QPDFObjectHandle item : m_operands[0].getArrayAsVector()) {
                    if (item.isNumber())
                        advance(-item.getNumericValue() / 1000 * gs.size * gs.horizontalScale);
                    else
                        show(item);
                }
            } else if (op == "Do" && n >= 1 && m_operands[0].isName()) {
                drawForm(Entry(Entry(m_resources, "/XObject"), m_operands[0].getName()));
            } else if (op == "Tr" && n >= 1) {
                gs.renderMode = int(number(m_operands[0]));
            } else {
                // Every other operator may set or paint with a colour, which colour tracks.
                colour(op);
            }
        }

        // What is painted with the colour a group inherited looks otherwise
        // in Ghostscript.
        void colour(const std::string& op)
        {
            GraphicsState& gs = state();
            static const std::set<std::string> fillColour{"g", "rg", "k", "sc", "scn", "cs"};
            static const std::set<std::string> strokeColour{"G", "RG", "K", "SC", "SCN", "CS"};
            static const std::set<std::string> fills{"f", "F", "f*", "B", "B*", "b", "b*"};
            static const std::set<std::string> strokes{"S", "s", "B", "B*", "b", "b*"};
            // Setting a colour ends its inheritance; choosing a colour space with cs or CS counts
            // as not black, whatever colour that space starts with.
            if (fillColour.count(op)) {
                gs.fillInherited = false;
                gs.fillBlack = op != "cs" && blackColour(m_operands);
            } else if (strokeColour.count(op)) {
                gs.strokeInherited = false;
                gs.strokeBlack = op != "CS" && blackColour(m_operands);
            }
            // B, B*, b and b* both fill and stroke, so either inherited colour marks the reader.
            if ((fills.count(op) && gs.fillInherited) || (strokes.count(op) && gs.strokeInherited))
                m_reader.m_colourLost = true;
        }

        // Td's meaning: the line matrix moves by (x, y) in its own space, and the text matrix goes
        // back to the new line's start.
        void moveLine(double x, double y)
        {
            m_tlm = Matrix{1, 0, 0, 1, x, y}.times(m_tlm);
            m_tm = m_tlm;
        }

        // Moves the pen along the text's x axis, in text space.
        void advance(double x) { m_tm = Matrix{1, 0, 0, 1, x, 0}.times(m_tm); }

        // Reads each code of the string in turn, passes its text and place to the reader, then
        // moves the pen by its width and reports where the pen ends, so the reader can judge the
        // gap to the next glyph.
        void show(QPDFObjectHandle string)
        {
            const GraphicsState& gs = state();
            if (!string.isString() || !gs.font)
                return;
            // Modes 0 to 2 and 4 to 6 fill or stroke the glyphs.
            const int mode = gs.renderMode;
            // Modes 0, 2, 4 and 6 fill and modes 1, 2, 5 and 6 stroke; modes 3 and 7 paint
            // nothing, so their colour cannot be lost.
            if (((mode == 0 || mode == 2 || mode == 4 || mode == 6) && gs.fillInherited)
                || ((mode == 1 || mode == 2 || mode == 5 || mode == 6) && gs.strokeInherited))
                m_reader.m_colourLost = true;
            const Font& font = *gs.font;
            const std::string bytes = string.getStringValue();
            for (size_t at = 0; at < bytes.size();) {
                const size_t length = font.codeLength(bytes, at);
                const uint32_t code
                    = length == 1 ? uint8_t(bytes[at]) : codeOf(bytes.substr(at, length));
                at += length;
                // The glyph's text space in page space: the text matrix, then the current one.
                const Matrix place = m_tm.times(gs.ctm);
                // The em on the page: the size times how far the matrix stretches the text's y
                // axis, times 1000 units; size 12 under identity matrices with the unit 0.001
                // gives 12.
                const double em = gs.size * std::hypot(place.c, place.d) * font.unit * 1000;
                m_reader.glyph(font.text(code), place, em, font.widthsKnown);
                // Width times size plus character spacing, with word spacing only for the one-byte
                // code 32; width 0.5, size 10, Tc 0 and Tz 100 move the pen 5.
                double move = font.width(code) * gs.size + gs.charSpacing;
                if (length == 1 && code == 32)
                    move += gs.wordSpacing;
                advance(move * gs.horizontalScale);
                // Where the pen ends in page space, taken after the advance, so spacing counts
                // towards the next glyph's gap.
                m_reader.glyphEnd(m_tm.times(gs.ctm));
            }
        }

        // Draws a form XObject with its own Content at one level deeper. An image matters only as
        // a stencil mask painted with an inherited fill; forms past kMaxFormDepth, and anything
        // that is not a form, are skipped.
        void drawForm(QPDFObjectHandle form)
        {
            QPDFObjectHandle subtype = Entry(form.isStream() ? form.getDict() : form, "/Subtype");
            if (form.isStream() && subtype.isName() && subtype.getName() == "/Image") {
                // A stencil mask paints with the fill colour.
                QPDFObjectHandle mask = form.getDict().getKey("/ImageMask");
                if (state().fillInherited && mask.isBool() && mask.getBoolValue())
                    m_reader.m_colourLost = true;
                return;
            }
            if (!form.isStream() || !subtype.isName() || subtype.getName() != "/Form"
                || m_depth >= kMaxFormDepth)
                return;
            QPDFObjectHandle dictionary = form.getDict();
            // The form starts from the state it was drawn in, copied, so its q, Q and colours
            // leave the caller's state as it was.
            GraphicsState inner = state();
            QPDFObjectHandle group = dictionary.getKey("/Group");
            QPDFObjectHandle kind = Entry(group, "/S");
            // Only a transparency group that names its colour space turns a colour that is not
            // black into an inherited one; one inherited already stays so through nested groups.
            if (kind.isName() && kind.getName() == "/Transparency"
                && !Entry(group, "/CS").isNull()) {
                inner.fillInherited = inner.fillInherited || !inner.fillBlack;
                inner.strokeInherited = inner.strokeInherited || !inner.strokeBlack;
            }
            QPDFObjectHandle matrix = dictionary.getKey("/Matrix");
            // The form's /Matrix comes before the current matrix, as PDF draws it.
            if (matrix.isArray())
                inner.ctm = matrixOf(matrix.getArrayAsVector()).times(inner.ctm);
            QPDFObjectHandle resources = dictionary.getKey("/Resources");
            // A form without resources of its own uses those of the stream that drew it.
            Content content(m_reader, resources.isDictionary() ? resources : m_resources, inner,
                            m_depth + 1);
            try {
                form.parseAsContents(&content);
            } catch (const std::exception&) {
                // A broken form shows what it showed until then.
            }
        }

        TextReader& m_reader;
        QPDFObjectHandle m_resources;
        int m_depth;
        std::vector<GraphicsState> m_states;
        std::vector<QPDFObjectHandle> m_operands;
        Matrix m_tm;
        Matrix m_tlm;
    };

    // Fonts that are indirect objects are read once per reader and cached by object number; a
    // direct dictionary is read each time and kept in m_direct, so the pointer stays valid while
    // the reader lives.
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

    // A glyph at `place` (its text space in the page's), `em` high there.
    void glyph(const QString& text, const Matrix& place, double em, bool widthsKnown)
    {
        // An accent drawn apart from its letter (as TeX draws them) belongs
        // to it wherever each is placed, short of another line.
        bool mark = !text.isEmpty();
        // A glyph counts as a mark only when every character in it is a combining mark or a
        // modifier symbol.
        for (const QChar c : text)
            mark = mark && (c.isMark() || c.category() == QChar::Symbol_Modifier);
        // A mark and the glyph after it stay joined to the glyph before them, whatever the gap or
        // step back.
        const bool attached = mark || m_lastWasMark;
        m_lastWasMark = mark;
        // A glyph with no size on the page never splits a word.
        if (m_hasLast && em > 0) {
            // along is the step from the previous glyph's end projected on this glyph's baseline,
            // across the distance off it. For level text at an em of 10, an end at x 100 and a
            // start at 102 give along 2, more than 1.5, so a new word starts.
            const double length = std::hypot(place.a, place.b);
            const double dx = place.e - m_lastEnd.e;
            const double dy = place.f - m_lastEnd.f;
            double along = 0;
            double across = 0;
            if (length > 0) {
                along = (dx * place.a + dy * place.b) / length;
                across = std::abs(dx * place.b - dy * place.a) / length;
            }
            // Without widths the pen's end is not known: only a new line or
            // a step back shows.
            const bool gap = m_lastWidthsKnown && widthsKnown && along > kWordGap * em;
            if ((!attached && (gap || along < -kStepBack * em)) || across > kLineStep * em)
                endWord();
        }
        // A glyph of whitespace only ends the word and adds nothing; an empty text (an empty
        // encoding entry) joins nothing.
        bool space = true;
        for (const QChar c : text)
            space = space && c.isSpace();
        if (space && !text.isEmpty())
            endWord();
        else
            m_word += text;
        m_lastWidthsKnown = widthsKnown;
    }

    // Kept for the next glyph's gap; cleared only by pageWords, so it carries over between text
    // objects on a page.
    void glyphEnd(const Matrix& place)
    {
        m_lastEnd = place;
        m_hasLast = true;
    }

    // A word is what a search finds: its letters and digits. Punctuation
    // and symbols, which fonts without a Unicode map leave to guesswork,
    // do not count.
    void endWord()
    {
        // Only text beyond ASCII has forms to fold, and folding is costly.
        const bool ascii = std::all_of(m_word.cbegin(), m_word.cend(),
                                       [](QChar c) { return c.unicode() < 0x80; });
        QString word;
        for (const QChar c :
             ascii ? m_word : m_word.normalized(QString::NormalizationForm_KC)) {
            // Letters, digits and marks stay; surrogates stay too, so a character beyond the basic
            // plane keeps both halves.
            if (c.isLetterOrNumber() || c.isMark() || c.isSurrogate())
                word += c;
        }
        if (!word.isEmpty())
            m_words.append(word);
        m_word.clear();
    }

    // Keyed by object number and generation, so one font object used by many pages is read once.
    std::map<QPDFObjGen, std::unique_ptr<Font>> m_fonts;
    std::vector<std::unique_ptr<Font>> m_direct;
    QStringList m_words;
    QString m_word;
    Matrix m_lastEnd;
    bool m_hasLast = false;
    bool m_lastWidthsKnown = true;
    bool m_lastWasMark = false;
    bool m_colourLost = false;
    // Compared with kMaxOperators in Content::handleObject.
    long m_operators = 0;
};

} // namespace

// One reader for all pages, so their shared fonts are read once; the list has one entry per page
// in PdfPages' order.
QList<QStringList> PageWords(QPDF& pdf)
{
    QList<QStringList> pages;
    TextReader reader;
    for (const PdfPage& page : PdfPages(pdf))
        pages.append(reader.pageWords(page.object));
    return pages;
}

// For each page, a digest of its sorted words, so only which words appear, and how often, counts,
// never their drawing order; and the first page that makes colourLost true.
PageContent ReadPageContent(QPDF& pdf)
{
    PageContent content;
    TextReader reader;
    for (const PdfPage& page : PdfPages(pdf)) {
        QStringList words = reader.pageWords(page.object);
        words.sort();
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const QString& word : std::as_const(words)) {
            // Each word ends with a newline, so "ab" then "c" hashes differently from "a" then
            // "bc".
            hash.addData(word.toUtf8());
            hash.addData(QByteArrayView("\n", 1));
        }
        // The first 16 hex digits, 64 bits, of the SHA-1 digest stand for the page.
        content.textDigests.append(QString::fromLatin1(hash.result().toHex().left(16)));
        // Since colourLost stays true once set, only the first page that sets it is recorded,
        // while the index is still negative.
        if (reader.colourLost() && content.blackInGhostscript < 0)
            content.blackInGhostscript = int(content.textDigests.size()) - 1;
    }
    return content;
}

QString BlackInGhostscriptReason(int page)
{
    // The page index counts from 0; the reason shows it from 1.
    return QStringLiteral("Ghostscript's output would show page %1 black: a transparency group "
                          "there paints with the colour it inherits, which Ghostscript takes "
                          "for black")
        .arg(page + 1);
}

QString TextChangedReason()
{
    // Used where a file's text digests differ before and after the Ghostscript run.
    return QStringLiteral(
        "Ghostscript's output would have changed the text that can be searched and copied");
}
