// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/GhostscriptMessages.h"

#include <QCoreApplication>

#include <map>

namespace {

// Problems that change nothing a page shows, as Ghostscript 10 words them.
const char* const kHarmless[] = {
    // The file's structure: pages, features and text are checked anyway.
    "incorrect xref size",
    "xref entry not valid format",
    "xref entry not exactly 20 bytes",
    "xref entry not terminated with EOL",
    "bad trailer dictionary",
    "no header detected",
    "header lacks a version number",
    "no startxref token found",
    "startxref offset invalid",
    "error in xref table",
    "too few entries in xref table",
    "invalid object number",
    "object lacks an endobj",
    "obj token missing",
    "PDF file was repaired",
    "A stream keyword was not terminated with a linefeed (0x0A)",
    "Stream has inappropriate /Contents entry",
    "found real number when expecting int",
    "Name tree node missing required Limits entry",
    "Name tree node Limits array does not have 2 entries",
    "Name tree Names array size not a mulitple of 2",
    "A dictionary is missing a required /Type key.",
    "dictionary contains a key which (indirectly) references the dictionary.",
    "page tree root node /Count did not match the actual number of pages in the tree.",
    "Page object doe snot have /Page type",
    // Annotations are given back from the input, not drawn.
    "error in annotation",
    "error in annotation Appearance",
    // What every reader reads alike.
    "encountered more q than Q",
    "encountered more Q than q",
    "garbage left on stack",
    "non standard operator found - ignoring",
    "BT found inside a text block",
    "ET found outside text block",
    "text operator outside text block",
    "invalid operator used in text block",
    "degenerate text matrix",
    "Ignoring invalid BaseEncoding name in font",
    "CA or ca value not in range 0.0 to 1.0, clamped to range.",
    "A DeviceN space used the /All ink name.",
    // For printers; pdfwrite keeps no halftone.
    "Error setting a halftone",
};

// Each reason is marked for translation under the context "GhostscriptMessages" but stored
// untranslated; GhostscriptProblem translates it where it is used, with that same context, so the
// two context strings must stay equal.
const char* const kContent = QT_TRANSLATE_NOOP(
    "GhostscriptMessages",
    "Ghostscript met damage in the file's content, so its output may lack part of it");
const char* const kImage = QT_TRANSLATE_NOOP(
    "GhostscriptMessages",
    "Ghostscript could not read an image of the file whole, so its output may lack part of it");
const char* const kColour = QT_TRANSLATE_NOOP(
    "GhostscriptMessages",
    "Ghostscript could not read the file's colours as they are, so its output may look "
    "different");
const char* const kPainting = QT_TRANSLATE_NOOP(
    "GhostscriptMessages",
    "Ghostscript could not read a shading or pattern of the file, so its output may look "
    "different");
const char* const kTransparency = QT_TRANSLATE_NOOP(
    "GhostscriptMessages",
    "Ghostscript read a transparency group of the file its own way, so its output may look "
    "different");
const char* const kPage
    = QT_TRANSLATE_NOOP("GhostscriptMessages",
                        "Ghostscript could not read a page's size, so its output may have another");
// The reason used for any problem that is neither known to be harmless nor in the table below, and
// for errors Ghostscript reported without naming any.
const char* const kUnknown
    = QT_TRANSLATE_NOOP("GhostscriptMessages",
                        "Ghostscript reported errors in the file, so its output may lack content");

// Problems that may change what a page shows, and why the output is not kept.
const std::map<QByteArray, const char*>& disqualifying()
{
    // Keys must equal the problem text exactly as GhostscriptProblemIn returns it: trimmed, and
    // without the "**** Error:" prefix. Several problems share one reason, and the values point at
    // the untranslated strings above so that the translation lookup finds them.
    static const std::map<QByteArray, const char*> table{
        {"recoverable image error", kImage},
        {"recoverable error in image dictionary", kImage},
        {"error in image colour", kImage},
        {"Image has both ImageMask and ColorSpace keys.", kImage},
        {"error in Mask", kImage},
        {"used inline filter name inappropriately", kImage},
        {"used inline colour space inappropriately", kImage},
        {"used inline image key inappropriately", kImage},
        {"bad ICC colour profile, using alternate", kColour},
        {"bad ICC vs number components, using components", kColour},
        {"failed to create ICC profile link", kColour},
        {"Invalid DefaultGray, DefaultRGB or DefaultCMYK space specified, ignored.", kColour},
        {"error in shading", kPainting},
        {"error in pattern", kPainting},
        {"error in group definition", kTransparency},
        {"error in transparency XObject", kTransparency},
        {"Error retrieving Group dictionary for a page or XObject", kTransparency},
        {"Group attributes dictionary has /ColorSpace instead of /CS", kTransparency},
        {"Group attributes dictionary /BC differs in number of components from the colour space",
         kTransparency},
        {"Group attributes dictionary is missing /CS", kTransparency},
        {"Couldn't retrieve MediaBox for page, using current media size", kPage},
        {"error reading a stream", kContent},
        {"content stream lacks endstream", kContent},
        {"error executing PDF token", kContent},
        {"request for unknown filter", kContent},
        {"bad DecodeParms", kContent},
        {"error in stream dictionary", kContent},
        {"typecheck error", kContent},
        {"malformed number", kContent},
        {"missing white space after number", kContent},
        {"number uses illegal exponent form", kContent},
        {"overflowed a real reading a number, assuming 0", kContent},
        {"failed to read a valid number, assuming 0", kContent},
        {"potential token is too long", kContent},
        {"badly escaped name", kContent},
        {"unbalanced or unescaped character '(' in string", kContent},
        {"bad value for text rendering mode", kContent},
        {"circular reference to indirect object", kContent},
        {"counting down reference to freed object", kContent},
        {"object lacks a required Subtype", kContent},
        {"Dictionaries/arrays nested too deeply", kContent},
        {"couldn't repair PDF file", kContent},
        {"error in Page dictionary", kContent},
        {"error reading page dictionary", kContent},
        {"out of memory", kContent},
    };
    return table;
}

// The comparison is linear, case-sensitive and over the whole text: "garbage left on stack"
// matches, but "garbage left on stack." or a line with extra words does not, and it is then judged
// by the disqualifying table or as unknown.
bool harmless(const QByteArray& problem)
{
    for (const char* known : kHarmless) {
        if (problem == known)
            return true;
    }
    return false;
}

} // namespace

QByteArray GhostscriptProblemIn(const QByteArray& line)
{
    // Tab-led lines are tested before trimming, since trimming would remove the tab. The whole
    // rest of the line is the problem: "\tencountered more q than Q" gives "encountered more q
    // than Q".
    if (line.startsWith('\t'))
        return line.trimmed();
    static const QByteArray error = "**** Error:";
    // Error lines may be indented, so the prefix is looked for after trimming: "   **** Error:
    // recoverable image error" gives "recoverable image error", while "Page 3" gives an empty
    // array, which GhostscriptLog skips.
    const QByteArray text = line.trimmed();
    return text.startsWith(error) ? text.mid(error.size()).trimmed() : QByteArray();
}

// When every named problem is harmless, the result is empty even if Ghostscript said the file had
// errors; hadErrors gives the general reason only when no problem was named at all.
QString GhostscriptProblem(const QList<QByteArray>& problems, bool hadErrors)
{
    // Only the first problem that is not harmless decides the reason, and later ones are never
    // looked at: for {"garbage left on stack", "error in shading", "out of memory"} the first is
    // skipped and the shading and pattern reason is returned.
    for (const QByteArray& problem : problems) {
        if (harmless(problem))
            continue;
        // A problem that is not harmless and not in the table still rules the output out, with the
        // general reason.
        const auto known = disqualifying().find(problem);
        return QCoreApplication::translate(
            "GhostscriptMessages", known != disqualifying().end() ? known->second : kUnknown);
    }
    // Errors it did not name may be anything.
    return hadErrors && problems.isEmpty()
               ? QCoreApplication::translate("GhostscriptMessages", kUnknown)
               : QString();
}
