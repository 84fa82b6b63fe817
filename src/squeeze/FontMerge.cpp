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

// What a font dictionary's encoding selects through the program: every
// code where it relies on the program's built-in encoding, which a merged
// program does not have, or else the codes its /Differences name (those of
// a named base encoding, such as WinAnsiEncoding, select glyphs a subset
// lacks only where the document draws no text).
struct FontEncoding
{
    Encoding names;
    bool builtIn = false; // to be made explicit
};

struct Program
{
    QPDFObjectHandle stream;
    std::string bytes; // what `cff` views
    std::optional<CffSubset> cff;
    std::vector<QPDFObjectHandle> fonts;
    std::vector<FontEncoding> encodings; // each font's
    std::set<QPDFObjGen> descriptors;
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

std::optional<FontEncoding> encodingOf(QPDFObjectHandle font, const CffSubset& cff)
{
    FontEncoding encoding{Encoding(256), false};
    QPDFObjectHandle given = font.getKey("/Encoding");
    if (given.isName())
        return encoding;
    if (!given.isNull() && !given.isDictionary())
        return std::nullopt;
    QPDFObjectHandle base = given.isDictionary() ? given.getKey("/BaseEncoding")
                                                 : QPDFObjectHandle::newNull();
    if (!base.isNull() && !base.isName())
        return std::nullopt;
    if (base.isNull()) {
        encoding.builtIn = true;
        for (size_t code = 0; code < 256; ++code) {
            if (cff.glyphOfCode[code] >= 0)
                encoding.names[code] = cff.names[size_t(cff.glyphOfCode[code])];
        }
    }
    QPDFObjectHandle differences
        = given.isDictionary() ? given.getKey("/Differences") : QPDFObjectHandle::newNull();
    if (differences.isNull())
        return encoding;
    if (!differences.isArray())
        return std::nullopt;
    long long code = -1;
    for (QPDFObjectHandle item : differences.aitems()) {
        if (item.isInteger()) {
            code = item.getIntValue();
        } else if (item.isName() && code >= 0 && code < 256) {
            encoding.names[size_t(code++)] = item.getName().substr(1);
        } else {
            return std::nullopt;
        }
    }
    return encoding;
}

// The encoding as differences from one that selects nothing.
QPDFObjectHandle explicitEncoding(const Encoding& encoding)
{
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
    dict.replaceKey("/Differences", differences);
    return dict;
}

// Every font dictionary with a Type1C program, by program, in the order
// the document leads to them; programs that any other descriptor uses are
// marked as not to be merged.
std::vector<std::unique_ptr<Program>> programsOf(QPDF& pdf, const std::set<QPDFObjGen>& leftWhole)
{
    std::vector<std::unique_ptr<Program>> programs;
    std::map<QPDFObjGen, Program*> byStream;
    std::map<QPDFObjGen, std::set<QPDFObjGen>> descriptorsOf; // every descriptor of a stream
    const auto programOf = [&](QPDFObjectHandle stream) {
        Program*& program = byStream[stream.getObjGen()];
        if (!program) {
            programs.push_back(std::make_unique<Program>());
            program = programs.back().get();
            program->stream = stream;
        }
        return program;
    };

    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> stack{pdf.getTrailer()};
    while (!stack.empty()) {
        QPDFObjectHandle object = stack.back();
        stack.pop_back();
        if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
            continue;
        if (object.isStream())
            object = object.getDict();
        if (object.isArray()) {
            for (QPDFObjectHandle item : object.aitems())
                stack.push_back(item);
            continue;
        }
        if (!object.isDictionary())
            continue;
        QPDFObjectHandle file = object.getKey("/FontFile3");
        if (file.isStream()) {
            Program* program = programOf(file);
            if (object.isIndirect())
                descriptorsOf[file.getObjGen()].insert(object.getObjGen());
            else
                program->mergeable = false;
        }
        QPDFObjectHandle descriptor = object.getKey("/FontDescriptor");
        file = descriptor.getKey("/FontFile3");
        if (file.isStream()) {
            Program* program = programOf(file);
            program->fonts.push_back(object);
            program->descriptors.insert(descriptor.getObjGen());
            const std::string base = baseFontName(object);
            if (!object.getKey("/Subtype").isNameAndEquals("/Type1") || !descriptor.isIndirect()
                || base.empty() || (!program->baseFont.empty() && base != program->baseFont))
                program->mergeable = false;
            program->baseFont = base;
        }
        for (auto& [key, value] : object.ditems())
            stack.push_back(value);
    }

    for (auto& program : programs) {
        const QPDFObjGen stream = program->stream.getObjGen();
        if (!program->mergeable || program->fonts.empty() || leftWhole.count(stream)
            || descriptorsOf[stream] != program->descriptors
            || !program->stream.getDict().getKey("/Subtype").isNameAndEquals("/Type1C"))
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
            if (program->encodings[i].builtIn)
                font.replaceKey("/Encoding", explicitEncoding(program->encodings[i].names));
            QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
            descriptor.replaceKey("/FontFile3", stream);
            // The glyphs a subset had are no longer those of its program.
            descriptor.removeKey("/CharSet");
        }
    }
}

} // namespace

void MergeFontSubsets(QPDF& pdf, const std::set<QPDFObjGen>& leftWhole)
{
    const std::vector<std::unique_ptr<Program>> programs = programsOf(pdf, leftWhole);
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
