// SPDX-License-Identifier: GPL-3.0-or-later
#include "FontPrograms.h"

#include "CffProgram.h"
#include "FontMerge.h"
#include "Sfnt.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// No font program comes near this; a stream that decodes to more is left as
// it is, since the helper's memory is bounded.
constexpr size_t kMaxProgram = size_t(64) << 20;

// Tables a renderer never reads to draw a glyph that a PDF selects by code
// or glyph id: text layout, kerning, device metrics, signatures and names.
constexpr std::uint32_t kUnread[]
    = {SfntTag("GSUB"), SfntTag("GPOS"), SfntTag("GDEF"), SfntTag("BASE"), SfntTag("JSTF"),
       SfntTag("MATH"), SfntTag("DSIG"), SfntTag("hdmx"), SfntTag("VDMX"), SfntTag("LTSH"),
       SfntTag("kern"), SfntTag("PCLT"), SfntTag("name")};

class Collect : public Pipeline
{
public:
    explicit Collect(std::string& out)
        : Pipeline("font program", nullptr)
        , m_out(out)
    {
    }

    void write(unsigned char const* data, size_t length) override
    {
        if (length > kMaxProgram - m_out.size())
            throw std::length_error("font program too large");
        m_out.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}

private:
    std::string& m_out;
};

// Every font descriptor and font dictionary the document leads to: what it
// will be written with.
struct Fonts
{
    std::vector<QPDFObjectHandle> descriptors;
    std::vector<QPDFObjectHandle> fonts;
};

Fonts fontsOf(QPDF& pdf)
{
    Fonts found;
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
        } else if (object.isDictionary()) {
            if (object.hasKey("/FontFile2") || object.hasKey("/FontFile3"))
                found.descriptors.push_back(object);
            if (object.hasKey("/FontDescriptor"))
                found.fonts.push_back(object);
            for (auto& [key, value] : object.ditems())
                stack.push_back(value);
        }
    }
    return found;
}

// The programs of the fonts form fields draw their text with.
std::set<QPDFObjGen> fieldPrograms(QPDF& pdf)
{
    std::set<QPDFObjGen> programs;
    QPDFObjectHandle fonts = pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font");
    if (!fonts.isDictionary())
        return programs;
    for (auto& [name, font] : fonts.ditems()) {
        std::vector<QPDFObjectHandle> descriptors{font.getKey("/FontDescriptor")};
        QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
        if (descendants.isArray()) {
            for (QPDFObjectHandle descendant : descendants.aitems())
                descriptors.push_back(descendant.getKey("/FontDescriptor"));
        }
        for (QPDFObjectHandle descriptor : descriptors) {
            for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
                QPDFObjectHandle program = descriptor.getKey(key);
                if (program.isIndirect())
                    programs.insert(program.getObjGen());
            }
        }
    }
    return programs;
}

// The font without the tables no renderer reads, and with its CFF program
// pruned; nothing when neither changes it.
std::optional<std::string> slimSfnt(std::string_view program)
{
    std::optional<Sfnt> font = ReadSfnt(program);
    if (!font)
        return std::nullopt;
    const size_t before = font->tables.size();
    font->tables.erase(std::remove_if(font->tables.begin(), font->tables.end(),
                                      [](const SfntTable& table) {
                                          return std::find(std::begin(kUnread), std::end(kUnread),
                                                           table.tag)
                                                 != std::end(kUnread);
                                      }),
                       font->tables.end());
    std::optional<std::string> cff;
    for (SfntTable& table : font->tables) {
        if (table.tag == SfntTag("CFF ") && (cff = PruneCff(table.data)))
            table.data = *cff;
    }
    if (font->tables.size() == before && !cff)
        return std::nullopt;
    std::string slim = WriteSfnt(*font);
    if (slim.size() >= program.size())
        return std::nullopt;
    return slim;
}

} // namespace

std::optional<std::string> DecodedProgram(QPDFObjectHandle stream)
{
    std::string data;
    Collect collect(data);
    bool filtered = false;
    try {
        if (!stream.pipeStreamData(&collect, &filtered, 0, qpdf_dl_specialized, true)
            || (!filtered && stream.getDict().hasKey("/Filter")))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return data;
}

long long SlimFontPrograms(QPDF& pdf)
{
    const std::set<QPDFObjGen> leftWhole = fieldPrograms(pdf);
    const Fonts fonts = fontsOf(pdf);
    MergeFontSubsets(pdf, fonts.fonts, leftWhole);
    std::set<QPDFObjGen> done;
    long long saved = 0;
    for (QPDFObjectHandle descriptor : fonts.descriptors) {
        for (const char* key : {"/FontFile2", "/FontFile3"}) {
            QPDFObjectHandle stream = descriptor.getKey(key);
            if (!stream.isStream() || leftWhole.count(stream.getObjGen())
                || !done.insert(stream.getObjGen()).second)
                continue;
            QPDFObjectHandle dict = stream.getDict();
            QPDFObjectHandle subtype = dict.getKey("/Subtype");
            const bool sfnt
                = key == std::string("/FontFile2") || subtype.isNameAndEquals("/OpenType");
            if (!sfnt && !subtype.isNameAndEquals("/Type1C")
                && !subtype.isNameAndEquals("/CIDFontType0C"))
                continue;
            const std::optional<std::string> program = DecodedProgram(stream);
            const std::optional<std::string> slim = !program ? std::nullopt
                                                    : sfnt   ? slimSfnt(*program)
                                                             : PruneCff(*program);
            if (!slim)
                continue;
            saved += static_cast<long long>(program->size() - slim->size());
            stream.replaceStreamData(*slim, QPDFObjectHandle::newNull(),
                                     QPDFObjectHandle::newNull());
            if (dict.hasKey("/Length1"))
                dict.replaceKey("/Length1",
                                QPDFObjectHandle::newInteger(static_cast<long long>(slim->size())));
        }
    }
    return saved;
}
