// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/RestoreFeatures.h"

#include "reduce/Inventory.h"
#include "reduce/PdfWalk.h"

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

using Handle = QPDFObjectHandle;

// Hands a copied stream the raw data of the stream it was copied from, when
// the output is written.
class ForeignStreamData final : public QPDFObjectHandle::StreamDataProvider
{
public:
    // Keyed by the output stream's object id; each copied stream is new, so each key is added only
    // once.
    void add(QPDFObjGen local, Handle foreign) { m_sources.emplace(local, foreign); }
    void provideStreamData(QPDFObjGen const& local, Pipeline* pipeline) override
    {
        // The data is piped raw, without decoding, so the copy must carry the source's /Filter and
        // /DecodeParms, which fill gives it.
        m_sources.at(local).pipeStreamData(pipeline, 0, qpdf_dl_none);
    }

private:
    std::map<QPDFObjGen, Handle> m_sources;
};

// Copies objects of one document into another, without recursion. A page
// of the input becomes the output's page of the same index; other pages and
// page-tree nodes become null. Each input object is copied once, so that
// whatever refers to it (a field and its page, a popup and its parent)
// refers to the same copy.
class Copier
{
public:
    // Seeded with the page map, so that anything referring to an input page ends up referring to
    // the output page with the same index.
    Copier(QPDF& to, std::map<QPDFObjGen, Handle> pages)
        : m_to(to)
        , m_copies(std::move(pages))
        , m_data(std::make_shared<ForeignStreamData>())
    {
    }

    // shell makes the top copy and queues each container; filling a container may queue more, and
    // the loop ends when the queue is empty, so deep nesting does not grow the call stack.
    Handle copy(Handle foreign)
    {
        Handle copied = shell(foreign);
        while (!m_unfilled.empty()) {
            auto [from, to] = m_unfilled.back();
            m_unfilled.pop_back();
            fill(from, to);
        }
        return copied;
    }

private:
    // The copy of `foreign`, its contents still to come for containers.
    Handle shell(Handle foreign)
    {
        // An indirect object already copied, or a page seeded from the map, is reused; this also
        // ends reference cycles.
        if (foreign.isIndirect()) {
            auto found = m_copies.find(foreign.getObjGen());
            if (found != m_copies.end())
                return found->second;
        }
        Handle copied;
        if (foreign.isStream()) {
            copied = m_to.newStream();
            m_data->add(copied.getObjGen(), foreign);
        } else if (foreign.isDictionary()) {
            // Pages in the map were found above; any other page or page-tree node copies as null.
            Handle type = Entry(foreign, "/Type");
            if (type.isNameAndEquals("/Page") || type.isNameAndEquals("/Pages"))
                copied = Handle::newNull();
            else
                copied = Handle::newDictionary();
        } else if (foreign.isArray()) {
            copied = Handle::newArray();
        } else {
            // Scalars need no filling: an indirect one becomes a direct copy parsed from its
            // resolved text, a direct one a shallow copy.
            return foreign.isIndirect() ? Handle::parse(foreign.unparseResolved())
                                        : foreign.shallowCopy();
        }
        // Null copies are not queued, as they have nothing to fill.
        if (!copied.isNull())
            m_unfilled.emplace_back(foreign, copied);
        // Recorded before filling, so a reference back to this object found while filling resolves
        // to the same copy.
        if (foreign.isIndirect()) {
            if (!copied.isIndirect() && !copied.isNull())
                copied = m_to.makeIndirectObject(copied);
            m_copies.emplace(foreign.getObjGen(), copied);
        }
        return copied;
    }

    void fill(Handle from, Handle to)
    {
        if (from.isArray()) {
            const int count = from.getArrayNItems();
            for (int i = 0; i < count; ++i)
                to.appendItem(shell(from.getArrayItem(i)));
            return;
        }
        // A stream's dictionary is filled like any dictionary.
        Handle fromDict = from.isStream() ? from.getDict() : from;
        Handle toDict = to.isStream() ? to.getDict() : to;
        for (const std::string& key : fromDict.getKeys()) {
            // /Length is left out; qpdf works it out when it writes the replaced stream data.
            if (!(from.isStream() && key == "/Length"))
                toDict.replaceKey(key, shell(Entry(fromDict, key)));
        }
        // The provider supplies the source's encoded bytes at write time, with the filter and
        // decode parameters just copied.
        if (to.isStream())
            to.replaceStreamData(m_data, Entry(toDict, "/Filter"), Entry(toDict, "/DecodeParms"));
    }

    QPDF& m_to;
    std::map<QPDFObjGen, Handle> m_copies;
    std::shared_ptr<ForeignStreamData> m_data;
    std::vector<std::pair<Handle, Handle>> m_unfilled;
};

// The marked content a page's own content stream carries: the ids that tie
// it to the structure tree and the names of the layers it belongs to.
struct MarkedContent
{
    // A multiset, so that an id used twice on one page compares unequal to one used once.
    std::multiset<long long> ids;
    std::vector<std::string> layers;
};

class MarkedContentReader final : public QPDFObjectHandle::ParserCallbacks
{
public:
    // Operands pile up until their operator; every operator clears them.
    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            m_operands.push_back(object);
            return;
        }
        // For BDC the tag and properties are the last two operands: /OC with a name records a
        // layer, and a dictionary with an integer /MCID records an id.
        if (object.getOperatorValue() == "BDC" && m_operands.size() >= 2) {
            Handle tag = m_operands[m_operands.size() - 2];
            Handle properties = m_operands.back();
            if (tag.isNameAndEquals("/OC") && properties.isName())
                m_found.layers.push_back(properties.getName());
            else if (properties.isDictionary() && Entry(properties, "/MCID").isInteger())
                m_found.ids.insert(Entry(properties, "/MCID").getIntValue());
        }
        m_operands.clear();
    }
    void handleEOF() override {}
    MarkedContent found() const { return m_found; }

private:
    std::vector<Handle> m_operands;
    MarkedContent m_found;
};

MarkedContent markedContentOf(Handle page)
{
    MarkedContentReader reader;
    Handle contents = Entry(page, "/Contents");
    // Contents may be one stream or an array of streams; anything else gives empty marked content.
    if (contents.isStream() || contents.isArray()) {
        try {
            Handle::parseContentStream(contents, &reader);
        } catch (const std::exception&) {
            // What was read before the fault still counts; the rest compares unequal.
        }
    }
    return reader.found();
}

bool sameGeometry(const PdfPage& a, const PdfPage& b)
{
    // Each box edge may differ by 0.01; the rotation must match exactly.
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a.box[i] - b.box[i]) > 0.01)
            return false;
    return a.rotation == b.rotation;
}

// Where a point of `from`'s user space shows, in `to`'s user space, when the
// two pages show the same.
std::pair<double, double> mapPoint(const PdfPage& from, const PdfPage& to, double x, double y)
{
    const double* b = from.box;
    // u and v are the point's place measured from the shown page's lower-left corner. Example: box
    // [0 0 612 792] turned 90, point (100, 200) gives u = 200, v = 512.
    double u = x - b[0], v = y - b[1];
    if (from.rotation == 90)
        u = y - b[1], v = b[2] - x;
    else if (from.rotation == 180)
        u = b[2] - x, v = b[3] - y;
    else if (from.rotation == 270)
        u = b[3] - y, v = x - b[0];
    const double* c = to.box;
    // Undoes the turn of `to`. Example: u = 200, v = 512 on box [0 0 612 792] turned 90 gives (612
    // - 512, 200) = (100, 200), the point above.
    switch (to.rotation) {
    case 90:
        return {c[2] - v, u + c[1]};
    case 180:
        return {c[2] - u, c[3] - v};
    case 270:
        return {v + c[0], c[3] - u};
    default:
        return {u + c[0], v + c[1]};
    }
}

std::optional<std::array<double, 4>> rectOf(Handle annotation)
{
    double box[4];
    // Nullopt when /Rect is not a readable box.
    if (!ReadBox(Entry(annotation, "/Rect"), box))
        return std::nullopt;
    return std::array<double, 4>{box[0], box[1], box[2], box[3]};
}

// Whether the two pages show the same size, however each is laid out.
bool showAlike(const PdfPage& a, const PdfPage& b)
{
    auto shown = [](const PdfPage& page, int axis) {
        // Axis 0 is the shown width, 1 the shown height; a page turned 90 or 270 swaps them.
        // Example: box [0 0 612 792] turned 90 shows 792 wide.
        const int turned = page.rotation % 180 == 0 ? axis : 1 - axis;
        return page.box[turned + 2] - page.box[turned];
    };
    // Each shown side may differ by less than one unit.
    return std::fabs(shown(a, 0) - shown(b, 0)) < 1 && std::fabs(shown(a, 1) - shown(b, 1)) < 1;
}

void mapPoints(Handle points, const PdfPage& from, const PdfPage& to)
{
    const int count = points.isArray() ? points.getArrayNItems() : 0;
    // Taken in pairs; a trailing odd item is left alone, as is any pair that is not two numbers.
    for (int i = 0; i + 1 < count; i += 2) {
        Handle x = points.getArrayItem(i);
        Handle y = points.getArrayItem(i + 1);
        if (!x.isNumber() || !y.isNumber())
            continue;
        const auto [mappedX, mappedY]
            = mapPoint(from, to, x.getNumericValue(), y.getNumericValue());
        // Written rounded to three decimals.
        points.setArrayItem(i, Handle::newReal(mappedX, 3));
        points.setArrayItem(i + 1, Handle::newReal(mappedY, 3));
    }
}

// Moves a copied annotation from `from`'s user space into `to`'s, where the
// rewrite drew the page turned or moved: its rectangle and points, and its
// appearance turned with the page's content.
void place(Handle annotation, const PdfPage& from, const PdfPage& to)
{
    if (const auto rect = rectOf(annotation)) {
        // The corners are mapped one by one and then ordered, since a turn can swap which corner
        // is lower-left.
        const auto [x0, y0] = mapPoint(from, to, (*rect)[0], (*rect)[1]);
        const auto [x1, y1] = mapPoint(from, to, (*rect)[2], (*rect)[3]);
        annotation.replaceKey(
            "/Rect", Handle::newArray(Handle::Rectangle(std::min(x0, x1), std::min(y0, y1),
                                                        std::max(x0, x1), std::max(y0, y1))));
    }
    for (const char* key : {"/QuadPoints", "/Vertices", "/L", "/CL"})
        mapPoints(Entry(annotation, key), from, to);
    Handle ink = Entry(annotation, "/InkList");
    for (int i = 0; ink.isArray() && i < ink.getArrayNItems(); ++i)
        mapPoints(ink.getArrayItem(i), from, to);
    // With the same rotation the annotation only moves, and its appearance needs no turn.
    if (from.rotation == to.rotation)
        return;
    // The turn alone: where the unit vectors go.
    const auto [ox, oy] = mapPoint(from, to, 0, 0);
    const auto [ax, ay] = mapPoint(from, to, 1, 0);
    const auto [cx, cy] = mapPoint(from, to, 0, 1);
    const double turn[4] = {ax - ox, ay - oy, cx - ox, cy - oy};
    std::set<QPDFObjGen> turned;
    auto turnAppearance = [&](Handle stream) {
        // Each appearance stream is turned once, even when several states or keys share it.
        if (!stream.isStream() || !turned.insert(stream.getObjGen()).second)
            return;
        // A missing /Matrix, or one that is not six numbers, counts as the identity; a non-number
        // item keeps its identity value.
        double m[6] = {1, 0, 0, 1, 0, 0};
        Handle matrix = Entry(stream.getDict(), "/Matrix");
        for (int k = 0; matrix.isArray() && matrix.getArrayNItems() == 6 && k < 6; ++k)
            if (matrix.getArrayItem(k).isNumber())
                m[k] = matrix.getArrayItem(k).getNumericValue();
        // The new matrix is the old one followed by the turn, with the translation turned too.
        stream.getDict().replaceKey("/Matrix",
                                    Handle::newArray(std::vector<Handle>{
                                        Handle::newReal(m[0] * turn[0] + m[1] * turn[2], 5),
                                        Handle::newReal(m[0] * turn[1] + m[1] * turn[3], 5),
                                        Handle::newReal(m[2] * turn[0] + m[3] * turn[2], 5),
                                        Handle::newReal(m[2] * turn[1] + m[3] * turn[3], 5),
                                        Handle::newReal(m[4] * turn[0] + m[5] * turn[2], 5),
                                        Handle::newReal(m[4] * turn[1] + m[5] * turn[3], 5)}));
    };
    Handle appearances = Entry(annotation, "/AP");
    // Each appearance is either one stream or a dictionary of streams, one per state.
    for (const char* key : {"/N", "/R", "/D"}) {
        Handle appearance = Entry(appearances, key);
        turnAppearance(appearance);
        if (appearance.isDictionary())
            for (const std::string& state : appearance.getKeys())
                turnAppearance(appearance.getKey(state));
    }
    // A field drawn anew when filled in is drawn turned as well.
    if (Entry(annotation, "/Subtype").isNameAndEquals("/Widget")) {
        // From the turn's x-axis image: with turn = {0, -1, 1, 0}, turn[1] is -1, giving 270.
        const int degrees = turn[1] > 0.5 ? 90 : turn[1] < -0.5 ? 270 : turn[0] < 0 ? 180 : 0;
        if (!Entry(annotation, "/MK").isDictionary())
            annotation.replaceKey("/MK", Handle::newDictionary());
        Handle was = Entry(Entry(annotation, "/MK"), "/R");
        const int before = was.isInteger() ? static_cast<int>(was.getIntValue()) : 0;
        // Added and kept within 0 to 359: a field at 90 turned by 270 ends at 0.
        Entry(annotation, "/MK")
            .replaceKey("/R", Handle::newInteger(((before + degrees) % 360 + 360) % 360));
    }
}

// Whether a copy of `annotation` shows on `to` as it did on `from`.
bool placeable(Handle annotation, const PdfPage& from, const PdfPage& to)
{
    constexpr long long kNoRotate = 16;
    Handle flags = Entry(annotation, "/F");
    // An annotation with the NoRotate flag stays upright however its page turns.
    const bool upright = flags.isInteger() && (flags.getIntValue() & kNoRotate) != 0;
    // Same geometry always fits; otherwise the shown size must match, and an upright annotation
    // must not meet a change of rotation.
    return sameGeometry(from, to)
           || (showAlike(from, to) && !(upright && from.rotation != to.rotation));
}

// Whether `kept`, an annotation of the output page, is `original` of the
// input page, moved as the page was.
bool sameAnnotation(Handle original, const PdfPage& from, Handle kept, const PdfPage& to)
{
    if (Entry(original, "/Subtype").unparse() != Entry(kept, "/Subtype").unparse())
        return false;
    const auto a = rectOf(original);
    const auto b = rectOf(kept);
    // Two annotations without a rectangle count as the same; one without cannot match one with.
    if (!a || !b)
        return !a && !b;
    const auto [x0, y0] = mapPoint(from, to, (*a)[0], (*a)[1]);
    const auto [x1, y1] = mapPoint(from, to, (*a)[2], (*a)[3]);
    // Each edge of the mapped rectangle must lie within this slack of the kept one's.
    constexpr double kSlack = 1.5; // rewrites round coordinates
    return std::fabs(std::min(x0, x1) - (*b)[0]) < kSlack
           && std::fabs(std::min(y0, y1) - (*b)[1]) < kSlack
           && std::fabs(std::max(x0, x1) - (*b)[2]) < kSlack
           && std::fabs(std::max(y0, y1) - (*b)[3]) < kSlack;
}

// Whether a viewer shows the annotation's own appearance, which a rewrite may
// then have drawn into the page.
bool showsAppearance(Handle annotation)
{
    constexpr long long kHidden = 2;
    constexpr long long kNoView = 32;
    Handle flags = Entry(annotation, "/F");
    // Hidden or NoView flags mean a viewer shows nothing.
    if (flags.isInteger() && (flags.getIntValue() & (kHidden | kNoView)) != 0)
        return false;
    Handle appearance = Entry(Entry(annotation, "/AP"), "/N");
    const auto rect = rectOf(annotation);
    // Needs a normal appearance and a rectangle of nonzero width and height.
    return (appearance.isStream() || appearance.isDictionary()) && rect && (*rect)[2] > (*rect)[0]
           && (*rect)[3] > (*rect)[1];
}

QString featureOf(Handle annotation)
{
    Handle subtype = Entry(annotation, "/Subtype");
    if (subtype.isNameAndEquals("/Link"))
        return QStringLiteral("links");
    if (subtype.isNameAndEquals("/Widget"))
        return QStringLiteral("form fields");
    // Every subtype other than links and widgets counts as comments.
    return QStringLiteral("comments");
}

std::vector<Handle> annotationsOf(Handle page)
{
    std::vector<Handle> found;
    Handle annotations = Entry(page, "/Annots");
    const int count = annotations.isArray() ? annotations.getArrayNItems() : 0;
    // At most kMaxWalkItems entries are looked at, and entries that are not dictionaries are
    // skipped.
    for (int i = 0; i < count && i < kMaxWalkItems; ++i)
        if (annotations.getArrayItem(i).isDictionary())
            found.push_back(annotations.getArrayItem(i));
    return found;
}

class Restorer
{
public:
    // m_copier is declared after both page lists, so pageMap runs once they are already filled.
    Restorer(QPDF& input, QPDF& output, DroppedAnnotations dropped)
        : m_input(input)
        , m_output(output)
        , m_dropped(dropped)
        , m_inPages(PdfPages(input))
        , m_outPages(PdfPages(output))
        , m_copier(output, pageMap())
    {
    }

    QStringList restore(QStringList* lackedBefore)
    {
        // The input's inventory is taken once and compared before and after restoring.
        const PdfInventory before = TakeInventory(m_input);
        const QStringList missing = MissingFeatures(before, TakeInventory(m_output));
        if (lackedBefore)
            *lackedBefore = missing;
        // With nothing missing, or page counts that differ, pages cannot be paired, and nothing is
        // changed.
        if (missing.isEmpty() || m_inPages.size() != m_outPages.size())
            return missing;
        auto lacks = [&](const char* words) { return missing.contains(QLatin1String(words)); };
        if (lacks("bookmarks"))
            restoreKey(m_input.getRoot(), m_output.getRoot(), "/Outlines");
        if (lacks("named destinations")) {
            restoreKey(m_input.getRoot(), m_output.getRoot(), "/Dests");
            // Named destinations may lie in the catalog's /Dests or in the name tree's /Dests;
            // both are restored.
            restoreKey(Entry(m_input.getRoot(), "/Names"), namesOfOutput(), "/Dests");
        }
        if (lacks("attachments"))
            restoreKey(Entry(m_input.getRoot(), "/Names"), namesOfOutput(), "/EmbeddedFiles");
        if (lacks("page labels"))
            restoreKey(m_input.getRoot(), m_output.getRoot(), "/PageLabels");
        if (lacks("document language"))
            restoreKey(m_input.getRoot(), m_output.getRoot(), "/Lang");
        if (lacks("XMP metadata"))
            restoreKey(m_input.getRoot(), m_output.getRoot(), "/Metadata");
        if (lacks("opening view")) {
            for (const char* key :
                 {"/OpenAction", "/PageMode", "/PageLayout", "/ViewerPreferences"})
                restoreKey(m_input.getRoot(), m_output.getRoot(), key);
        }
        if (lacks("document information"))
            restoreInformation();
        // Tags and layers share one page-by-page comparison of marked content.
        if (lacks("tags") || lacks("layers"))
            restoreMarkedContent(lacks("tags"), lacks("layers"));
        if (lacks("links") || lacks("comments") || lacks("form fields"))
            restoreAnnotations(lacks("links"), lacks("comments"), lacks("form fields"));
        // A refused feature counts as still missing even when the later inventory no longer
        // reports it.
        QStringList still = MissingFeatures(before, TakeInventory(m_output));
        for (const QString& feature : m_refused)
            if (!still.contains(feature))
                still.append(feature);
        return still;
    }

private:
    std::map<QPDFObjGen, Handle> pageMap() const
    {
        std::map<QPDFObjGen, Handle> map;
        // Pairs up to the shorter list; restore changes pages only when the counts are equal.
        for (size_t i = 0; i < m_inPages.size() && i < m_outPages.size(); ++i)
            map.emplace(m_inPages[i].object.getObjGen(), m_outPages[i].object);
        return map;
    }

    // Makes `to`'s entry `key` a copy of `from`'s, or takes it away.
    void restoreKey(Handle from, Handle to, const std::string& key)
    {
        Handle value = Entry(from, key);
        // A key the input lacks is taken from the output too, so the rewrite's own version does
        // not stay.
        if (value.isNull())
            to.removeKey(key);
        else
            to.replaceKey(key, m_copier.copy(value));
    }

    Handle namesOfOutput()
    {
        Handle root = m_output.getRoot();
        // A /Names dictionary is made when the output has none.
        if (!Entry(root, "/Names").isDictionary())
            root.replaceKey("/Names", Handle::newDictionary());
        return Entry(root, "/Names");
    }

    void restoreInformation()
    {
        Handle from = Entry(m_input.getTrailer(), "/Info");
        Handle to = Entry(m_output.getTrailer(), "/Info");
        if (!to.isDictionary()) {
            to = m_output.makeIndirectObject(Handle::newDictionary());
            m_output.getTrailer().replaceKey("/Info", to);
        }
        // Only these four string entries are copied; the output's other information entries stay.
        for (const char* key : {"/Title", "/Author", "/Subject", "/Keywords"})
            if (from.isDictionary() && Entry(from, key).isString())
                to.replaceKey(key, Entry(from, key).shallowCopy());
    }

    // Tags and layers refer to marked content in the pages; only where each
    // output page carries the same as its input page do they still hold.
    void restoreMarkedContent(bool tags, bool layers)
    {
        bool sameIds = true;
        bool sameLayers = true;
        size_t ids = 0;
        size_t layerUses = 0;
        for (size_t i = 0; i < m_inPages.size(); ++i) {
            const MarkedContent in = markedContentOf(m_inPages[i].object);
            const MarkedContent out = markedContentOf(m_outPages[i].object);
            // Ids compare as multisets, layer names in their order of use.
            sameIds = sameIds && in.ids == out.ids;
            sameLayers = sameLayers && in.layers == out.layers;
            ids += in.ids.size();
            layerUses += in.layers.size();
        }
        // Tags are refused when any page's ids differ, or when the input uses none at all.
        if (tags && (!sameIds || ids == 0)) {
            m_refused.append(QStringLiteral("tags"));
        } else if (tags) {
            restoreKey(m_input.getRoot(), m_output.getRoot(), "/StructTreeRoot");
            restoreKey(m_input.getRoot(), m_output.getRoot(), "/MarkInfo");
            // Each page's /StructParents is copied so its key into the structure tree's parent
            // tree still matches.
            for (size_t i = 0; i < m_inPages.size(); ++i)
                restoreKey(m_inPages[i].object, m_outPages[i].object, "/StructParents");
        }
        // Layers are refused on the same terms: any page differing, or no layer used anywhere.
        if (layers && (!sameLayers || layerUses == 0)) {
            m_refused.append(QStringLiteral("layers"));
        } else if (layers) {
            restoreKey(m_input.getRoot(), m_output.getRoot(), "/OCProperties");
            // The output's pages name their layers as the input's do; lead
            // those names to the restored groups.
            for (size_t i = 0; i < m_inPages.size(); ++i) {
                Handle from = Entry(Entry(m_inPages[i].object, "/Resources"), "/Properties");
                Handle to = Entry(m_outPages[i].object, "/Resources");
                // A page without input properties or output resources is skipped.
                if (!from.isDictionary() || !to.isDictionary())
                    continue;
                if (!Entry(to, "/Properties").isDictionary())
                    to.replaceKey("/Properties", Handle::newDictionary());
                // Each layer name used in the input page's content is copied into the output
                // page's resources; a name the input lacks is removed there.
                for (const std::string& name : markedContentOf(m_inPages[i].object).layers)
                    restoreKey(from, Entry(to, "/Properties"), name);
            }
        }
    }

    void restoreAnnotations(bool links, bool comments, bool fields)
    {
        auto wanted = [&](Handle annotation) {
            const QString feature = featureOf(annotation);
            return (links && feature == QLatin1String("links"))
                   || (comments && feature == QLatin1String("comments"))
                   || (fields && feature == QLatin1String("form fields"));
        };
        // Plan every page before changing any, so that a kind found not to
        // be restorable on one page stays as the rewrite left it on all.
        struct Plan
        {
            std::vector<Handle> present; // the output page's annotations
            std::vector<bool> keep;
            std::vector<Handle> add; // the input's, to be copied
        };
        std::vector<Plan> plans(m_inPages.size());
        for (size_t i = 0; i < m_inPages.size(); ++i) {
            Plan& plan = plans[i];
            plan.present = annotationsOf(m_outPages[i].object);
            plan.keep.assign(plan.present.size(), false);
            // matched keeps one output annotation from standing for two input annotations.
            std::vector<bool> matched(plan.present.size(), false);
            const bool alike = showAlike(m_inPages[i], m_outPages[i]);
            for (Handle original : annotationsOf(m_inPages[i].object)) {
                if (!wanted(original))
                    continue;
                const bool link = Entry(original, "/Subtype").isNameAndEquals("/Link");
                bool kept = false;
                for (size_t j = 0; j < plan.present.size() && !kept; ++j) {
                    kept
                        = !matched[j]
                          && sameAnnotation(original, m_inPages[i], plan.present[j], m_outPages[i]);
                    matched[j] = matched[j] || kept;
                    // A link the rewrite kept may lead elsewhere: the input's
                    // replaces it.
                    plan.keep[j] = plan.keep[j] || (kept && !(link && alike));
                }
                // A kept annotation needs no copy; a link on alike pages goes on to be added
                // afresh.
                if (kept && !(link && alike))
                    continue;
                // Refused when the copy would not show as before, or when a dropped annotation's
                // appearance may already be drawn into the page and would show twice.
                if (!placeable(original, m_inPages[i], m_outPages[i])
                    || (!kept && m_dropped == DroppedAnnotations::MayBeDrawn
                        && showsAppearance(original)))
                    refuse(featureOf(original));
                else
                    plan.add.push_back(original);
            }
        }
        for (size_t i = 0; i < m_inPages.size(); ++i) {
            Plan& plan = plans[i];
            std::vector<Handle> result;
            for (size_t j = 0; j < plan.present.size(); ++j) {
                Handle present = plan.present[j];
                // An output annotation stays when kept, when of a kind not being restored, or when
                // its kind was refused on any page.
                if (plan.keep[j] || !wanted(present) || m_refused.contains(featureOf(present)))
                    result.push_back(present);
            }
            for (Handle original : plan.add) {
                // Refusals are checked again here, as one may have come from a later page during
                // planning.
                if (m_refused.contains(featureOf(original)))
                    continue;
                result.push_back(m_copier.copy(original));
                // Only pages whose geometry differs need the copy moved.
                if (!sameGeometry(m_inPages[i], m_outPages[i]))
                    place(result.back(), m_inPages[i], m_outPages[i]);
            }
            // A page left with no annotations loses its /Annots key.
            if (result.empty())
                m_outPages[i].object.removeKey("/Annots");
            else
                m_outPages[i].object.replaceKey("/Annots", Handle::newArray(result));
        }
        // Copied after the widgets, so the fields the form refers to resolve to the same copies
        // the pages now hold.
        if (fields && !m_refused.contains(QLatin1String("form fields")))
            restoreKey(m_input.getRoot(), m_output.getRoot(), "/AcroForm");
    }

    void refuse(const QString& feature)
    {
        // Each feature is listed once.
        if (!m_refused.contains(feature))
            m_refused.append(feature);
    }

    QPDF& m_input;
    QPDF& m_output;
    DroppedAnnotations m_dropped;
    std::vector<PdfPage> m_inPages;
    std::vector<PdfPage> m_outPages;
    Copier m_copier;
    QStringList m_refused;
};

} // namespace

QStringList RestoreFeatures(QPDF& input, QPDF& output, DroppedAnnotations dropped,
                            QStringList* lackedBefore)
{
    // A Restorer lives only for this one call.
    return Restorer(input, output, dropped).restore(lackedBefore);
}
