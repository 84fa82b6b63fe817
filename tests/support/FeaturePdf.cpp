// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FeaturePdf.h"

#include <QFile>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>
#include <tuple>
#include <vector>

namespace {

using Handle = QPDFObjectHandle;

// Holds an empty document that the makers below fill. object() parses text into an indirect
// object; stream() makes a stream with the given data and then swaps in the parsed dictionary.
struct Maker
{
    Maker() { pdf.emptyPDF(); }

    Handle object(const std::string& text) { return pdf.makeIndirectObject(Handle::parse(text)); }
    Handle stream(const std::string& dict, const std::string& data)
    {
        Handle made = pdf.newStream(data);
        // The parsed dictionary replaces the one newStream gave, so the text need not give
        // /Length: QPDFWriter writes the length itself.
        made.replaceDict(Handle::parse(dict));
        return made;
    }

    QPDF pdf;
};

// The XMP packet used as metadata for the document, for a page and for an image.
const char* const kXmp
    = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Features</rdf:li></rdf:Alt></dc:title>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";

} // namespace

// Builds three 400 x 600 pages that share one Helvetica font. Page 1 carries layers, marked
// content, two links and two form fields; page 2 is turned 90 degrees and carries a comment; page
// 3 is reached through bookmarks, named destinations and a link. Cross-references between objects
// are made by parsing text with null in a page's place and then setting that item to the page's
// handle, since a page exists only once it has been made.
void MakeFeaturePdf(const QString& path)
{
    Maker m;
    Handle font = m.object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                           "/Encoding /WinAnsiEncoding >>");
    Handle red = m.object("<< /Type /OCG /Name (Red layer) >>");
    Handle blue = m.object("<< /Type /OCG /Name (Blue layer) >>");
    // Page 1's content refers to /L1 and /L2, which the /Properties added further down map to the
    // two layers, and it marks content with MCIDs 0 and 1, which the structure tree points at.
    const std::vector<std::string> contents{
        "/OC /L1 BDC 1 0 0 rg 40 300 100 60 re f EMC\n"
        "/OC /L2 BDC 0 0 1 rg 160 300 100 60 re f EMC\n"
        "/P << /MCID 0 >> BDC BT /F1 24 Tf 40 500 Td (Page one) Tj ET EMC\n"
        "/P << /MCID 1 >> BDC BT /F1 12 Tf 40 470 Td (Fill in the form below.) Tj ET EMC\n",
        "BT /F1 24 Tf 40 500 Td (Page two, turned) Tj ET 0 1 0 RG 4 w 40 100 m 360 400 l S\n",
        "BT /F1 24 Tf 40 500 Td (Page three) Tj ET 1 0 1 RG 4 w 40 100 m 360 400 l S\n"};
    std::vector<Handle> pages;
    QPDFPageDocumentHelper document(m.pdf);
    for (const std::string& content : contents) {
        // Each page starts with an empty /Font dictionary that is filled with the shared font
        // right after, so all three pages name one font object.
        Handle page = m.object("<< /Type /Page /MediaBox [0 0 400 600] "
                               "/Resources << /Font << >> >> >>");
        page.replaceKey("/Contents", m.stream("<< >>", content));
        page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
        // Pages are appended in order, so pages[i] is page i + 1.
        document.addPage(QPDFPageObjectHelper(page), false);
        pages.push_back(page);
    }
    Handle properties = Handle::newDictionary();
    properties.replaceKey("/L1", red);
    properties.replaceKey("/L2", blue);
    // Only page 1 gets /Properties, since only its content uses the layer names.
    pages[0].getKey("/Resources").replaceKey("/Properties", properties);
    // /StructParents 0 ties page 1's marked content to key 0 of the parent tree built below.
    pages[0].replaceKey("/StructParents", Handle::newInteger(0));
    pages[1].replaceKey("/Rotate", Handle::newInteger(90));
    Handle root = m.pdf.getRoot();

    // Bookmarks: one straight to page 2, one through a named destination to page 3.
    Handle outlines = m.object("<< /Type /Outlines /Count 2 >>");
    // The null is a place for the page, filled in on the next line.
    Handle toSecond = m.object("<< /Title (Second page) /Dest [null /Fit] >>");
    toSecond.getKey("/Dest").setArrayItem(0, pages[1]);
    // This bookmark gets to page 3 by name: a GoTo action to "third", which the name tree below
    // defines.
    Handle toThird = m.object("<< /Title (Third page) /A << /S /GoTo /D (third) >> >>");
    // The two items form a doubly linked list under the outline root; /Count 2 gives the number of
    // open items.
    for (Handle item : {toSecond, toThird})
        item.replaceKey("/Parent", outlines);
    toSecond.replaceKey("/Next", toThird);
    toThird.replaceKey("/Prev", toSecond);
    outlines.replaceKey("/First", toSecond);
    outlines.replaceKey("/Last", toThird);
    root.replaceKey("/Outlines", outlines);

    // Named destinations in both places a document may keep them.
    Handle third = Handle::parse("[null /XYZ 0 600 0]");
    third.setArrayItem(0, pages[2]);
    Handle second = Handle::parse("<< /D [null /Fit] >>");
    second.getKey("/D").setArrayItem(0, pages[1]);
    root.replaceKey("/Dests", m.pdf.makeIndirectObject(Handle::newDictionary()));
    root.getKey("/Dests").replaceKey("/second", second);
    // Each name tree holds one key followed by a null value, which the lines below replace with
    // the destination and the file specification.
    Handle names = Handle::parse("<< /Dests << /Names [(third) null] >> "
                                 "/EmbeddedFiles << /Names [(notes.txt) null] >> >>");
    names.getKey("/Dests").getKey("/Names").setArrayItem(1, third);
    // In /text#2Fplain the #2F stands for a slash, so the subtype name is text/plain.
    Handle attachment = m.stream("<< /Type /EmbeddedFile /Subtype /text#2Fplain >>",
                                 "Notes that travel with the document.\n");
    Handle fileSpec = m.object("<< /Type /Filespec /F (notes.txt) /UF (notes.txt) /EF << >> >>");
    fileSpec.getKey("/EF").replaceKey("/F", attachment);
    names.getKey("/EmbeddedFiles").getKey("/Names").setArrayItem(1, fileSpec);
    root.replaceKey("/Names", names);

    // Page 1: a link to page 3, a web link, a text field and a check box.
    Handle pageLink = m.object("<< /Type /Annot /Subtype /Link /Rect [40 560 200 590] "
                               "/Border [0 0 0] /Dest [null /Fit] >>");
    pageLink.getKey("/Dest").setArrayItem(0, pages[2]);
    Handle webLink = m.object("<< /Type /Annot /Subtype /Link /Rect [220 560 380 590] "
                              "/Border [0 0 0] /A << /S /URI /URI (https://example.org/) >> >>");
    const std::string formXObject = "<< /Type /XObject /Subtype /Form /BBox [0 0 200 24] "
                                    "/Resources << /Font << >> >> >>";
    // The text field's look uses /Helv, which its own resources map to the shared font.
    Handle nameLook = m.stream(formXObject, "/Tx BMC BT /Helv 12 Tf 2 7 Td (Ann) Tj ET EMC");
    nameLook.getDict().getKey("/Resources").getKey("/Font").replaceKey("/Helv", font);
    // /F 4 sets the Print flag. The field's /T is "name", the field that FilledFormValues fills
    // in.
    Handle nameField = m.object(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ann) /DA (/Helv 12 Tf 0 g) "
        "/F 4 /Rect [40 200 240 224] /MK << /BC [0 0 0] >> /AP << >> >>");
    nameField.getKey("/AP").replaceKey("/N", nameLook);
    Handle yes = m.stream("<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] >>",
                          "0 0 0 RG 2 w 4 10 m 8 4 l 16 16 l S 0.5 w 0.5 0.5 19 19 re S");
    Handle off = m.stream("<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] >>",
                          "0 0 0 RG 0.5 w 0.5 0.5 19 19 re S");
    // The check box's value and its current appearance state are both /Yes; the /N dictionary
    // gives a look for /Yes and one for /Off.
    Handle agree = m.object("<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes "
                            "/AS /Yes /F 4 /Rect [40 150 60 170] /AP << /N << >> >> >>");
    agree.getKey("/AP").getKey("/N").replaceKey("/Yes", yes);
    agree.getKey("/AP").getKey("/N").replaceKey("/Off", off);
    Handle annots = Handle::newArray();
    // Every annotation on page 1 gets a /P entry back to the page, and all four are listed in page
    // 1's /Annots in this order.
    for (Handle annot : {pageLink, webLink, nameField, agree}) {
        annot.replaceKey("/P", pages[0]);
        annots.appendItem(annot);
    }
    pages[0].replaceKey("/Annots", annots);
    Handle form = Handle::parse("<< /Fields [] /DA (/Helv 0 Tf 0 g) /DR << /Font << >> >> >>");
    form.getKey("/DR").getKey("/Font").replaceKey("/Helv", font);
    // Only the two widgets become form fields; the links are annotations only.
    form.getKey("/Fields").appendItem(nameField);
    form.getKey("/Fields").appendItem(agree);
    root.replaceKey("/AcroForm", form);

    // Page 2: a comment.
    Handle comment = m.object("<< /Type /Annot /Subtype /Text /Rect [300 500 320 520] "
                              "/Contents (Check this page) /Name /Comment /F 4 >>");
    // Like page 1's annotations, the comment points back to its page with /P.
    comment.replaceKey("/P", pages[1]);
    pages[1].replaceKey("/Annots", Handle::newArray({comment}));

    // Structure over page 1's marked content.
    Handle tree = m.object("<< /Type /StructTreeRoot /ParentTreeNextKey 1 >>");
    Handle document_ = m.object("<< /Type /StructElem /S /Document /K [] >>");
    // /K 0 and /K 1 are the MCIDs that mark page 1's heading and its paragraph.
    Handle heading = m.object("<< /Type /StructElem /S /H1 /K 0 >>");
    Handle paragraph = m.object("<< /Type /StructElem /S /P /K 1 >>");
    for (Handle element : {heading, paragraph}) {
        element.replaceKey("/P", document_);
        element.replaceKey("/Pg", pages[0]);
        document_.getKey("/K").appendItem(element);
    }
    document_.replaceKey("/P", tree);
    tree.replaceKey("/K", document_);
    // The array under key 0 is indexed by MCID: item 0 is the heading and item 1 the paragraph,
    // matching their /K values.
    tree.replaceKey("/ParentTree", Handle::parse("<< /Nums [0 [null null]] >>"));
    tree.getKey("/ParentTree").getKey("/Nums").getArrayItem(1).setArrayItem(0, heading);
    tree.getKey("/ParentTree").getKey("/Nums").getArrayItem(1).setArrayItem(1, paragraph);
    root.replaceKey("/StructTreeRoot", tree);
    root.replaceKey("/MarkInfo", Handle::parse("<< /Marked true >>"));

    // Layers, labels, language, metadata and how the document opens.
    root.replaceKey("/OCProperties", Handle::parse("<< /OCGs [] /D << /Order [] /ON [] >> >>"));
    for (Handle layer : {red, blue}) {
        root.getKey("/OCProperties").getKey("/OCGs").appendItem(layer);
        root.getKey("/OCProperties").getKey("/D").getKey("/Order").appendItem(layer);
        root.getKey("/OCProperties").getKey("/D").getKey("/ON").appendItem(layer);
    }
    // Page index 0 gets lowercase roman labels and numbering turns decimal from index 1, so the
    // three pages are labelled i, 1 and 2.
    root.replaceKey("/PageLabels", Handle::parse("<< /Nums [0 << /S /r >> 1 << /S /D >>] >>"));
    root.replaceKey("/Lang", Handle::newString("en-GB"));
    root.replaceKey("/Metadata", m.stream("<< /Type /Metadata /Subtype /XML >>", kXmp));
    // Opening the document shows page 2 fitted to the window; the null is again replaced with the
    // page on the next line.
    root.replaceKey("/OpenAction", Handle::parse("[null /Fit]"));
    root.getKey("/OpenAction").setArrayItem(0, pages[1]);
    root.replaceKey("/PageMode", Handle::newName("/UseOutlines"));
    root.replaceKey("/PageLayout", Handle::newName("/OneColumn"));
    root.replaceKey("/ViewerPreferences", Handle::parse("<< /DisplayDocTitle true >>"));
    // The document information dictionary lives in the trailer, not in the catalog.
    m.pdf.getTrailer().replaceKey("/Info",
                                  m.object("<< /Title (Features) /Author (Tollhaven tests) >>"));

    const QByteArray name = QFile::encodeName(path);
    QPDFWriter writer(m.pdf, name.constData());
    writer.write();
}

namespace {

// QList::value gives 0 for a missing index, so fewer than four numbers pad with zeros: box({1, 2})
// gives [1 2 0 0].
Handle box(const QList<double>& numbers)
{
    return Handle::newArray(
        Handle::Rectangle(numbers.value(0), numbers.value(1), numbers.value(2), numbers.value(3)));
}

// Without `packed`, the writer's default settings are used; with it, object streams are generated
// and streams are compressed.
void writeTo(QPDF& pdf, const QString& path, bool packed = false)
{
    const QByteArray name = QFile::encodeName(path);
    QPDFWriter writer(pdf, name.constData());
    if (packed) {
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setCompressStreams(true);
    }
    writer.write();
}

// A page drawn with a square and a line, added to `m`'s document.
Handle addPage(Maker& m, const std::string& content)
{
    // The page has no /MediaBox of its own; each caller sets one, on the page or on the page tree.
    Handle page = m.object("<< /Type /Page /Resources << >> >>");
    page.replaceKey("/Contents", m.stream("<< >>", content));
    QPDFPageDocumentHelper(m.pdf).addPage(QPDFPageObjectHelper(page), false);
    return page;
}

Handle destination(Handle page, const std::string& kind, const std::vector<double>& numbers)
{
    // A destination array of the page, the kind as a name and then the numbers, each written as a
    // real with two decimal places.
    Handle made = Handle::newArray({page, Handle::newName("/" + kind)});
    for (double number : numbers)
        made.appendItem(Handle::newReal(number, 2));
    return made;
}

} // namespace

// Builds one page whose destinations cover eight kinds. Each kind is reached five ways: an outline
// item, an entry in the catalog's /Dests, an entry in the name tree, a link carrying the
// destination itself and a link carrying a GoTo action. An XYZ open action is added on top.
void MakeDestinationsPdf(const QString& path, const PageGeometry& geometry)
{
    Maker m;
    const QList<double>& media = geometry.mediaBox;
    // An empty crop box means the media box is the visible area.
    const QList<double> visible = geometry.cropBox.isEmpty() ? media : geometry.cropBox;
    // Points a third and two thirds of the way across the visible box.
    const double left = visible[0] + (visible[2] - visible[0]) / 3;
    const double right = visible[0] + (visible[2] - visible[0]) * 2 / 3;
    const double bottom = visible[1] + (visible[3] - visible[1]) / 3;
    const double top = visible[1] + (visible[3] - visible[1]) * 2 / 3;
    // The filled square is placed at the truncated left and bottom, so it shows where the
    // destinations point.
    Handle page = addPage(m, "0 0 1 rg " + std::to_string(int(left)) + " "
                                 + std::to_string(int(bottom)) + " 40 40 re f");
    Handle pages = m.pdf.getRoot().getKey("/Pages");
    (geometry.inherited ? pages : page).replaceKey("/MediaBox", box(media));
    if (!geometry.cropBox.isEmpty())
        page.replaceKey("/CropBox", box(geometry.cropBox));
    if (geometry.rotation != 0)
        page.replaceKey("/Rotate", Handle::newInteger(geometry.rotation));
    // XYZ gives left, top and a zoom of 1.5; FitR gives the middle third of the visible box; the
    // others carry the single edge or no number that their kind takes.
    const std::vector<std::pair<std::string, std::vector<double>>> kinds{
        {"XYZ", {left, top, 1.5}},
        {"Fit", {}},
        {"FitH", {top}},
        {"FitV", {left}},
        {"FitR", {left, bottom, right, top}},
        {"FitB", {}},
        {"FitBH", {bottom}},
        {"FitBV", {right}}};
    Handle root = m.pdf.getRoot();
    Handle outlines = m.object("<< /Type /Outlines >>");
    root.replaceKey("/Outlines", outlines);
    root.replaceKey("/Dests", m.object("<< >>"));
    Handle tree = Handle::newArray();
    Handle annots = Handle::newArray();
    Handle previous;
    // Link rows start 4 points above the visible bottom and climb 10 points per kind, so the
    // eighth row sits at +74. Within a row, the plain link spans x +4 to +24 and the action link
    // +30 to +50.
    double y = visible[1] + 4;
    for (const auto& [kind, numbers] : kinds) {
        Handle item = m.object("<< /Title (" + kind + ") >>");
        item.replaceKey("/Parent", outlines);
        item.replaceKey("/Dest", destination(page, kind, numbers));
        // `previous` starts empty, so the first item becomes the outline's /First and each later
        // one is linked after it.
        if (previous.isInitialized()) {
            previous.replaceKey("/Next", item);
            item.replaceKey("/Prev", previous);
        } else {
            outlines.replaceKey("/First", item);
        }
        outlines.replaceKey("/Last", item);
        previous = item;
        // Each place gets an array of its own from destination(), so no two of them share one.
        root.getKey("/Dests").replaceKey("/old-" + kind, destination(page, kind, numbers));
        // The name tree's /Names array alternates a key string and its destination, in the order
        // of `kinds`.
        tree.appendItem(Handle::newString("tree-" + kind));
        tree.appendItem(destination(page, kind, numbers));
        // A link with the destination itself, and one with an action.
        for (bool action : {false, true}) {
            Handle link = m.object("<< /Type /Annot /Subtype /Link /Border [0 0 0] >>");
            link.replaceKey("/Rect", box({visible[0] + (action ? 30 : 4), y,
                                          visible[0] + (action ? 50 : 24), y + 8}));
            if (action)
                link.replaceKey("/A", Handle::parse("<< /S /GoTo >>"));
            (action ? link.getKey("/A") : link)
                .replaceKey(action ? "/D" : "/Dest", destination(page, kind, numbers));
            link.replaceKey("/P", page);
            annots.appendItem(link);
        }
        y += 10;
    }
    root.replaceKey("/Names", Handle::parse("<< /Dests << >> >>"));
    root.getKey("/Names").getKey("/Dests").replaceKey("/Names", tree);
    page.replaceKey("/Annots", annots);
    // A zoom of 0 in an XYZ destination leaves the viewer's zoom as it is.
    root.replaceKey("/OpenAction", destination(page, "XYZ", {right, bottom, 0}));
    writeTo(m.pdf, path);
}

// Builds two 400 x 600 pages and turns page 1 by `rotation`. `sharers` stamps on page 1 and
// `sharersUpright` stamps on page 2 all use one appearance stream object. Page 1 also gets three
// text widgets, each with its own look.
void MakeSharedAppearancePdf(const QString& path, int rotation, int sharers, int sharersUpright)
{
    Maker m;
    std::vector<Handle> pages;
    for (int i = 0; i < 2; ++i) {
        pages.push_back(addPage(m, "0 0 1 rg 40 40 100 100 re f"));
        pages.back().replaceKey("/MediaBox", box({0, 0, 400, 600}));
    }
    pages[0].replaceKey("/Rotate", Handle::newInteger(rotation));
    // An arrow pointing up its box, so that a turn shows.
    Handle look = m.stream("<< /Type /XObject /Subtype /Form /BBox [0 0 20 40] >>",
                           "1 0 0 rg 10 40 m 0 20 l 20 20 l f 8 0 4 20 re f");
    // Stamps with index below `sharers` go on page 1 and the rest on page 2; with sharers 2 and
    // sharersUpright 1, stamps 0 and 1 land on page 1 and stamp 2 lands on page 2.
    for (int i = 0; i < sharers + sharersUpright; ++i) {
        Handle on = i < sharers ? pages[0] : pages[1];
        Handle stamp = m.object("<< /Type /Annot /Subtype /Stamp /F 4 /AP << >> >>");
        // Each stamp's rectangle is 20 x 40, the size of the arrow's box; x steps by 30 and wraps
        // every 8 stamps, so the ninth lies over the first.
        stamp.replaceKey("/Rect", box({40.0 + 30 * (i % 8), 300.0, 60.0 + 30 * (i % 8), 340.0}));
        stamp.getKey("/AP").replaceKey("/N", look);
        stamp.replaceKey("/P", on);
        // A page gets its /Annots array only when its first annotation is added.
        if (!on.hasKey("/Annots"))
            on.replaceKey("/Annots", Handle::newArray());
        on.getKey("/Annots").appendItem(stamp);
    }
    // Widgets that no field tree reaches, as a scanner's filled-in form has.
    for (int i = 0; i < 3; ++i) {
        Handle own
            = m.stream("<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] >>",
                       "0 0 0 rg BT /Helv 12 Tf 2 5 Td (Name " + std::to_string(i) + ") Tj ET");
        Handle widget = m.object("<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /AP << >> >>");
        widget.replaceKey("/T", Handle::newString("field" + std::to_string(i)));
        widget.replaceKey("/V", Handle::newString("Name " + std::to_string(i)));
        widget.replaceKey("/Rect", box({40, 100.0 + 30 * i, 140, 120.0 + 30 * i}));
        widget.getKey("/AP").replaceKey("/N", own);
        widget.replaceKey("/P", pages[0]);
        if (!pages[0].hasKey("/Annots"))
            pages[0].replaceKey("/Annots", Handle::newArray());
        pages[0].getKey("/Annots").appendItem(widget);
    }
    writeTo(m.pdf, path);
}

// Builds two pages, the first with an offset media box and turned 90 degrees, then adds the one
// catalog, page or trailer entry that `entry` names. An unknown name ends the test program.
void MakeEntryPdf(const QString& path, const QString& entry)
{
    Maker m;
    // A name ending in CMYK fills with the CMYK k operator instead of RGB, and gives the output
    // intent's profile /N 4 instead of 3.
    const bool cmyk = entry.endsWith(QLatin1String("CMYK"));
    const std::string colour = cmyk ? "0.2 0.7 0 0 k" : "0.9 0.2 0.1 rg";
    std::vector<Handle> pages{addPage(m, colour + " 100 200 100 100 re f"),
                              addPage(m, colour + " 40 40 100 100 re f")};
    pages[0].replaceKey("/MediaBox", box({50, 100, 450, 700}));
    pages[0].replaceKey("/Rotate", Handle::newInteger(90));
    pages[1].replaceKey("/MediaBox", box({0, 0, 400, 600}));
    Handle root = m.pdf.getRoot();
    const std::string xmp = kXmp;
    // startsWith lets every name starting with "output intent", CMYK or not, take this branch.
    if (entry.startsWith(QLatin1String("output intent"))) {
        Handle profile = m.stream(cmyk ? "<< /N 4 >>" : "<< /N 3 >>", "profile data");
        Handle intent = m.object("<< /Type /OutputIntent /S /GTS_PDFA1 "
                                 "/OutputConditionIdentifier (Test) >>");
        intent.replaceKey("/DestOutputProfile", profile);
        root.replaceKey("/OutputIntents", Handle::newArray({intent}));
    } else if (entry == QLatin1String("JavaScript")) {
        root.replaceKey("/Names", Handle::parse("<< /JavaScript << /Names [(start) << /S "
                                                "/JavaScript /JS (app.alert(1);) >>] "
                                                ">> >>"));
    } else if (entry == QLatin1String("document actions")) {
        root.replaceKey("/AA", Handle::parse("<< /WC << /S /JavaScript /JS (1;) >> >>"));
    } else if (entry == QLatin1String("page actions")) {
        // Page 2's open action goes to an XYZ view of page 1.
        pages[1].replaceKey("/AA", Handle::parse("<< /O << /S /GoTo >> >>"));
        pages[1].getKey("/AA").getKey("/O").replaceKey("/D",
                                                       destination(pages[0], "XYZ", {120, 600, 0}));
    } else if (entry == QLatin1String("portfolio")) {
        root.replaceKey("/Collection", Handle::parse("<< /Type /Collection /View /D >>"));
    } else if (entry == QLatin1String("threads")) {
        Handle thread = m.object("<< /Type /Thread /I << /Title (Story) >> >>");
        Handle first = m.object("<< /Type /Bead /R [60 120 200 300] >>");
        Handle second = m.object("<< /Type /Bead /R [40 40 300 200] >>");
        // The two beads form a ring: each one's /N and /V point to the other. Each page's /B lists
        // its own bead, and the thread starts at the first bead.
        for (auto [bead, next, page] :
             {std::tuple{first, second, pages[0]}, std::tuple{second, first, pages[1]}}) {
            bead.replaceKey("/T", thread);
            bead.replaceKey("/N", next);
            bead.replaceKey("/V", next);
            bead.replaceKey("/P", page);
            page.replaceKey("/B", Handle::newArray({bead}));
        }
        thread.replaceKey("/F", first);
        root.replaceKey("/Threads", Handle::newArray({thread}));
    } else if (entry == QLatin1String("transition")) {
        pages[0].replaceKey("/Trans", Handle::parse("<< /Type /Trans /S /Dissolve /D 2 >>"));
    } else if (entry == QLatin1String("duration")) {
        pages[0].replaceKey("/Dur", Handle::newReal(2.5, 1));
    } else if (entry == QLatin1String("thumbnail")) {
        // A 2 x 2 gray image with 8 bits per sample needs exactly four bytes of data.
        pages[0].replaceKey("/Thumb", m.stream("<< /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                               "/BitsPerComponent 8 >>",
                                               std::string("\x10\x80\x80\xf0")));
    } else if (entry == QLatin1String("piece info")) {
        pages[0].replaceKey("/PieceInfo",
                            Handle::parse("<< /Tollhaven << /LastModified (D:20200101000000Z) "
                                          "/Private << /Layers 3 >> >> >>"));
        pages[0].replaceKey("/LastModified", Handle::newString("D:20200101000000Z"));
    } else if (entry == QLatin1String("page metadata")) {
        pages[0].replaceKey("/Metadata", m.stream("<< /Type /Metadata /Subtype /XML >>", xmp));
    } else if (entry == QLatin1String("image metadata") || entry == QLatin1String("alternates")) {
        std::string pixels;
        // 64 x 64 pixels of three bytes each make 12288 bytes; char() truncates each value to a
        // byte.
        for (int i = 0; i < 64 * 64; ++i)
            pixels += {char(i), char(255 - i), char(i * 7)};
        const std::string imageDict = "<< /Type /XObject /Subtype /Image /Width 64 /Height 64 "
                                      "/ColorSpace /DeviceRGB /BitsPerComponent 8 >>";
        Handle image = m.stream(imageDict, pixels);
        if (entry == QLatin1String("image metadata")) {
            image.getDict().replaceKey("/Metadata",
                                       m.stream("<< /Type /Metadata /Subtype /XML >>", xmp));
        } else {
            // The alternate image is a second stream with the same dictionary and pixels, marked
            // as the one for printing.
            Handle alternate = Handle::parse("<< /DefaultForPrinting true >>");
            alternate.replaceKey("/Image", m.stream(imageDict, pixels));
            image.getDict().replaceKey("/Alternates", Handle::newArray({alternate}));
        }
        pages[0].getKey("/Resources").replaceKey("/XObject", Handle::newDictionary());
        pages[0].getKey("/Resources").getKey("/XObject").replaceKey("/Im1", image);
        // Page 1's content is swapped for drawing the image 200 points square at (100, 300); null
        // filter and parameters store the new data unfiltered.
        pages[0]
            .getKey("/Contents")
            .replaceStreamData("q 200 0 0 200 100 300 cm /Im1 Do Q", Handle::newNull(),
                               Handle::newNull());
    } else if (entry == QLatin1String("tabs")) {
        pages[0].replaceKey("/Tabs", Handle::newName("/S"));
    } else if (entry == QLatin1String("information")) {
        m.pdf.getTrailer().replaceKey(
            "/Info", m.object("<< /Title (Entries) /Copyright (Brackwater) /Composer (Tests) "
                              "/CreationDate (D:20200101120000Z) /Trapped /False >>"));
    } else {
        qFatal("no such entry: %s", qPrintable(entry));
    }
    writeTo(m.pdf, path);
}

// One link annotation whose URI runs past 4096 characters is listed 20000 times in an indirect
// /Annots array on a single page. The file is written packed.
void MakeRepeatedLinkPdf(const QString& path)
{
    Maker m;
    Handle page = addPage(m, "0 0 1 rg 40 40 100 100 re f");
    page.replaceKey("/MediaBox", box({100, 100, 300, 300}));
    Handle link = m.object("<< /Type /Annot /Subtype /Link /Rect [140 140 240 240] "
                           "/A << /S /URI >> >>");
    link.getKey("/A").replaceKey(
        "/URI", Handle::newString("https://example.org/" + std::string(4096, 'a')));
    // `link` is an indirect object, so the array holds 20000 references to one object, not 20000
    // copies.
    std::vector<Handle> references(20000, link);
    page.replaceKey("/Annots", m.pdf.makeIndirectObject(Handle::newArray(references)));
    writeTo(m.pdf, path, true);
}

// Writes the PDF bytes and their cross-reference table directly. The nesting is a chain of `depth`
// page tree nodes above the one page or, with `outline`, a chain of `depth` outline items below
// the catalog.
void MakeDeepPdf(const QString& path, int depth, bool outline)
{
    // Object 1 is the catalog, 2 the page, 3 its contents; the levels follow,
    // after the page tree's one node when the outline nests.
    const auto ref = [](int number) { return QByteArray::number(number) + " 0 R"; };
    // With depth 3 and no outline, top is 4 and bottom 6: catalog to 4, 4 to 5, 5 to 6, and 6 to
    // page 2. With an outline, object 4 is the single page tree node and the items are 5 to 7.
    const int top = outline ? 5 : 4;
    const int bottom = top + depth - 1;
    QList<QByteArray> objects;
    // /Pages is always object 4, which is the top of the chain without an outline and the single
    // node with one.
    objects << "<< /Type /Catalog /Pages 4 0 R" + (outline ? " /Outlines " + ref(top) : "") + " >>";
    // Without an outline, the page's parent is the deepest node of the chain.
    objects << "<< /Type /Page /Parent " + ref(outline ? 4 : bottom)
                   + " /MediaBox [0 0 200 200] /Contents 3 0 R >>";
    const QByteArray content = "0 0 1 rg 20 20 160 160 re f";
    // /Length is taken from the content's byte count, as no writer supplies it here.
    objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                   + "\nendstream";
    if (outline)
        objects << "<< /Type /Pages /Kids [2 0 R] /Count 1 >>";
    // Objects are numbered by their place in the list plus one, so the levels must be appended in
    // order for `level` to equal the object number.
    for (int level = top; level <= bottom; ++level) {
        const QByteArray parent = level == top ? QByteArray() : " /Parent " + ref(level - 1);
        if (outline) {
            const QByteArray below = level == bottom
                                         ? QByteArray()
                                         : " /First " + ref(level + 1) + " /Last " + ref(level + 1);
            // Titles count from 0 at the top item; every item except the deepest has its next
            // level as both /First and /Last.
            objects << "<< /Title (Level " + QByteArray::number(level - top)
                           + ") /Dest [2 0 R /Fit]" + below + parent + " >>";
        } else {
            const QByteArray below = level == bottom ? ref(2) : ref(level + 1);
            // Each node has /Count 1, since one page lies beneath the whole chain.
            objects << "<< /Type /Pages /Count 1 /Kids [" + below + "]" + parent + " >>";
        }
    }
    QByteArray file = "%PDF-1.7\n";
    QList<qint64> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Each offset is taken before the object's "N 0 obj" line is appended, which is where the
        // xref entry has to point.
        offsets << file.size();
        file += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qint64 xref = file.size();
    // The subsection covers objects 0 to N, with object 0 as the free entry; each entry line is 20
    // bytes: a 10-digit offset, a 5-digit generation and a one-letter kind.
    file += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qint64 offset : offsets)
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    file += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
            + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QFile out(path);
    // A short write ends the test program, like a failed open.
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Sets the field named "name" to "Bea" in a copy written beside `path` with ".filled" added, reads
// the copy back, and returns every field as "full name=value", sorted. For MakeFeaturePdf's file
// this gives "agree=Yes" and "name=Bea".
QStringList FilledFormValues(const QString& path)
{
    const QString filledPath = path + QStringLiteral(".filled");
    {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(path).constData());
        QPDFAcroFormDocumentHelper form(pdf);
        // Only a field whose fully qualified name is exactly "name" is changed; with no such field
        // the copy keeps every value.
        for (QPDFFormFieldObjectHelper field : form.getFormFields())
            if (field.getFullyQualifiedName() == "name")
                field.setV(QPDFObjectHandle::newUnicodeString("Bea"));
        const QByteArray name = QFile::encodeName(filledPath);
        QPDFWriter writer(pdf, name.constData());
        writer.write();
    }
    QPDF reread;
    reread.setSuppressWarnings(true);
    reread.processFile(QFile::encodeName(filledPath).constData());
    QStringList values;
    for (QPDFFormFieldObjectHelper field : QPDFAcroFormDocumentHelper(reread).getFormFields()) {
        QPDFObjectHandle value = field.getValue();
        // Name values such as a check box's state come out through getName, text through
        // getUTF8Value.
        values << QString::fromStdString(
            field.getFullyQualifiedName() + "="
            + (value.isName() ? value.getName() : value.getUTF8Value()));
    }
    // Sorting makes the result independent of the order in which qpdf lists the fields.
    values.sort();
    return values;
}
