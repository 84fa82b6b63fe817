// SPDX-License-Identifier: GPL-3.0-or-later
#include "TakeInventory.h"

#include "PdfWalk.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

namespace {

using Handle = QPDFObjectHandle;
using Target = PdfInventory::Target;

// More XMP than any document carries; past it the packet counts as unreadable.
constexpr size_t kMaxMetadataBytes = size_t(64) << 20;

// Longer texts travel as digests: a title or address a hostile file repeats
// many times must not make a large inventory.
constexpr int kMaxTextLength = 256;

// Texts up to kMaxTextLength characters come back unchanged; longer ones become "sha256:" followed
// by the hex SHA-256 of their UTF-8 bytes. A 300-character title thus turns into a 71-character
// string, and equal long texts still compare equal.
QString shortText(const QString& text)
{
    if (text.size() <= kMaxTextLength)
        return text;
    return QStringLiteral("sha256:")
           + QString::fromLatin1(
               QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Anything that is not a string gives an empty text, so an absent entry and one of the wrong type
// read alike.
QString textOf(Handle value)
{
    return value.isString() ? shortText(QString::fromStdString(value.getUTF8Value())) : QString();
}

double rounded(double value)
{
    return std::isfinite(value) ? std::round(value * 100) / 100 : value;
}

// Drops the leading slash of a PDF name, so /Link gives "Link"; anything other than a name gives
// an empty text.
QString nameOf(Handle value)
{
    return value.isName() ? QString::fromStdString(value.getName().substr(1)) : QString();
}

// A sink Pipeline with no successor. It hashes every byte written to it and keeps a running byte
// count across all writes.
class DigestPipeline final : public Pipeline
{
public:
    DigestPipeline()
        : Pipeline("digest", nullptr)
    {
    }
    void write(unsigned char const* data, size_t length) override
    {
        // The count is checked after adding, so data of exactly kMaxMetadataBytes passes. The
        // chunk that crosses the limit throws before it is hashed, and digestOf turns that into
        // "unreadable".
        m_bytes += length;
        if (m_bytes > kMaxMetadataBytes)
            throw std::length_error("metadata too large");
        m_hash.addData(
            QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length)));
    }
    // Nothing is buffered, so there is nothing to flush.
    void finish() override {}
    QString result() const { return QString::fromLatin1(m_hash.result().toHex()); }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    size_t m_bytes = 0;
};

// Streams only; any other object gives an empty digest.
QString digestOf(Handle stream)
{
    if (!stream.isStream())
        return {};
    try {
        // First tries the decoded data. pipeStreamData returns false when the filters cannot be
        // decoded, and the pipeline may already hold part of the data then.
        DigestPipeline decoded;
        if (stream.pipeStreamData(&decoded, 0, qpdf_dl_generalized, true))
            return decoded.result();
        // A fresh pipeline is used so that partial decoded bytes from the failed attempt do not
        // mix into the raw digest. The "raw:" prefix keeps a raw digest from ever equalling a
        // decoded one.
        DigestPipeline raw;
        stream.pipeStreamData(&raw, 0, qpdf_dl_none, true);
        return QStringLiteral("raw:") + raw.result();
    } catch (const std::length_error&) {
        return QStringLiteral("unreadable");
    }
}

// Digests of whole entries (an /AA dictionary, a thread, an output intent)
// as a reader sees them, so that the input's and a rewrite's compare: a page
// stands for its index, a destination or bead for its place on the page as
// it shows, a stream for its decoded data, and numbers are rounded. Shared
// objects are written out at each use (a rewrite may merge or split
// copies), loops are cut, and one budget bounds all digests of a document.
class Digester
{
public:
    Digester(const std::vector<PdfPage>& pages, const std::map<QPDFObjGen, int>& index)
        : m_pages(pages)
        , m_index(index)
    {
    }

    // A null object gives an empty digest, which callers treat as "entry absent".
    QString digest(Handle value)
    {
        if (value.isNull())
            return {};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Each token is hashed together with its terminating NUL, so the tokens "ab","c" and
        // "a","bc" give different digests.
        auto add = [&hash](const std::string& token) {
            hash.addData(QByteArrayView(token.data(), qsizetype(token.size() + 1)));
        };
        // The walk uses an explicit stack rather than recursion, so deep or hostile nesting cannot
        // exhaust the call stack. Closing tokens are pushed as steps of their own so that they are
        // emitted after the contents they close.
        struct Step
        {
            Handle object; // unset for a token
            std::string token;
            // Set only on the closing step of an indirect object. Popping that step removes the
            // object from `path`, so `path` holds just the objects enclosing the current step.
            QPDFObjGen leaves; // the object whose contents end with the token
        };
        std::vector<Step> pending{{value, {}, {}}};
        std::set<QPDFObjGen> path;
        while (!pending.empty()) {
            // Copied before the pop, since pop_back destroys the element.
            Step step = pending.back();
            pending.pop_back();
            if (!step.object.isInitialized()) {
                add(step.token);
                // For closing tokens of direct objects `leaves` is default-constructed, and
                // erasing it from `path` changes nothing.
                path.erase(step.leaves);
                continue;
            }
            // The budget belongs to the Digester, so it is shared by every digest of one document.
            // It counts object steps but not tokens. Once it is spent, each later digest call also
            // hits this branch at its first step, and all such digests become the hash of "too
            // large" alone.
            if (--m_budget < 0) {
                add("too large");
                break;
            }
            Handle object = step.object;
            const int page = pageOf(object);
            // Page objects are written as their index, not their contents. This happens before the
            // loop check, so pages never enter `path`, and a page reached from many places still
            // reads as "page N" each time.
            if (page >= 0) {
                add("page " + std::to_string(page));
                continue;
            }
            if (object.isIndirect()) {
                // An object already on the enclosing chain is a cycle and becomes "loop". An
                // object met again on a different branch is written out in full once more.
                if (!path.insert(object.getObjGen()).second) {
                    add("loop");
                    continue;
                }
                // Pushed before the contents, so the stack pops it only after all of them.
                pending.push_back({Handle(), "", object.getObjGen()});
            }
            DestinationView view;
            // An array whose first item is a known page is tried as a destination and written as
            // it shows on that page. When MapDestination rejects it, it falls through and is
            // digested as a plain array.
            if (object.isArray() && object.getArrayNItems() > 0
                && pageOf(object.getArrayItem(0)) >= 0) {
                const PdfPage& on = m_pages[size_t(pageOf(object.getArrayItem(0)))];
                if (MapDestination(object, on, ViewOf(on), view)) {
                    // Example: a page-2 destination of kind XYZ at (72, 700) with no zoom gives
                    // "destination 2 XYZ 72.00 700.00 null", assuming the view carries those three
                    // numbers.
                    std::string token = "destination "
                                        + std::to_string(pageOf(object.getArrayItem(0))) + " "
                                        + view.kind;
                    for (double number : view.numbers)
                        token += " " + numberText(number);
                    add(token);
                    continue;
                }
            }
            if (object.isArray()) {
                add("[");
                // "]" goes on the stack first, so it pops last. The items are pushed in reverse,
                // so they pop in array order.
                pending.push_back({Handle(), "]", {}});
                for (int i = object.getArrayNItems() - 1; i >= 0; --i)
                    pending.push_back({object.getArrayItem(i), {}, {}});
                continue;
            }
            if (object.isDictionary() || object.isStream()) {
                Handle dict = object.isStream() ? object.getDict() : object;
                add("<<");
                // ">>" is pushed first and the data token next, so a stream reads as "<<", its
                // sorted keys, its data digest, then ">>".
                pending.push_back({Handle(), ">>", {}});
                if (object.isStream())
                    pending.push_back({Handle(), "data " + streamDigest(object), {}});
                std::vector<std::string> keys;
                for (const std::string& key : dict.getKeys())
                    keys.push_back(key);
                // Keys are sorted so that key order in the file does not affect the digest. They
                // are pushed in reverse so that they are emitted ascending.
                std::sort(keys.begin(), keys.end());
                // A dictionary whose /P is a known page and whose /R is an array is treated as an
                // article bead.
                const bool bead = pageOf(Entry(dict, "/P")) >= 0 && Entry(dict, "/R").isArray();
                for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
                    // These keys only describe how the stream is encoded. The data is digested
                    // decoded, so a rewrite that re-encodes a stream still matches.
                    if (object.isStream()
                        && (*key == "/Length" || *key == "/Filter" || *key == "/DecodeParms"
                            || *key == "/DL"))
                        continue;
                    // The bead's rectangle is written in page-view coordinates, combined with its
                    // key in a single token, in place of the raw /R array.
                    if (bead && *key == "/R") {
                        pending.push_back({Handle(), "/R " + beadPlace(dict), {}});
                        continue;
                    }
                    // The value is pushed before its key, so the key token is emitted first.
                    pending.push_back({dict.getKey(*key), {}, {}});
                    pending.push_back({Handle(), *key, {}});
                }
                continue;
            }
            // Scalars: numbers go through numberText, strings are emitted as UTF-8 in parentheses,
            // and names, booleans, null and other objects use their unparsed PDF form.
            if (object.isNumber())
                add(numberText(object.getNumericValue()));
            else if (object.isString())
                add("(" + object.getUTF8Value() + ")");
            else
                add(object.unparse());
        }
        return QString::fromLatin1(hash.result().toHex());
    }

private:
    int pageOf(Handle object) const
    {
        // Only indirect objects can be pages listed in the index; a direct dictionary never counts
        // as a page.
        if (!object.isIndirect())
            return -1;
        auto found = m_index.find(object.getObjGen());
        return found == m_index.end() ? -1 : found->second;
    }

    static std::string numberText(double number)
    {
        // Fixed two decimals, so 3 and 3.0 both give "3.00". Non-finite values give "null".
        return std::isfinite(number) ? QString::number(rounded(number), 'f', 2).toStdString()
                                     : std::string("null");
    }

    // A bead's rectangle as it shows on its page.
    std::string beadPlace(Handle bead) const
    {
        double box[4];
        // When /R does not read as a box, the bead's place is "none".
        if (!ReadBox(Entry(bead, "/R"), box))
            return "none";
        // The index lookup cannot fail here, because beadPlace is only called when /P was found to
        // be a known page.
        const PdfPage& on = m_pages[size_t(pageOf(Entry(bead, "/P")))];
        // Both corners are mapped, then the minimum and maximum are taken per axis, because
        // rotation can swap them. Mapped corners (500, 100) and (200, 300) give "200.00 100.00
        // 500.00 300.00".
        const auto [x0, y0] = MapPoint(on, ViewOf(on), box[0], box[1]);
        const auto [x1, y1] = MapPoint(on, ViewOf(on), box[2], box[3]);
        return numberText(std::fmin(x0, x1)) + " " + numberText(std::fmin(y0, y1)) + " "
               + numberText(std::fmax(x0, x1)) + " " + numberText(std::fmax(y0, y1));
    }

    std::string streamDigest(Handle stream)
    {
        // Digests are cached per object, so a stream written out at each of its uses is decoded
        // only once per document.
        auto found = m_streams.find(stream.getObjGen());
        if (found == m_streams.end())
            found = m_streams.emplace(stream.getObjGen(), digestOf(stream).toStdString()).first;
        return found->second;
    }

    // These are references into the owning Reader's members, which therefore must be constructed
    // before the Digester and outlive it.
    const std::vector<PdfPage>& m_pages;
    const std::map<QPDFObjGen, int>& m_index;
    long long m_budget = 4 * kMaxWalkItems;
    std::map<QPDFObjGen, std::string> m_streams;
};

// The device colour families ("RGB", "CMYK") a colour space uses directly.
void deviceFamiliesOf(Handle space, std::set<std::string>& families)
{
    // An indexed space is judged by its base, the second item: [/Indexed /DeviceRGB 255 ...]
    // counts as RGB.
    if (space.isArray() && space.getArrayNItems() > 1
        && space.getArrayItem(0).isNameAndEquals("/Indexed"))
        space = space.getArrayItem(1);
    // Only named device spaces count. /RGB and /CMYK are the short forms used by inline images.
    // Gray and any array-form space other than /Indexed add nothing.
    if (space.isNameAndEquals("/DeviceRGB") || space.isNameAndEquals("/RGB"))
        families.insert("RGB");
    else if (space.isNameAndEquals("/DeviceCMYK") || space.isNameAndEquals("/CMYK"))
        families.insert("CMYK");
}

class DeviceColourReader final : public QPDFObjectHandle::ParserCallbacks
{
public:
    explicit DeviceColourReader(std::set<std::string>& families)
        : m_families(families)
    {
    }
    // Operands pile up until an operator arrives. The operator then decides, using its operands,
    // and the pile is cleared.
    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            m_operands.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        // rg/RG set RGB and k/K set CMYK colours directly. For cs/CS only the last operand is
        // checked, so a name such as /DeviceRGB counts here, while a resource name counts through
        // the /ColorSpace dictionary in coloursFit.
        if (op == "rg" || op == "RG")
            m_families.insert("RGB");
        else if (op == "k" || op == "K")
            m_families.insert("CMYK");
        else if ((op == "cs" || op == "CS") && !m_operands.empty())
            deviceFamiliesOf(m_operands.back(), m_families);
        // Cleared after every operator, including ones that are ignored, so operands never leak
        // into the next operator.
        m_operands.clear();
    }
    void handleEOF() override {}

private:
    std::set<std::string>& m_families;
    std::vector<Handle> m_operands;
};

class Reader
{
public:
    // m_pages is filled before m_index because PageIndexes reads it; this relies on the order in
    // which the members are declared.
    explicit Reader(QPDF& pdf)
        : m_pdf(pdf)
        , m_pages(PdfPages(pdf))
        , m_index(PageIndexes(m_pages))
    {
        Handle root = pdf.getRoot();
        // Named destinations come from the name tree first. Name-tree keys that are not strings
        // are skipped.
        for (auto [key, value] : TreeItems(Entry(Entry(root, "/Names"), "/Dests"), "/Names"))
            if (key.isString())
                m_named.emplace(key.getStringValue(), value);
        // The older /Dests dictionary comes second. Its keys are names, so the slash is dropped.
        // emplace never overwrites, so on a duplicate name the name tree's entry wins.
        Handle old = Entry(root, "/Dests");
        if (old.isDictionary())
            for (const std::string& key : old.getKeys())
                m_named.emplace(key.substr(1), Entry(old, key));
    }

    PdfInventory read()
    {
        PdfInventory inventory;
        Handle root = m_pdf.getRoot();
        // Each page records its width and height as box differences, along with its rotation.
        for (const PdfPage& page : m_pages)
            inventory.pages.append(
                {page.box[2] - page.box[0], page.box[3] - page.box[1], page.rotation, {}});
        readOutline(Entry(root, "/Outlines"), inventory);
        std::set<QPDFObjGen> widgetsOnPages;
        // Annotations are read before the form because readForm needs the set of widgets that
        // pages actually list.
        readAnnotations(inventory, widgetsOnPages);
        readForm(Entry(root, "/AcroForm"), widgetsOnPages, inventory);
        for (auto [name, destination] : m_named) {
            // The values are already destinations, so names are not followed again.
            inventory.destinations.insert(shortText(QString::fromStdString(name)),
                                          destinationOf(destination, false));
        }
        readLabels(Entry(root, "/PageLabels"), inventory);
        for (auto [key, value] :
             TreeItems(Entry(Entry(root, "/Names"), "/EmbeddedFiles"), "/Names"))
            inventory.attachments.append(textOf(key));
        inventory.attachments.sort();
        readStructure(Entry(root, "/StructTreeRoot"), inventory);
        // Marked only when /MarkInfo /Marked is the boolean true; a missing or non-boolean entry
        // reads as false.
        inventory.marked = Entry(Entry(root, "/MarkInfo"), "/Marked").isBool()
                           && Entry(Entry(root, "/MarkInfo"), "/Marked").getBoolValue();
        Handle groups = Entry(Entry(root, "/OCProperties"), "/OCGs");
        if (groups.isArray())
            for (int i = 0; i < groups.getArrayNItems() && i < kMaxWalkItems; ++i)
                inventory.layers.append(textOf(Entry(groups.getArrayItem(i), "/Name")));
        inventory.layers.sort();
        inventory.language = textOf(Entry(root, "/Lang"));
        readInformation(Entry(m_pdf.getTrailer(), "/Info"), inventory);
        inventory.metadata = digestOf(Entry(root, "/Metadata"));
        readOpening(root, inventory);
        // Runs last. Its image walk and its colour check draw on the shared m_walkBudget in that
        // order.
        readEntries(root, inventory);
        return inventory;
    }

private:
    int pageOf(Handle page) const
    {
        if (!page.isIndirect())
            return -1;
        auto found = m_index.find(page.getObjGen());
        return found == m_index.end() ? -1 : found->second;
    }

    // A destination: an explicit one, a name of one or a dictionary holding
    // one. Names are followed once.
    Target destinationOf(Handle destination, bool followName) const
    {
        // A name is looked up as a string key or without its slash. An unknown name gives a GoTo
        // target with page -1.
        if (followName && (destination.isString() || destination.isName())) {
            const std::string key = destination.isString() ? destination.getStringValue()
                                                           : destination.getName().substr(1);
            auto found = m_named.find(key);
            if (found == m_named.end())
                return {-1, QStringLiteral("GoTo"), {}, {}, {}};
            destination = found->second;
        }
        // A dictionary holds its destination under /D.
        if (destination.isDictionary())
            destination = Entry(destination, "/D");
        const int page = destination.isArray() && destination.getArrayNItems() > 0
                             ? pageOf(destination.getArrayItem(0))
                             : -1;
        // A destination that does not start with a known page gives the same page -1 GoTo target
        // as an unknown name.
        if (page < 0)
            return {-1, QStringLiteral("GoTo"), {}, {}, {}};
        Target target{page, {}, {}, {}, {}};
        const PdfPage& on = m_pages[size_t(page)];
        DestinationView view;
        // The fit kind and the view numbers are filled only when MapDestination accepts the
        // destination; otherwise only the page is kept.
        if (MapDestination(destination, on, ViewOf(on), view)) {
            target.fit = QString::fromStdString(view.kind);
            for (double number : view.numbers)
                target.view.append(rounded(number));
        }
        return target;
    }

    Target actionOf(Handle action) const
    {
        // A missing or malformed action gives a default Target.
        if (!action.isDictionary())
            return {};
        const QString kind = nameOf(Entry(action, "/S"));
        // GoTo actions follow names, since /D may be a named destination.
        if (kind == QLatin1String("GoTo"))
            return destinationOf(Entry(action, "/D"), true);
        // URI actions keep the address, shortened like any text. Other action kinds keep only
        // their kind.
        if (kind == QLatin1String("URI"))
            return {-1, kind, textOf(Entry(action, "/URI")), {}, {}};
        return {-1, kind, {}, {}, {}};
    }

    Target targetOf(Handle holder) const
    {
        // /Dest takes precedence over /A when a holder has both.
        return holder.hasKey("/Dest") ? destinationOf(Entry(holder, "/Dest"), true)
                                      : actionOf(Entry(holder, "/A"));
    }

    void readOutline(Handle outlines, PdfInventory& inventory) const
    {
        // A depth-first walk in reading order. On descending into a child, the item's next sibling
        // is saved so that the walk can resume there. Items that are not dictionaries, or that
        // were already seen (loops), resume from the latest saved sibling. Example: A with
        // children B and C, then D, visits A, B, C, D.
        std::set<QPDFObjGen> seen;
        std::vector<Handle> siblingsLeft;
        Handle item = Entry(outlines, "/First");
        // At most kMaxWalkItems bookmarks are recorded, however the tree is shaped.
        while (inventory.bookmarks.size() < kMaxWalkItems) {
            if (!item.isDictionary() || !VisitOnce(seen, item)) {
                if (siblingsLeft.empty())
                    break;
                item = siblingsLeft.back();
                siblingsLeft.pop_back();
                continue;
            }
            inventory.bookmarks.append({textOf(Entry(item, "/Title")), targetOf(item)});
            Handle child = Entry(item, "/First");
            if (child.isDictionary()) {
                siblingsLeft.push_back(Entry(item, "/Next"));
                item = child;
            } else {
                item = Entry(item, "/Next");
            }
        }
    }

    // Each annotation object counts once, on the first page that lists it.
    void readAnnotations(PdfInventory& inventory, std::set<QPDFObjGen>& widgets) const
    {
        // `met` spans all pages, so an annotation listed on two pages counts for the first only.
        std::set<QPDFObjGen> met;
        int seen = 0;
        for (size_t page = 0; page < m_pages.size(); ++page) {
            Handle pageObject = m_pages[page].object;
            Handle annotations = Entry(pageObject, "/Annots");
            if (!annotations.isArray())
                continue;
            const int count = annotations.getArrayNItems();
            // `seen` counts entries across all pages, so no more than kMaxWalkItems - 1 entries
            // are examined per document.
            for (int i = 0; i < count && ++seen < kMaxWalkItems; ++i) {
                Handle annotation = annotations.getArrayItem(i);
                if (!annotation.isDictionary() || !VisitOnce(met, annotation))
                    continue;
                const QString subtype = shortText(nameOf(Entry(annotation, "/Subtype")));
                // Links are recorded with their targets and kept apart from the other annotations.
                if (subtype == QLatin1String("Link")) {
                    inventory.links.append({int(page), targetOf(annotation)});
                    continue;
                }
                // Widgets are remembered for readForm, and they are still listed as annotations.
                if (subtype == QLatin1String("Widget"))
                    widgets.insert(annotation.getObjGen());
                inventory.annotations.append({subtype, int(page)});
            }
        }
        // Sorting makes both lists independent of the order of the /Annots arrays.
        std::sort(inventory.links.begin(), inventory.links.end());
        std::sort(inventory.annotations.begin(), inventory.annotations.end());
    }

    // A field is a node with a name; its kids without one are its widgets.
    static void readForm(Handle form, const std::set<QPDFObjGen>& widgetsOnPages,
                         PdfInventory& inventory)
    {
        std::set<QPDFObjGen> seen;
        // Each pending entry carries the full name of its parent field. The fields are pushed in
        // reverse so that they pop in array order.
        std::vector<std::pair<Handle, QString>> pending;
        Handle fields = Entry(form, "/Fields");
        if (fields.isArray())
            for (int i = fields.getArrayNItems() - 1; i >= 0; --i)
                pending.emplace_back(fields.getArrayItem(i), QString());
        int nodes = 0;
        while (!pending.empty() && ++nodes < kMaxWalkItems) {
            auto [field, parentName] = pending.back();
            pending.pop_back();
            if (!field.isDictionary() || !VisitOnce(seen, field))
                continue;
            const QString name = textOf(Entry(field, "/T"));
            // Name parts are joined with a dot, and an empty part is skipped: parent "a" with kid
            // "b" gives "a.b", and with an unnamed kid it stays "a".
            const QString fullName = parentName.isEmpty() ? name
                                     : name.isEmpty()     ? parentName
                                                          : parentName + QLatin1Char('.') + name;
            std::vector<Handle> widgets;
            // A field merged with its widget is its own widget.
            if (Entry(field, "/Subtype").isNameAndEquals("/Widget"))
                widgets.push_back(field);
            bool terminal = true;
            Handle kids = Entry(field, "/Kids");
            for (int i = kids.isArray() ? kids.getArrayNItems() - 1 : -1; i >= 0; --i) {
                Handle kid = kids.getArrayItem(i);
                // A kid with /T is a child field, which makes this node non-terminal. Dictionary
                // kids without /T are widgets, each taken once.
                if (kid.isDictionary() && kid.hasKey("/T")) {
                    terminal = false;
                    pending.emplace_back(kid, fullName);
                } else if (kid.isDictionary() && VisitOnce(seen, kid)) {
                    widgets.push_back(kid);
                }
            }
            // Only terminal fields count, and the widgets collected for a non-terminal node are
            // discarded.
            if (!terminal)
                continue;
            ++inventory.fieldCount;
            inventory.fieldNames.append(shortText(fullName));
            for (Handle widget : widgets) {
                ++inventory.widgetCount;
                // The form is fillable once any widget of a terminal field also appears in some
                // page's /Annots.
                inventory.fillable = inventory.fillable || widgetsOnPages.count(widget.getObjGen());
            }
        }
        inventory.fieldNames.sort();
    }

    static void readLabels(Handle labels, PdfInventory& inventory)
    {
        // Each /Nums pair gives the first page index the label applies to. The value's /S is the
        // style, /P the prefix and /St the start number, which defaults to 1.
        for (auto [key, value] : TreeItems(labels, "/Nums")) {
            if (!key.isInteger() || !value.isDictionary())
                continue;
            Handle start = Entry(value, "/St");
            inventory.pageLabels.append({key.getIntValueAsInt(), nameOf(Entry(value, "/S")),
                                         textOf(Entry(value, "/P")),
                                         start.isInteger() ? start.getIntValueAsInt() : 1});
        }
    }

    static void readStructure(Handle tree, PdfInventory& inventory)
    {
        // The tree counts as present whenever its root is a dictionary, even if no elements are
        // found.
        inventory.structureTree = tree.isDictionary();
        std::set<QPDFObjGen> seen;
        std::vector<Handle> pending{Entry(tree, "/K")};
        int nodes = 0;
        while (!pending.empty() && ++nodes < kMaxWalkItems) {
            Handle node = pending.back();
            pending.pop_back();
            if (!VisitOnce(seen, node))
                continue;
            if (node.isArray()) {
                for (int i = node.getArrayNItems() - 1; i >= 0; --i)
                    pending.push_back(node.getArrayItem(i));
            } else if (node.isDictionary() && node.hasKey("/S")) {
                ++inventory.structureElements;
                pending.push_back(Entry(node, "/K"));
            }
        }
    }

    void readInformation(Handle info, PdfInventory& inventory)
    {
        if (!info.isDictionary())
            return;
        for (const std::string& key : info.getKeys()) {
            // Which program wrote the file, and when, is the rewrite's to say.
            if (key == "/Producer" || key == "/ModDate")
                continue;
            Handle value = info.getKey(key);
            // Strings are shortened, non-strings are digested as a whole, and null is skipped.
            const QString text = value.isString() ? textOf(value)
                                 : value.isNull() ? QString()
                                                  : m_digester.digest(value);
            // An entry with empty text is not recorded, so an empty title reads the same as an
            // absent one.
            if (!text.isEmpty())
                inventory.information.insert(shortText(QString::fromStdString(key.substr(1))),
                                             text);
        }
    }

    // The entries of the feature table that are taken as a whole, the
    // images' metadata and alternates, and whether the colours fit the
    // output intents.
    void readEntries(Handle root, PdfInventory& inventory)
    {
        // Images are collected per page before the entries are visited, because several feature
        // entries may need them.
        std::vector<std::vector<Handle>> images(m_pages.size());
        for (size_t page = 0; page < m_pages.size(); ++page)
            images[page] = imagesOf(m_pages[page].object);
        VisitFeatureEntries([&](const FeatureEntry& entry, EntryPlace place, const char* key,
                                const QString& name) {
            switch (place) {
            case EntryPlace::Catalog:
                // Itemised entries are compared item by item elsewhere; here only whole entries
                // are digested, and an absent entry gives an empty digest and is left out.
                if (!entry.itemised) {
                    const QString digest = m_digester.digest(Entry(root, key));
                    if (!digest.isEmpty())
                        inventory.entries.insert(name, digest);
                }
                break;
            case EntryPlace::NameTree:
                if (!entry.itemised) {
                    // The tree's leaves are flattened into one array of alternating keys and
                    // values, so a rewrite that splits the tree differently still gives the same
                    // digest. An empty tree is left out.
                    Handle items = Handle::newArray();
                    for (auto [item, value] :
                         TreeItems(Entry(Entry(root, "/Names"), key), "/Names")) {
                        items.appendItem(item);
                        items.appendItem(value);
                    }
                    if (items.getArrayNItems() > 0)
                        inventory.entries.insert(name, m_digester.digest(items));
                }
                break;
            case EntryPlace::Page:
                for (size_t page = 0; page < m_pages.size(); ++page) {
                    const QString digest = m_digester.digest(Entry(m_pages[page].object, key));
                    if (!digest.isEmpty())
                        inventory.pages[int(page)].entries.insert(name, digest);
                }
                break;
            case EntryPlace::PageImages:
                for (size_t page = 0; page < m_pages.size(); ++page) {
                    const QString digest = imagesDigest(images[page], key);
                    if (!digest.isEmpty())
                        inventory.pages[int(page)].entries.insert(name, digest);
                }
                break;
            }
        });
        Handle intents = Entry(root, "/OutputIntents");
        // Without output intents, coloursFitIntent keeps the default value of PdfInventory.
        if (intents.isArray() && intents.getArrayNItems() > 0)
            inventory.coloursFitIntent = coloursFit(intents);
    }

    // The images a page draws from its resources, through forms, each once.
    std::vector<Handle> imagesOf(Handle page)
    {
        // `seen` is per page, so an image drawn through two forms counts once, but an image shared
        // by two pages counts on each.
        std::vector<Handle> images;
        std::set<QPDFObjGen> seen;
        std::vector<Handle> pending{Entry(Entry(page, "/Resources"), "/XObject")};
        // m_walkBudget is shared across the whole document and with coloursFit, so once it is
        // spent later pages yield no images.
        while (!pending.empty() && m_walkBudget-- > 0) {
            Handle objects = pending.back();
            pending.pop_back();
            if (!objects.isDictionary())
                continue;
            for (const std::string& key : objects.getKeys()) {
                Handle object = objects.getKey(key);
                if (!object.isStream() || !VisitOnce(seen, object))
                    continue;
                Handle dict = object.getDict();
                if (Entry(dict, "/Subtype").isNameAndEquals("/Image"))
                    images.push_back(object);
                else if (Entry(dict, "/Subtype").isNameAndEquals("/Form"))
                    pending.push_back(Entry(Entry(dict, "/Resources"), "/XObject"));
            }
        }
        return images;
    }

    // The entry `key` of a page's images: each distinct digest once, as the
    // lossless rewrite merges equal images; empty when none has it.
    QString imagesDigest(const std::vector<Handle>& images, const char* key)
    {
        // Images without the entry add nothing.
        QStringList digests;
        for (Handle image : images) {
            const QString digest = m_digester.digest(Entry(image.getDict(), key));
            if (!digest.isEmpty())
                digests.append(digest);
        }
        // Sorting and removing duplicates make the result independent of drawing order and
        // repeats. Two 64-character digests join to 129 characters and stay readable; five would
        // join to 324 and become a single sha256 digest.
        digests.sort();
        digests.removeDuplicates();
        return digests.isEmpty() ? QString() : shortText(digests.join(QLatin1Char(' ')));
    }

    // Whether every device colour family the pages use directly is one an
    // output intent's profile describes (gray fits any).
    bool coloursFit(Handle intents)
    {
        std::set<int> components;
        for (int i = 0; i < intents.getArrayNItems() && i < kMaxWalkItems; ++i) {
            // /N is read from the profile handle first and re-read from the stream's dictionary
            // when the profile is a stream. Intents without an integer /N add no component count.
            Handle count = Entry(Entry(intents.getArrayItem(i), "/DestOutputProfile"), "/N");
            if (Entry(intents.getArrayItem(i), "/DestOutputProfile").isStream())
                count = Entry(Entry(intents.getArrayItem(i), "/DestOutputProfile").getDict(), "/N");
            if (count.isInteger())
                components.insert(count.getIntValueAsInt());
        }
        std::set<std::string> families;
        // `seen` spans all pages, so each XObject is examined once per document.
        std::set<QPDFObjGen> seen;
        for (const PdfPage& page : m_pages) {
            std::vector<Handle> holders{page.object};
            while (!holders.empty() && m_walkBudget-- > 0) {
                Handle holder = holders.back();
                holders.pop_back();
                // Holders are pages or XObject streams; streams keep /Resources in their
                // dictionary.
                Handle resources = holder.isStream() ? Entry(holder.getDict(), "/Resources")
                                                     : Entry(holder, "/Resources");
                Handle spaces = Entry(resources, "/ColorSpace");
                if (spaces.isDictionary())
                    for (const std::string& key : spaces.getKeys())
                        deviceFamiliesOf(spaces.getKey(key), families);
                Handle objects = Entry(resources, "/XObject");
                if (objects.isDictionary()) {
                    for (const std::string& key : objects.getKeys()) {
                        Handle object = objects.getKey(key);
                        if (!object.isStream() || !VisitOnce(seen, object))
                            continue;
                        // Images contribute their colour space. Any other XObject stream is pushed
                        // as a holder, and its resources and content are read in turn.
                        if (Entry(object.getDict(), "/Subtype").isNameAndEquals("/Image"))
                            deviceFamiliesOf(Entry(object.getDict(), "/ColorSpace"), families);
                        else
                            holders.push_back(object);
                    }
                }
                DeviceColourReader reader(families);
                // Content that fails to parse keeps the families found before the fault.
                try {
                    if (holder.isStream())
                        holder.parseAsContents(&reader);
                    else if (Entry(holder, "/Contents").isStream()
                             || Entry(holder, "/Contents").isArray())
                        Handle::parseContentStream(Entry(holder, "/Contents"), &reader);
                } catch (const std::exception&) {
                    // What was read before the fault counts.
                }
            }
        }
        // RGB use needs a profile with 3 components and CMYK use needs one with 4. With only a
        // CMYK profile (/N 4) and a page that uses rg, the result is false.
        return (!families.count("RGB") || components.count(3))
               && (!families.count("CMYK") || components.count(4));
    }

    void readOpening(Handle root, PdfInventory& inventory) const
    {
        Handle open = Entry(root, "/OpenAction");
        // An array is an explicit destination, taken without following names; a dictionary is an
        // action.
        inventory.openAction = open.isArray() || open.isDictionary();
        if (open.isArray())
            inventory.openTarget = destinationOf(open, false);
        else if (open.isDictionary())
            inventory.openTarget = actionOf(open);
        inventory.pageMode = nameOf(Entry(root, "/PageMode"));
        // Absent or non-name values read as the defaults, so an explicit default and an absent
        // entry compare equal.
        if (inventory.pageMode.isEmpty())
            inventory.pageMode = QStringLiteral("UseNone");
        inventory.pageLayout = nameOf(Entry(root, "/PageLayout"));
        if (inventory.pageLayout.isEmpty())
            inventory.pageLayout = QStringLiteral("SinglePage");
        Handle preferences = Entry(root, "/ViewerPreferences");
        if (!preferences.isDictionary())
            return;
        for (const std::string& key : preferences.getKeys()) {
            Handle value = Entry(preferences, key);
            // Dictionary and stream values are skipped. The others are recorded as "Key=value"
            // with the unparsed value cut to 200 characters, then sorted.
            if (value.isDictionary() || value.isStream())
                continue;
            inventory.viewerPreferences.append(QString::fromStdString(key.substr(1))
                                               + QLatin1Char('=')
                                               + QString::fromStdString(value.unparse()).left(200));
        }
        inventory.viewerPreferences.sort();
    }

    QPDF& m_pdf;
    std::vector<PdfPage> m_pages;
    std::map<QPDFObjGen, int> m_index;
    std::map<std::string, Handle> m_named;
    // Declared after m_pages and m_index, so those members exist when the Digester takes
    // references to them.
    Digester m_digester{m_pages, m_index};
    // Bounds imagesOf and coloursFit together, across all pages of the document.
    long long m_walkBudget = kMaxWalkItems;
};

} // namespace

PdfInventory TakeInventory(QPDF& pdf)
{
    // A fresh Reader per call, so the budgets and the stream cache start anew for each document.
    return Reader(pdf).read();
}
