// SPDX-License-Identifier: GPL-3.0-or-later
#include "RestoreFeatures.h"

#include "PdfWalk.h"
#include "TakeInventory.h"

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace {

using Handle = QPDFObjectHandle;

// Hands a copied stream the raw data of the stream it was copied from, when
// the output is written.
class ForeignStreamData final : public QPDFObjectHandle::StreamDataProvider
{
public:
    void add(QPDFObjGen local, Handle foreign) { m_sources.emplace(local, foreign); }
    Handle source(QPDFObjGen local) const { return m_sources.at(local); }
    void provideStreamData(QPDFObjGen const& local, Pipeline* pipeline) override
    {
        m_sources.at(local).pipeStreamData(pipeline, 0, qpdf_dl_none);
    }

private:
    std::map<QPDFObjGen, Handle> m_sources;
};

bool sameGeometry(const PdfPage& a, const PdfPage& b)
{
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a.box[i] - b.box[i]) > 0.01)
            return false;
    return a.rotation == b.rotation;
}

// Copies objects of one document into another, without recursion. A page
// of the input becomes the output's page of the same index; other pages and
// page-tree nodes become null. Each input object is copied once, so that
// whatever refers to it (a field and its page, a popup and its parent)
// refers to the same copy. Where the rewrite moved or turned a page, every
// destination that leads to it (bookmarks, named destinations, links,
// actions, the opening view) and every article bead on it is moved with the
// page, once.
class Copier
{
public:
    Copier(QPDF& to, const std::vector<PdfPage>& from, const std::vector<PdfPage>& onto)
        : m_to(to)
        , m_from(from)
        , m_onto(onto)
        , m_data(std::make_shared<ForeignStreamData>())
    {
        for (size_t i = 0; i < from.size() && i < onto.size(); ++i) {
            m_copies.emplace(from[i].object.getObjGen(), onto[i].object);
            m_pageIndex.emplace(from[i].object.getObjGen(), i);
        }
    }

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

    // A second copy of `copied`, a stream this copier made, whose contents
    // the two copies share.
    Handle duplicate(Handle copied)
    {
        Handle again = m_to.newStream();
        again.replaceDict(copied.getDict().shallowCopy());
        m_data->add(again.getObjGen(), m_data->source(copied.getObjGen()));
        again.replaceStreamData(m_data, Entry(again.getDict(), "/Filter"),
                                Entry(again.getDict(), "/DecodeParms"));
        return again;
    }

private:
    // The copy of `foreign`, its contents still to come for containers.
    Handle shell(Handle foreign)
    {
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
            Handle type = Entry(foreign, "/Type");
            if (type.isNameAndEquals("/Page") || type.isNameAndEquals("/Pages"))
                copied = Handle::newNull();
            else
                copied = Handle::newDictionary();
        } else if (foreign.isArray()) {
            copied = Handle::newArray();
        } else {
            return foreign.isIndirect() ? Handle::parse(foreign.unparseResolved())
                                        : foreign.shallowCopy();
        }
        if (!copied.isNull())
            m_unfilled.emplace_back(foreign, copied);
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
            moveDestination(from, to);
            return;
        }
        Handle fromDict = from.isStream() ? from.getDict() : from;
        Handle toDict = to.isStream() ? to.getDict() : to;
        for (const std::string& key : fromDict.getKeys()) {
            if (!(from.isStream() && key == "/Length"))
                toDict.replaceKey(key, shell(Entry(fromDict, key)));
        }
        if (to.isStream())
            to.replaceStreamData(m_data, Entry(toDict, "/Filter"), Entry(toDict, "/DecodeParms"));
        else
            moveBead(from, to);
    }

    // The input page `page` is, and the output page of the same index.
    std::optional<std::pair<const PdfPage*, const PdfPage*>> pagesOf(Handle page) const
    {
        if (!page.isIndirect())
            return std::nullopt;
        auto found = m_pageIndex.find(page.getObjGen());
        if (found == m_pageIndex.end())
            return std::nullopt;
        return std::pair{&m_from[found->second], &m_onto[found->second]};
    }

    // [page /Kind numbers...]: the numbers mapped onto the output's page.
    void moveDestination(Handle from, Handle to)
    {
        const auto pages = from.getArrayNItems() > 0 ? pagesOf(from.getArrayItem(0)) : std::nullopt;
        DestinationView view;
        if (!pages || sameGeometry(*pages->first, *pages->second)
            || !MapDestination(from, *pages->first, *pages->second, view))
            return;
        std::vector<Handle> items{to.getArrayItem(0), Handle::newName("/" + view.kind)};
        for (double number : view.numbers)
            items.push_back(std::isfinite(number) ? Handle::newReal(number, 3) : Handle::newNull());
        to.setArrayFromVector(items);
    }

    // An article bead's rectangle, in its page's user space.
    void moveBead(Handle from, Handle to)
    {
        const auto pages = pagesOf(Entry(from, "/P"));
        double box[4];
        if (!pages || sameGeometry(*pages->first, *pages->second)
            || !ReadBox(Entry(from, "/R"), box))
            return;
        const auto [x0, y0] = MapPoint(*pages->first, *pages->second, box[0], box[1]);
        const auto [x1, y1] = MapPoint(*pages->first, *pages->second, box[2], box[3]);
        to.replaceKey("/R",
                      Handle::newArray(Handle::Rectangle(std::min(x0, x1), std::min(y0, y1),
                                                         std::max(x0, x1), std::max(y0, y1))));
    }

    QPDF& m_to;
    const std::vector<PdfPage>& m_from;
    const std::vector<PdfPage>& m_onto;
    std::map<QPDFObjGen, Handle> m_copies;
    std::map<QPDFObjGen, size_t> m_pageIndex;
    std::shared_ptr<ForeignStreamData> m_data;
    std::vector<std::pair<Handle, Handle>> m_unfilled;
};

// The marked content a page's own content stream carries: the ids that tie
// it to the structure tree and the names of the layers it belongs to.
struct MarkedContent
{
    std::multiset<long long> ids;
    std::vector<std::string> layers;
};

class MarkedContentReader final : public QPDFObjectHandle::ParserCallbacks
{
public:
    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            m_operands.push_back(object);
            return;
        }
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
    if (contents.isStream() || contents.isArray()) {
        try {
            Handle::parseContentStream(contents, &reader);
        } catch (const std::exception&) {
            // What was read before the fault still counts; the rest compares unequal.
        }
    }
    return reader.found();
}

std::optional<std::array<double, 4>> rectOf(Handle annotation)
{
    double box[4];
    if (!ReadBox(Entry(annotation, "/Rect"), box))
        return std::nullopt;
    return std::array<double, 4>{box[0], box[1], box[2], box[3]};
}

// Whether the two pages show the same size, however each is laid out.
bool showAlike(const PdfPage& a, const PdfPage& b)
{
    auto shown = [](const PdfPage& page, int axis) {
        const int turned = page.rotation % 180 == 0 ? axis : 1 - axis;
        return page.box[turned + 2] - page.box[turned];
    };
    return std::fabs(shown(a, 0) - shown(b, 0)) < 1 && std::fabs(shown(a, 1) - shown(b, 1)) < 1;
}

void mapPoints(Handle points, const PdfPage& from, const PdfPage& to)
{
    const int count = points.isArray() ? points.getArrayNItems() : 0;
    for (int i = 0; i + 1 < count; i += 2) {
        Handle x = points.getArrayItem(i);
        Handle y = points.getArrayItem(i + 1);
        if (!x.isNumber() || !y.isNumber())
            continue;
        const auto [mappedX, mappedY]
            = MapPoint(from, to, x.getNumericValue(), y.getNumericValue());
        points.setArrayItem(i, Handle::newReal(mappedX, 3));
        points.setArrayItem(i + 1, Handle::newReal(mappedY, 3));
    }
}

// Moves a copied annotation from `from`'s user space into `to`'s, where the
// rewrite drew the page turned or moved: its rectangle and points.
void move(Handle annotation, const PdfPage& from, const PdfPage& to)
{
    if (const auto rect = rectOf(annotation)) {
        const auto [x0, y0] = MapPoint(from, to, (*rect)[0], (*rect)[1]);
        const auto [x1, y1] = MapPoint(from, to, (*rect)[2], (*rect)[3]);
        annotation.replaceKey(
            "/Rect", Handle::newArray(Handle::Rectangle(std::min(x0, x1), std::min(y0, y1),
                                                        std::max(x0, x1), std::max(y0, y1))));
    }
    for (const char* key : {"/QuadPoints", "/Vertices", "/L", "/CL"})
        mapPoints(Entry(annotation, key), from, to);
    Handle ink = Entry(annotation, "/InkList");
    for (int i = 0; ink.isArray() && i < ink.getArrayNItems(); ++i)
        mapPoints(ink.getArrayItem(i), from, to);
}

// How far the rewrite turned the page's content, clockwise: 0, 90, 180 or 270.
int turnBetween(const PdfPage& from, const PdfPage& to)
{
    return ((from.rotation - to.rotation) % 360 + 360) % 360;
}

// Turns an appearance stream by `degrees` clockwise, as the page's content
// was: its matrix followed by the turn.
void turnAppearance(Handle stream, int degrees)
{
    // Where the unit vectors go.
    const double turn[4] = {degrees == 0     ? 1.0
                            : degrees == 180 ? -1.0
                                             : 0.0,
                            degrees == 90    ? -1.0
                            : degrees == 270 ? 1.0
                                             : 0.0,
                            degrees == 90    ? 1.0
                            : degrees == 270 ? -1.0
                                             : 0.0,
                            degrees == 0     ? 1.0
                            : degrees == 180 ? -1.0
                                             : 0.0};
    double m[6] = {1, 0, 0, 1, 0, 0};
    Handle matrix = Entry(stream.getDict(), "/Matrix");
    for (int k = 0; matrix.isArray() && matrix.getArrayNItems() == 6 && k < 6; ++k)
        if (matrix.getArrayItem(k).isNumber())
            m[k] = matrix.getArrayItem(k).getNumericValue();
    stream.getDict().replaceKey(
        "/Matrix",
        Handle::newArray(std::vector<Handle>{Handle::newReal(m[0] * turn[0] + m[1] * turn[2], 5),
                                             Handle::newReal(m[0] * turn[1] + m[1] * turn[3], 5),
                                             Handle::newReal(m[2] * turn[0] + m[3] * turn[2], 5),
                                             Handle::newReal(m[2] * turn[1] + m[3] * turn[3], 5),
                                             Handle::newReal(m[4] * turn[0] + m[5] * turn[2], 5),
                                             Handle::newReal(m[4] * turn[1] + m[5] * turn[3], 5)}));
}

// Whether a copy of `annotation` shows on `to` as it did on `from`.
bool placeable(Handle annotation, const PdfPage& from, const PdfPage& to)
{
    constexpr long long kNoRotate = 16;
    Handle flags = Entry(annotation, "/F");
    const bool upright = flags.isInteger() && (flags.getIntValue() & kNoRotate) != 0;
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
    if (!a || !b)
        return !a && !b;
    const auto [x0, y0] = MapPoint(from, to, (*a)[0], (*a)[1]);
    const auto [x1, y1] = MapPoint(from, to, (*a)[2], (*a)[3]);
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
    if (flags.isInteger() && (flags.getIntValue() & (kHidden | kNoView)) != 0)
        return false;
    Handle appearance = Entry(Entry(annotation, "/AP"), "/N");
    const auto rect = rectOf(annotation);
    return (appearance.isStream() || appearance.isDictionary()) && rect && (*rect)[2] > (*rect)[0]
           && (*rect)[3] > (*rect)[1];
}

Feature featureOf(Handle annotation)
{
    Handle subtype = Entry(annotation, "/Subtype");
    if (subtype.isNameAndEquals("/Link"))
        return Feature::Links;
    if (subtype.isNameAndEquals("/Widget"))
        return Feature::FormFields;
    return Feature::Comments;
}

std::vector<Handle> annotationsOf(Handle page)
{
    std::vector<Handle> found;
    Handle annotations = Entry(page, "/Annots");
    const int count = annotations.isArray() ? annotations.getArrayNItems() : 0;
    for (int i = 0; i < count && i < kMaxWalkItems; ++i)
        if (annotations.getArrayItem(i).isDictionary())
            found.push_back(annotations.getArrayItem(i));
    return found;
}

// The names a content stream draws with `Do`, in order.
class DrawnObjectsReader final : public QPDFObjectHandle::ParserCallbacks
{
public:
    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            m_last = object;
            return;
        }
        if (object.getOperatorValue() == "Do" && m_last.isInitialized() && m_last.isName())
            m_names.push_back(m_last.getName());
        m_last = Handle();
    }
    void handleEOF() override {}
    const std::vector<std::string>& names() const { return m_names; }

private:
    Handle m_last;
    std::vector<std::string> m_names;
};

// The images a page draws, through forms, in the order it first draws each.
std::vector<Handle> drawnImages(Handle page)
{
    std::vector<Handle> images;
    std::set<QPDFObjGen> seen;
    // Each holder (the page, a form) with the resources it draws with.
    std::vector<std::pair<Handle, Handle>> pending{{page, Entry(page, "/Resources")}};
    int budget = kMaxWalkItems;
    while (!pending.empty() && --budget > 0) {
        auto [holder, resources] = pending.back();
        pending.pop_back();
        DrawnObjectsReader reader;
        try {
            if (holder.isStream())
                holder.parseAsContents(&reader);
            else if (Entry(holder, "/Contents").isStream() || Entry(holder, "/Contents").isArray())
                Handle::parseContentStream(Entry(holder, "/Contents"), &reader);
        } catch (const std::exception&) {
            // What was read before the fault counts.
        }
        std::vector<std::pair<Handle, Handle>> forms;
        for (const std::string& name : reader.names()) {
            Handle object = Entry(Entry(resources, "/XObject"), name);
            if (!object.isStream() || !VisitOnce(seen, object))
                continue;
            Handle dict = object.getDict();
            if (Entry(dict, "/Subtype").isNameAndEquals("/Image")) {
                images.push_back(object);
            } else if (Entry(dict, "/Subtype").isNameAndEquals("/Form")) {
                Handle own = Entry(dict, "/Resources");
                forms.emplace_back(object, own.isDictionary() ? own : resources);
            }
        }
        // Forms are read in the order they are drawn.
        pending.insert(pending.end(), forms.rbegin(), forms.rend());
    }
    return images;
}

class Restorer
{
public:
    Restorer(QPDF& input, QPDF& output, DroppedAnnotations dropped,
             RestoreInventories& inventories)
        : m_input(input)
        , m_output(output)
        , m_dropped(dropped)
        , m_inventories(inventories)
        , m_inPages(PdfPages(input))
        , m_outPages(PdfPages(output))
        , m_copier(output, m_inPages, m_outPages)
    {
    }

    QStringList restore(QStringList* lackedBefore)
    {
        const PdfInventory before
            = m_inventories.input ? *m_inventories.input : m_inventories.take(m_input);
        const PdfInventory rewritten = m_inventories.take(m_output);
        const QList<Feature> missing = LackedFeatures(before, rewritten);
        if (lackedBefore)
            *lackedBefore = FeatureWords(missing);
        restoreDates();
        if (missing.isEmpty() || m_inPages.size() != m_outPages.size())
            return FeatureWords(missing);
        auto lacks = [&](Feature feature) { return missing.contains(feature); };
        // What is given back as a whole entry; images' entries follow below.
        VisitFeatureEntries([&](const FeatureEntry& entry, EntryPlace place, const char* key,
                                const QString&) {
            if (!lacks(entry.feature))
                return;
            switch (place) {
            case EntryPlace::Catalog:
                restoreKey(m_input.getRoot(), m_output.getRoot(), key);
                break;
            case EntryPlace::NameTree:
                restoreKey(Entry(m_input.getRoot(), "/Names"), namesOfOutput(), key);
                break;
            case EntryPlace::Page:
                for (size_t i = 0; i < m_inPages.size(); ++i)
                    restoreKey(m_inPages[i].object, m_outPages[i].object, key);
                break;
            case EntryPlace::PageImages:
                break;
            }
        });
        if (lacks(Feature::Information))
            restoreInformation();
        if (lacks(Feature::Tags) || lacks(Feature::Layers))
            restoreMarkedContent(lacks(Feature::Tags), lacks(Feature::Layers));
        if (lacks(Feature::Links) || lacks(Feature::Comments) || lacks(Feature::FormFields))
            restoreAnnotations(lacks(Feature::Links), lacks(Feature::Comments),
                               lacks(Feature::FormFields));
        if (lacks(Feature::ImageMetadata) || lacks(Feature::AlternateImages))
            restoreImages(before, rewritten);
        m_inventories.restored = m_inventories.take(m_output);
        QList<Feature> still = LackedFeatures(before, *m_inventories.restored);
        still.append(m_refused);
        return FeatureWords(still);
    }

private:
    // Makes `to`'s entry `key` a copy of `from`'s, or takes it away.
    void restoreKey(Handle from, Handle to, const std::string& key)
    {
        Handle value = Entry(from, key);
        if (value.isNull())
            to.removeKey(key);
        else
            to.replaceKey(key, m_copier.copy(value));
    }

    Handle namesOfOutput()
    {
        Handle root = m_output.getRoot();
        if (!Entry(root, "/Names").isDictionary())
            root.replaceKey("/Names", Handle::newDictionary());
        return Entry(root, "/Names");
    }

    // Every entry but the one that tells which program wrote the file.
    void restoreInformation()
    {
        Handle from = Entry(m_input.getTrailer(), "/Info");
        if (!from.isDictionary())
            return;
        Handle to = informationOfOutput();
        for (const std::string& key : from.getKeys())
            if (key != "/Producer")
                restoreKey(from, to, key);
    }

    // The dates are the input's, or none where it has none: the content is
    // the same, and the dates Ghostscript writes are not the document's.
    void restoreDates()
    {
        Handle from = Entry(m_input.getTrailer(), "/Info");
        Handle to = Entry(m_output.getTrailer(), "/Info");
        if (!to.isDictionary()) {
            if (Entry(from, "/CreationDate").isNull() && Entry(from, "/ModDate").isNull())
                return;
            to = informationOfOutput();
        }
        for (const char* date : {"/CreationDate", "/ModDate"})
            restoreKey(from, to, date);
    }

    Handle informationOfOutput()
    {
        Handle to = Entry(m_output.getTrailer(), "/Info");
        if (!to.isDictionary()) {
            to = m_output.makeIndirectObject(Handle::newDictionary());
            m_output.getTrailer().replaceKey("/Info", to);
        }
        return to;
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
            sameIds = sameIds && in.ids == out.ids;
            sameLayers = sameLayers && in.layers == out.layers;
            ids += in.ids.size();
            layerUses += in.layers.size();
        }
        if (tags && (!sameIds || ids == 0)) {
            refuse(Feature::Tags);
        } else if (tags) {
            restoreKey(m_input.getRoot(), m_output.getRoot(), "/StructTreeRoot");
            restoreKey(m_input.getRoot(), m_output.getRoot(), "/MarkInfo");
            for (size_t i = 0; i < m_inPages.size(); ++i)
                restoreKey(m_inPages[i].object, m_outPages[i].object, "/StructParents");
        }
        if (layers && (!sameLayers || layerUses == 0)) {
            refuse(Feature::Layers);
        } else if (layers) {
            restoreKey(m_input.getRoot(), m_output.getRoot(), "/OCProperties");
            // The output's pages name their layers as the input's do; lead
            // those names to the restored groups.
            for (size_t i = 0; i < m_inPages.size(); ++i) {
                Handle from = Entry(Entry(m_inPages[i].object, "/Resources"), "/Properties");
                Handle to = Entry(m_outPages[i].object, "/Resources");
                if (!from.isDictionary() || !to.isDictionary())
                    continue;
                if (!Entry(to, "/Properties").isDictionary())
                    to.replaceKey("/Properties", Handle::newDictionary());
                for (const std::string& name : markedContentOf(m_inPages[i].object).layers)
                    restoreKey(from, Entry(to, "/Properties"), name);
            }
        }
    }

    void restoreAnnotations(bool links, bool comments, bool fields)
    {
        auto wanted = [&](Handle annotation) {
            const Feature feature = featureOf(annotation);
            return (links && feature == Feature::Links)
                   || (comments && feature == Feature::Comments)
                   || (fields && feature == Feature::FormFields);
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
        std::set<QPDFObjGen> planned;
        for (size_t i = 0; i < m_inPages.size(); ++i) {
            Plan& plan = plans[i];
            plan.present = annotationsOf(m_outPages[i].object);
            plan.keep.assign(plan.present.size(), false);
            std::vector<bool> matched(plan.present.size(), false);
            const bool alike = showAlike(m_inPages[i], m_outPages[i]);
            for (Handle original : annotationsOf(m_inPages[i].object)) {
                // An annotation listed more than once, on one page or on
                // several, is given back and moved once, where the inventory
                // counts it.
                if (!wanted(original) || !VisitOnce(planned, original))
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
                if (kept && !(link && alike))
                    continue;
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
                if (plan.keep[j] || !wanted(present) || m_refused.contains(featureOf(present)))
                    result.push_back(present);
            }
            for (Handle original : plan.add) {
                if (m_refused.contains(featureOf(original)))
                    continue;
                result.push_back(m_copier.copy(original));
                place(result.back(), m_inPages[i], m_outPages[i]);
            }
            if (result.empty())
                m_outPages[i].object.removeKey("/Annots");
            else
                m_outPages[i].object.replaceKey("/Annots", Handle::newArray(result));
        }
        if (fields && !m_refused.contains(Feature::FormFields))
            restoreKey(m_input.getRoot(), m_output.getRoot(), "/AcroForm");
    }

    // Moves a copied annotation with its page, and its appearances with the
    // page's content. An appearance several annotations share is turned
    // once, and copied when they need it turned differently.
    void place(Handle annotation, const PdfPage& from, const PdfPage& to)
    {
        if (!sameGeometry(from, to))
            move(annotation, from, to);
        const int degrees = turnBetween(from, to);
        Handle appearances = Entry(annotation, "/AP");
        for (const char* key : {"/N", "/R", "/D"}) {
            Handle appearance = Entry(appearances, key);
            if (appearance.isStream()) {
                Handle turned = turnedAppearance(appearance, degrees);
                if (turned.getObjGen() != appearance.getObjGen()) {
                    appearances = ownCopy(annotation, "/AP");
                    appearances.replaceKey(key, turned);
                }
            } else if (appearance.isDictionary()) {
                for (const std::string& state : appearance.getKeys()) {
                    Handle look = appearance.getKey(state);
                    if (!look.isStream())
                        continue;
                    Handle turned = turnedAppearance(look, degrees);
                    if (turned.getObjGen() != look.getObjGen()) {
                        appearances = ownCopy(annotation, "/AP");
                        appearance = ownCopy(appearances, key);
                        appearance.replaceKey(state, turned);
                    }
                }
            }
        }
        // A field drawn anew when filled in is drawn turned as well.
        if (degrees != 0 && Entry(annotation, "/Subtype").isNameAndEquals("/Widget")) {
            Handle look = ownCopy(annotation, "/MK");
            Handle was = Entry(look, "/R");
            const int before = was.isInteger() ? static_cast<int>(was.getIntValue()) : 0;
            // Counted anticlockwise.
            look.replaceKey("/R", Handle::newInteger(((before + 360 - degrees) % 360 + 360) % 360));
        }
    }

    // The entry `key` of `holder` as a dictionary of its own, so that a change
    // reaches no other holder that shares it.
    static Handle ownCopy(Handle holder, const std::string& key)
    {
        Handle value = Entry(holder, key);
        Handle own = value.isDictionary() ? value.shallowCopy() : Handle::newDictionary();
        holder.replaceKey(key, own);
        return own;
    }

    // `stream`, a copied appearance, turned by `degrees`: the stream itself
    // the first time it is met, a copy of it when an earlier use needed it
    // turned otherwise.
    Handle turnedAppearance(Handle stream, int degrees)
    {
        const auto first = m_turns.emplace(stream.getObjGen(), degrees);
        if (first.second) {
            if (degrees != 0)
                turnAppearance(stream, degrees);
            return stream;
        }
        if (first.first->second == degrees)
            return stream;
        const auto key = std::pair{stream.getObjGen(), degrees};
        auto found = m_variants.find(key);
        if (found == m_variants.end()) {
            Handle again = m_copier.duplicate(stream);
            // The copy starts from the turned original's matrix: undo that turn.
            turnAppearance(again, (360 + degrees - first.first->second) % 360);
            found = m_variants.emplace(key, again).first;
        }
        return found->second;
    }

    // Images' metadata and alternates, onto the images the output's page
    // draws in the same order; where the pages do not draw as many images,
    // or one output image stands for two of the input, that is refused.
    void restoreImages(const PdfInventory& before, const PdfInventory& rewritten)
    {
        // The images' entries of the table: the feature, the key, its name in
        // a page's inventory.
        std::vector<std::tuple<Feature, const char*, QString>> entries;
        VisitFeatureEntries([&entries](const FeatureEntry& entry, EntryPlace place,
                                       const char* key, const QString& name) {
            if (place == EntryPlace::PageImages)
                entries.emplace_back(entry.feature, key, name);
        });
        std::map<QPDFObjGen, QPDFObjGen> sourceOf;
        for (size_t i = 0; i < m_inPages.size(); ++i) {
            const auto& want = before.pages[int(i)].entries;
            const auto& have = rewritten.pages[int(i)].entries;
            const bool alike = std::all_of(entries.begin(), entries.end(), [&](const auto& entry) {
                return want.value(std::get<2>(entry)) == have.value(std::get<2>(entry));
            });
            if (alike)
                continue;
            std::vector<Handle> from = drawnImages(m_inPages[i].object);
            std::vector<Handle> to = drawnImages(m_outPages[i].object);
            bool faithful = from.size() == to.size();
            for (size_t k = 0; faithful && k < from.size(); ++k) {
                const auto source = sourceOf.emplace(to[k].getObjGen(), from[k].getObjGen());
                faithful = source.first->second == from[k].getObjGen();
            }
            if (!faithful) {
                for (const auto& entry : entries) {
                    if (want.contains(std::get<2>(entry)))
                        refuse(std::get<0>(entry));
                }
                continue;
            }
            for (size_t k = 0; k < from.size(); ++k)
                for (const auto& entry : entries)
                    restoreKey(from[k].getDict(), to[k].getDict(), std::get<1>(entry));
        }
    }

    void refuse(Feature feature)
    {
        if (!m_refused.contains(feature))
            m_refused.append(feature);
    }

    QPDF& m_input;
    QPDF& m_output;
    DroppedAnnotations m_dropped;
    RestoreInventories& m_inventories;
    std::vector<PdfPage> m_inPages;
    std::vector<PdfPage> m_outPages;
    Copier m_copier;
    QList<Feature> m_refused;
    std::map<QPDFObjGen, int> m_turns; // each appearance's turn
    std::map<std::pair<QPDFObjGen, int>, Handle> m_variants;
};

} // namespace

QStringList RestoreFeatures(QPDF& input, QPDF& output, DroppedAnnotations dropped,
                            QStringList* lackedBefore, RestoreInventories* inventories)
{
    RestoreInventories own;
    return Restorer(input, output, dropped, inventories ? *inventories : own)
        .restore(lackedBefore);
}
