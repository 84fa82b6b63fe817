// SPDX-License-Identifier: GPL-3.0-or-later
#include "FontMerge.h"

#include "CffProgram.h"
#include "FontPrograms.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// One code's glyph name for each of the 256 codes, empty where a code
// selects none.
using Encoding = std::vector<std::string>;

// What a font dictionary's encoding selects: a glyph name for each code
// the program's built-in encoding maps or the font's /Differences name.
// Readers differ on whether a named base encoding or the built-in one
// stands for a code /Differences leaves out (Ghostscript takes the built-in
// one for a symbolic font), and a merged program has no built-in encoding:
// so every such code is named, where the two agree.
struct FontEncoding
{
    Encoding names;
    QPDFObjectHandle base; // the name of a base encoding, or null
};

struct Program
{
    QPDFObjectHandle stream;
    std::string bytes; // what `cff` views
    std::optional<CffSubset> cff;
    std::vector<QPDFObjectHandle> fonts;
    std::vector<FontEncoding> encodings; // each font's
    std::string baseFont;
    bool mergeable = true;
    // Names its fonts' encodings select that its program lacks: a program
    // that has one would draw them where this one draws nothing.
    std::set<std::string> missing;
};

// The font's name without the tag a subset's name starts with.
std::string baseFontName(QPDFObjectHandle font)
{
    QPDFObjectHandle name = font.getKey("/BaseFont");
    if (!name.isName())
        return {};
    std::string text = name.getName();
    if (text.size() > 8 && text[7] == '+'
        && std::all_of(text.begin() + 1, text.begin() + 7,
                       [](char c) { return c >= 'A' && c <= 'Z'; }))
        text.erase(1, 7);
    return text;
}

// The glyph names of WinAnsiEncoding, the one base encoding Ghostscript
// writes; a code outside [32, 255] or without a name selects nothing.
constexpr const char* kWinAnsi[224] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero",
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon",
    "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
    "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft",
    "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f",
    "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y",
    "z", "braceleft", "bar", "braceright", "asciitilde", nullptr, "Euro", nullptr,
    "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl", "circumflex",
    "perthousand", "Scaron", "guilsinglleft", "OE", nullptr, "Zcaron", nullptr, nullptr,
    "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash",
    "tilde", "trademark", "scaron", "guilsinglright", "oe", nullptr, "zcaron", "Ydieresis",
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered",
    "macron", "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph",
    "periodcentered", "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter",
    "onehalf", "threequarters", "questiondown", "Agrave", "Aacute", "Acircumflex", "Atilde",
    "Adieresis", "Aring", "AE", "Ccedilla", "Egrave", "Eacute", "Ecircumflex", "Edieresis",
    "Igrave", "Iacute", "Icircumflex", "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute",
    "Ocircumflex", "Otilde", "Odieresis", "multiply", "Oslash", "Ugrave", "Uacute", "Ucircumflex",
    "Udieresis", "Yacute", "Thorn", "germandbls", "agrave", "aacute", "acircumflex", "atilde",
    "adieresis", "aring", "ae", "ccedilla", "egrave", "eacute", "ecircumflex", "edieresis",
    "igrave", "iacute", "icircumflex", "idieresis", "eth", "ntilde", "ograve", "oacute",
    "ocircumflex", "otilde", "odieresis", "divide", "oslash", "ugrave", "uacute", "ucircumflex",
    "udieresis", "yacute", "thorn", "ydieresis"};

std::string winAnsiName(size_t code)
{
    return code >= 32 && kWinAnsi[code - 32] ? kWinAnsi[code - 32] : "";
}

std::optional<FontEncoding> encodingOf(QPDFObjectHandle font, const CffSubset& cff)
{
    FontEncoding encoding{Encoding(256), QPDFObjectHandle::newNull()};
    QPDFObjectHandle given = font.getKey("/Encoding");
    encoding.base = given.isDictionary() ? given.getKey("/BaseEncoding") : given;
    if (!encoding.base.isNull() && !encoding.base.isName())
        return std::nullopt;
    QPDFObjectHandle differences = given.isDictionary() ? given.getKey("/Differences")
                                                        : QPDFObjectHandle::newArray();
    if (differences.isNull())
        differences = QPDFObjectHandle::newArray();
    if (!differences.isArray())
        return std::nullopt;
    std::vector<bool> named(256, false);
    long long code = -1;
    for (QPDFObjectHandle item : differences.aitems()) {
        if (item.isInteger()) {
            code = item.getIntValue();
        } else if (item.isName() && code >= 0 && code < 256) {
            named[size_t(code)] = true;
            encoding.names[size_t(code++)] = item.getName().substr(1);
        } else {
            return std::nullopt;
        }
    }
    const bool winAnsi = encoding.base.isNameAndEquals("/WinAnsiEncoding");
    for (size_t code = 0; code < 256; ++code) {
        if (named[code] || cff.glyphOfCode[code] < 0)
            continue;
        encoding.names[code] = cff.names[size_t(cff.glyphOfCode[code])];
        if (!encoding.base.isNull() && (!winAnsi || winAnsiName(code) != encoding.names[code]))
            return std::nullopt;
    }
    return encoding;
}

// The encoding as differences from the base encoding, or from one that
// selects nothing.
QPDFObjectHandle explicitEncoding(FontEncoding font)
{
    const Encoding& encoding = font.names;
    QPDFObjectHandle differences = QPDFObjectHandle::newArray();
    for (size_t code = 0; code < encoding.size(); ++code) {
        if (encoding[code].empty())
            continue;
        if (code == 0 || encoding[code - 1].empty())
            differences.appendItem(QPDFObjectHandle::newInteger(static_cast<long long>(code)));
        differences.appendItem(QPDFObjectHandle::newName('/' + encoding[code]));
    }
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/Encoding"));
    if (!font.base.isNull())
        dict.replaceKey("/BaseEncoding", font.base);
    dict.replaceKey("/Differences", differences);
    return dict;
}

// The font dictionaries with a Type1C program, by program, in their
// order; programs that a font of another kind uses
// are not to be merged.
std::vector<std::unique_ptr<Program>> programsOf(const std::vector<QPDFObjectHandle>& fonts,
                                                 const std::set<QPDFObjGen>& leftWhole)
{
    std::vector<std::unique_ptr<Program>> programs;
    std::map<QPDFObjGen, Program*> byStream;
    const auto programOf = [&](QPDFObjectHandle stream) {
        Program*& program = byStream[stream.getObjGen()];
        if (!program) {
            programs.push_back(std::make_unique<Program>());
            program = programs.back().get();
            program->stream = stream;
        }
        return program;
    };

    for (QPDFObjectHandle font : fonts) {
        QPDFObjectHandle file = font.getKey("/FontDescriptor").getKey("/FontFile3");
        if (!file.isStream())
            continue;
        Program* program = programOf(file);
        program->fonts.push_back(font);
        if (!font.getKey("/Subtype").isNameAndEquals("/Type1"))
            program->mergeable = false;
        program->baseFont = baseFontName(font);
    }

    // A program is read only when another of its base font could join it.
    std::map<std::string, int> programsOfFont;
    for (auto& program : programs) {
        if (program->mergeable && !leftWhole.count(program->stream.getObjGen())
            && program->stream.getDict().getKey("/Subtype").isNameAndEquals("/Type1C"))
            ++programsOfFont[program->baseFont];
        else
            program->mergeable = false;
    }
    for (auto& program : programs) {
        if (!program->mergeable || programsOfFont[program->baseFont] < 2)
            continue;
        std::optional<std::string> bytes = DecodedProgram(program->stream);
        if (!bytes)
            continue;
        program->bytes = std::move(*bytes);
        program->cff = ReadCffSubset(program->bytes);
        if (!program->cff)
            continue;
        const std::set<std::string> own(program->cff->names.begin(), program->cff->names.end());
        for (QPDFObjectHandle font : program->fonts) {
            std::optional<FontEncoding> encoding = encodingOf(font, *program->cff);
            if (!encoding) {
                program->cff.reset();
                break;
            }
            for (const std::string& name : encoding->names) {
                if (!name.empty() && !own.count(name))
                    program->missing.insert(name);
            }
            program->encodings.push_back(std::move(*encoding));
        }
    }
    programs.erase(std::remove_if(programs.begin(), programs.end(),
                                  [](const auto& program) {
                                      return !program->mergeable || !program->cff;
                                  }),
                   programs.end());
    return programs;
}

// Programs that one program can stand for.
struct Cluster
{
    std::vector<Program*> programs;
    std::map<std::string_view, std::string_view> outlines; // by glyph name
    std::set<std::string> missing;

    bool takes(const Program& program) const
    {
        const CffSubset& cff = *program.cff;
        for (size_t glyph = 0; glyph < cff.names.size(); ++glyph) {
            const auto found = outlines.find(cff.names[glyph]);
            if ((found != outlines.end() && found->second != cff.outlines[glyph])
                || missing.count(cff.names[glyph]))
                return false;
        }
        for (const std::string& name : program.missing) {
            if (outlines.count(name))
                return false;
        }
        return true;
    }

    void add(Program& program)
    {
        programs.push_back(&program);
        for (size_t glyph = 0; glyph < program.cff->names.size(); ++glyph)
            outlines.emplace(program.cff->names[glyph], program.cff->outlines[glyph]);
        missing.insert(program.missing.begin(), program.missing.end());
    }
};

void merge(QPDF& pdf, const Cluster& cluster)
{
    std::vector<const CffSubset*> subsets;
    for (const Program* program : cluster.programs)
        subsets.push_back(&*program->cff);
    const std::optional<std::string> joined = JoinCffSubsets(subsets);
    if (!joined)
        return;
    QPDFObjectHandle stream = pdf.newStream(*joined);
    stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1C"));
    for (const Program* program : cluster.programs) {
        for (size_t i = 0; i < program->fonts.size(); ++i) {
            QPDFObjectHandle font = program->fonts[i];
            font.replaceKey("/Encoding", explicitEncoding(program->encodings[i]));
            QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
            descriptor.replaceKey("/FontFile3", stream);
            // The glyphs a subset had are no longer those of its program.
            descriptor.removeKey("/CharSet");
        }
    }
}

} // namespace

void MergeFontSubsets(QPDF& pdf, const std::vector<QPDFObjectHandle>& fonts,
                      const std::set<QPDFObjGen>& leftWhole)
{
    const std::vector<std::unique_ptr<Program>> programs = programsOf(fonts, leftWhole);
    std::map<std::string, std::vector<Cluster>> groups; // by base font and what all share
    std::vector<std::vector<Cluster>*> order;
    for (const auto& program : programs) {
        auto [group, added] = groups.try_emplace(program->baseFont + '\n' + program->cff->shared);
        if (added)
            order.push_back(&group->second);
        std::vector<Cluster>& clusters = group->second;
        auto cluster = std::find_if(clusters.begin(), clusters.end(),
                                    [&program](const Cluster& c) { return c.takes(*program); });
        if (cluster == clusters.end())
            cluster = clusters.insert(clusters.end(), Cluster());
        cluster->add(*program);
    }
    for (const std::vector<Cluster>* clusters : order) {
        for (const Cluster& cluster : *clusters) {
            if (cluster.programs.size() > 1)
                merge(pdf, cluster);
        }
    }
}
