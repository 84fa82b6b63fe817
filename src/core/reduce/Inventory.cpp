// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/Inventory.h"

#include "reduce/PdfWalk.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

namespace {

using Handle = QPDFObjectHandle;
using Target = PdfInventory::Target;

// More XMP than any document carries; past it the packet counts as unreadable.
constexpr size_t kMaxMetadataBytes = size_t(64) << 20;

QString textOf(Handle value)
{
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString();
}

QString nameOf(Handle value)
{
    return value.isName() ? QString::fromStdString(value.getName().substr(1)) : QString();
}

class DigestPipeline final : public Pipeline
{
public:
    DigestPipeline()
        : Pipeline("digest", nullptr)
    {
    }
    void write(unsigned char const* data, size_t length) override
    {
        m_bytes += length;
        if (m_bytes > kMaxMetadataBytes)
            throw std::length_error("metadata too large");
        m_hash.addData(
            QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length)));
    }
    void finish() override {}
    QString result() const { return QString::fromLatin1(m_hash.result().toHex()); }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    size_t m_bytes = 0;
};

QString digestOf(Handle stream)
{
    if (!stream.isStream())
        return {};
    try {
        DigestPipeline decoded;
        if (stream.pipeStreamData(&decoded, 0, qpdf_dl_generalized, true))
            return decoded.result();
        DigestPipeline raw;
        stream.pipeStreamData(&raw, 0, qpdf_dl_none, true);
        return QStringLiteral("raw:") + raw.result();
    } catch (const std::length_error&) {
        return QStringLiteral("unreadable");
    }
}

class Reader
{
public:
    explicit Reader(QPDF& pdf)
        : m_pdf(pdf)
        , m_pages(PdfPages(pdf))
        , m_index(PageIndexes(m_pages))
    {
        Handle root = pdf.getRoot();
        for (auto [key, value] : TreeItems(Entry(Entry(root, "/Names"), "/Dests"), "/Names"))
            if (key.isString())
                m_named.emplace(key.getStringValue(), value);
        Handle old = Entry(root, "/Dests");
        if (old.isDictionary())
            for (const std::string& key : old.getKeys())
                m_named.emplace(key.substr(1), Entry(old, key));
    }

    PdfInventory read()
    {
        PdfInventory inventory;
        Handle root = m_pdf.getRoot();
        for (const PdfPage& page : m_pages)
            inventory.pages.append(
                {page.box[2] - page.box[0], page.box[3] - page.box[1], page.rotation});
        readOutline(Entry(root, "/Outlines"), inventory);
        std::set<QPDFObjGen> widgetsOnPages;
        readAnnotations(inventory, widgetsOnPages);
        readForm(Entry(root, "/AcroForm"), widgetsOnPages, inventory);
        for (auto [name, destination] : m_named) {
            inventory.destinations.insert(QString::fromStdString(name),
                                          destinationOf(destination, false).page);
        }
        readLabels(Entry(root, "/PageLabels"), inventory);
        for (auto [key, value] :
             TreeItems(Entry(Entry(root, "/Names"), "/EmbeddedFiles"), "/Names"))
            inventory.attachments.append(textOf(key));
        inventory.attachments.sort();
        readStructure(Entry(root, "/StructTreeRoot"), inventory);
        inventory.marked = Entry(Entry(root, "/MarkInfo"), "/Marked").isBool()
                           && Entry(Entry(root, "/MarkInfo"), "/Marked").getBoolValue();
        Handle groups = Entry(Entry(root, "/OCProperties"), "/OCGs");
        if (groups.isArray())
            for (int i = 0; i < groups.getArrayNItems() && i < kMaxWalkItems; ++i)
                inventory.layers.append(textOf(Entry(groups.getArrayItem(i), "/Name")));
        inventory.layers.sort();
        inventory.language = textOf(Entry(root, "/Lang"));
        Handle info = Entry(m_pdf.getTrailer(), "/Info");
        for (const char* key : {"Title", "Author", "Subject", "Keywords"}) {
            const QString value = textOf(Entry(info, std::string("/") + key));
            if (!value.isEmpty())
                inventory.information.insert(QString::fromLatin1(key), value);
        }
        inventory.metadata = digestOf(Entry(root, "/Metadata"));
        readOpening(root, inventory);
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
        if (followName && (destination.isString() || destination.isName())) {
            const std::string key = destination.isString() ? destination.getStringValue()
                                                           : destination.getName().substr(1);
            auto found = m_named.find(key);
            if (found == m_named.end())
                return {-1, QStringLiteral("GoTo"), {}};
            destination = found->second;
        }
        if (destination.isDictionary())
            destination = Entry(destination, "/D");
        const int page = destination.isArray() && destination.getArrayNItems() > 0
                             ? pageOf(destination.getArrayItem(0))
                             : -1;
        return page < 0 ? Target{-1, QStringLiteral("GoTo"), {}} : Target{page, {}, {}};
    }

    Target actionOf(Handle action) const
    {
        if (!action.isDictionary())
            return {};
        const QString kind = nameOf(Entry(action, "/S"));
        if (kind == QLatin1String("GoTo"))
            return destinationOf(Entry(action, "/D"), true);
        if (kind == QLatin1String("URI"))
            return {-1, kind, textOf(Entry(action, "/URI"))};
        return {-1, kind, {}};
    }

    Target targetOf(Handle holder) const
    {
        return holder.hasKey("/Dest") ? destinationOf(Entry(holder, "/Dest"), true)
                                      : actionOf(Entry(holder, "/A"));
    }

    void readOutline(Handle outlines, PdfInventory& inventory) const
    {
        std::set<QPDFObjGen> seen;
        std::vector<Handle> siblingsLeft;
        Handle item = Entry(outlines, "/First");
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

    void readAnnotations(PdfInventory& inventory, std::set<QPDFObjGen>& widgets) const
    {
        int seen = 0;
        for (size_t page = 0; page < m_pages.size(); ++page) {
            Handle pageObject = m_pages[page].object;
            Handle annotations = Entry(pageObject, "/Annots");
            if (!annotations.isArray())
                continue;
            const int count = annotations.getArrayNItems();
            for (int i = 0; i < count && ++seen < kMaxWalkItems; ++i) {
                Handle annotation = annotations.getArrayItem(i);
                if (!annotation.isDictionary())
                    continue;
                const QString subtype = nameOf(Entry(annotation, "/Subtype"));
                if (subtype == QLatin1String("Link"))
                    inventory.links.append({int(page), targetOf(annotation)});
                else if (subtype == QLatin1String("Widget"))
                    widgets.insert(annotation.getObjGen());
                else
                    inventory.annotations.append({subtype, int(page)});
            }
        }
        std::sort(inventory.links.begin(), inventory.links.end());
        std::sort(inventory.annotations.begin(), inventory.annotations.end());
    }

    // A field is a node with a name; its kids without one are its widgets.
    static void readForm(Handle form, const std::set<QPDFObjGen>& widgetsOnPages,
                         PdfInventory& inventory)
    {
        std::set<QPDFObjGen> seen;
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
            const QString fullName = parentName.isEmpty() ? name
                                     : name.isEmpty()     ? parentName
                                                          : parentName + QLatin1Char('.') + name;
            std::vector<Handle> widgets;
            if (Entry(field, "/Subtype").isNameAndEquals("/Widget"))
                widgets.push_back(field);
            bool terminal = true;
            Handle kids = Entry(field, "/Kids");
            for (int i = kids.isArray() ? kids.getArrayNItems() - 1 : -1; i >= 0; --i) {
                Handle kid = kids.getArrayItem(i);
                if (kid.isDictionary() && kid.hasKey("/T")) {
                    terminal = false;
                    pending.emplace_back(kid, fullName);
                } else if (kid.isDictionary() && VisitOnce(seen, kid)) {
                    widgets.push_back(kid);
                }
            }
            if (!terminal)
                continue;
            ++inventory.fieldCount;
            inventory.fieldNames.append(fullName);
            for (Handle widget : widgets) {
                ++inventory.widgetCount;
                inventory.fillable = inventory.fillable || widgetsOnPages.count(widget.getObjGen());
            }
        }
        inventory.fieldNames.sort();
    }

    static void readLabels(Handle labels, PdfInventory& inventory)
    {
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

    void readOpening(Handle root, PdfInventory& inventory) const
    {
        Handle open = Entry(root, "/OpenAction");
        inventory.openAction = open.isArray() || open.isDictionary();
        if (open.isArray())
            inventory.openTarget = destinationOf(open, false);
        else if (open.isDictionary())
            inventory.openTarget = actionOf(open);
        inventory.pageMode = nameOf(Entry(root, "/PageMode"));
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
};

// JSON helpers: one writer and one reader per record.
QJsonObject targetToJson(const Target& target)
{
    return {{QStringLiteral("page"), target.page},
            {QStringLiteral("action"), target.action},
            {QStringLiteral("uri"), target.uri}};
}

Target targetFromJson(const QJsonValue& value)
{
    const QJsonObject json = value.toObject();
    return {json.value(QStringLiteral("page")).toInt(-1),
            json.value(QStringLiteral("action")).toString(),
            json.value(QStringLiteral("uri")).toString()};
}

template <typename T, typename Write>
QJsonArray arrayOf(const QList<T>& items, Write write)
{
    QJsonArray array;
    for (const T& item : items)
        array.append(write(item));
    return array;
}

template <typename T, typename Read>
QList<T> listOf(const QJsonValue& value, Read read)
{
    QList<T> items;
    for (const QJsonValue& item : value.toArray())
        items.append(read(item.toObject()));
    return items;
}

QJsonObject mapToJson(const QMap<QString, QString>& map)
{
    QJsonObject json;
    for (auto it = map.begin(); it != map.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

} // namespace

bool PdfInventory::Page::operator==(const Page& other) const
{
    return std::tie(width, height, rotation) == std::tie(other.width, other.height, other.rotation);
}

bool PdfInventory::Target::operator==(const Target& other) const
{
    return std::tie(page, action, uri) == std::tie(other.page, other.action, other.uri);
}

bool PdfInventory::Target::operator<(const Target& other) const
{
    return std::tie(page, action, uri) < std::tie(other.page, other.action, other.uri);
}

bool PdfInventory::Bookmark::operator==(const Bookmark& other) const
{
    return std::tie(title, target) == std::tie(other.title, other.target);
}

bool PdfInventory::Link::operator==(const Link& other) const
{
    return std::tie(page, target) == std::tie(other.page, other.target);
}

bool PdfInventory::Link::operator<(const Link& other) const
{
    return std::tie(page, target) < std::tie(other.page, other.target);
}

bool PdfInventory::Annotation::operator==(const Annotation& other) const
{
    return std::tie(subtype, page) == std::tie(other.subtype, other.page);
}

bool PdfInventory::Annotation::operator<(const Annotation& other) const
{
    return std::tie(page, subtype) < std::tie(other.page, other.subtype);
}

bool PdfInventory::LabelRange::operator==(const LabelRange& other) const
{
    return std::tie(firstPage, style, prefix, start)
           == std::tie(other.firstPage, other.style, other.prefix, other.start);
}

PdfInventory TakeInventory(QPDF& pdf)
{
    return Reader(pdf).read();
}

QJsonObject InventoryToJson(const PdfInventory& inventory)
{
    QJsonObject destinations;
    for (auto it = inventory.destinations.begin(); it != inventory.destinations.end(); ++it)
        destinations.insert(it.key(), it.value());
    return {
        {QStringLiteral("pages"), arrayOf(inventory.pages,
                                          [](const PdfInventory::Page& page) {
                                              return QJsonObject{
                                                  {QStringLiteral("width"), page.width},
                                                  {QStringLiteral("height"), page.height},
                                                  {QStringLiteral("rotation"), page.rotation}};
                                          })},
        {QStringLiteral("bookmarks"),
         arrayOf(inventory.bookmarks,
                 [](const PdfInventory::Bookmark& bookmark) {
                     return QJsonObject{{QStringLiteral("title"), bookmark.title},
                                        {QStringLiteral("target"), targetToJson(bookmark.target)}};
                 })},
        {QStringLiteral("links"),
         arrayOf(inventory.links,
                 [](const PdfInventory::Link& link) {
                     return QJsonObject{{QStringLiteral("page"), link.page},
                                        {QStringLiteral("target"), targetToJson(link.target)}};
                 })},
        {QStringLiteral("fillable"), inventory.fillable},
        {QStringLiteral("fieldCount"), inventory.fieldCount},
        {QStringLiteral("widgetCount"), inventory.widgetCount},
        {QStringLiteral("fieldNames"), QJsonArray::fromStringList(inventory.fieldNames)},
        {QStringLiteral("annotations"),
         arrayOf(inventory.annotations,
                 [](const PdfInventory::Annotation& annotation) {
                     return QJsonObject{{QStringLiteral("subtype"), annotation.subtype},
                                        {QStringLiteral("page"), annotation.page}};
                 })},
        {QStringLiteral("destinations"), destinations},
        {QStringLiteral("pageLabels"),
         arrayOf(inventory.pageLabels,
                 [](const PdfInventory::LabelRange& range) {
                     return QJsonObject{{QStringLiteral("firstPage"), range.firstPage},
                                        {QStringLiteral("style"), range.style},
                                        {QStringLiteral("prefix"), range.prefix},
                                        {QStringLiteral("start"), range.start}};
                 })},
        {QStringLiteral("attachments"), QJsonArray::fromStringList(inventory.attachments)},
        {QStringLiteral("structureTree"), inventory.structureTree},
        {QStringLiteral("structureElements"), inventory.structureElements},
        {QStringLiteral("marked"), inventory.marked},
        {QStringLiteral("layers"), QJsonArray::fromStringList(inventory.layers)},
        {QStringLiteral("language"), inventory.language},
        {QStringLiteral("information"), mapToJson(inventory.information)},
        {QStringLiteral("metadata"), inventory.metadata},
        {QStringLiteral("openAction"), inventory.openAction},
        {QStringLiteral("openTarget"), targetToJson(inventory.openTarget)},
        {QStringLiteral("pageMode"), inventory.pageMode},
        {QStringLiteral("pageLayout"), inventory.pageLayout},
        {QStringLiteral("viewerPreferences"),
         QJsonArray::fromStringList(inventory.viewerPreferences)},
    };
}

PdfInventory InventoryFromJson(const QJsonObject& json)
{
    auto strings = [&](const char* key) {
        QStringList list;
        for (const QJsonValue& value : json.value(QLatin1String(key)).toArray())
            list.append(value.toString());
        return list;
    };
    PdfInventory inventory;
    inventory.pages = listOf<PdfInventory::Page>(
        json.value(QLatin1String("pages")), [](const QJsonObject& page) {
            return PdfInventory::Page{page.value(QLatin1String("width")).toDouble(),
                                      page.value(QLatin1String("height")).toDouble(),
                                      page.value(QLatin1String("rotation")).toInt()};
        });
    inventory.bookmarks = listOf<PdfInventory::Bookmark>(
        json.value(QLatin1String("bookmarks")), [](const QJsonObject& bookmark) {
            return PdfInventory::Bookmark{bookmark.value(QLatin1String("title")).toString(),
                                          targetFromJson(bookmark.value(QLatin1String("target")))};
        });
    inventory.links = listOf<PdfInventory::Link>(
        json.value(QLatin1String("links")), [](const QJsonObject& link) {
            return PdfInventory::Link{link.value(QLatin1String("page")).toInt(-1),
                                      targetFromJson(link.value(QLatin1String("target")))};
        });
    inventory.fillable = json.value(QLatin1String("fillable")).toBool();
    inventory.fieldCount = json.value(QLatin1String("fieldCount")).toInt();
    inventory.widgetCount = json.value(QLatin1String("widgetCount")).toInt();
    inventory.fieldNames = strings("fieldNames");
    inventory.annotations = listOf<PdfInventory::Annotation>(
        json.value(QLatin1String("annotations")), [](const QJsonObject& annotation) {
            return PdfInventory::Annotation{annotation.value(QLatin1String("subtype")).toString(),
                                            annotation.value(QLatin1String("page")).toInt(-1)};
        });
    const QJsonObject destinations = json.value(QLatin1String("destinations")).toObject();
    for (auto it = destinations.begin(); it != destinations.end(); ++it)
        inventory.destinations.insert(it.key(), it.value().toInt(-1));
    inventory.pageLabels = listOf<PdfInventory::LabelRange>(
        json.value(QLatin1String("pageLabels")), [](const QJsonObject& range) {
            return PdfInventory::LabelRange{range.value(QLatin1String("firstPage")).toInt(),
                                            range.value(QLatin1String("style")).toString(),
                                            range.value(QLatin1String("prefix")).toString(),
                                            range.value(QLatin1String("start")).toInt(1)};
        });
    inventory.attachments = strings("attachments");
    inventory.structureTree = json.value(QLatin1String("structureTree")).toBool();
    inventory.structureElements = json.value(QLatin1String("structureElements")).toInt();
    inventory.marked = json.value(QLatin1String("marked")).toBool();
    inventory.layers = strings("layers");
    inventory.language = json.value(QLatin1String("language")).toString();
    const QJsonObject information = json.value(QLatin1String("information")).toObject();
    for (auto it = information.begin(); it != information.end(); ++it)
        inventory.information.insert(it.key(), it.value().toString());
    inventory.metadata = json.value(QLatin1String("metadata")).toString();
    inventory.openAction = json.value(QLatin1String("openAction")).toBool();
    inventory.openTarget = targetFromJson(json.value(QLatin1String("openTarget")));
    inventory.pageMode = json.value(QLatin1String("pageMode")).toString();
    inventory.pageLayout = json.value(QLatin1String("pageLayout")).toString();
    inventory.viewerPreferences = strings("viewerPreferences");
    return inventory;
}

QStringList MissingFeatures(const PdfInventory& input, const PdfInventory& candidate)
{
    QStringList missing;
    auto check = [&](bool same, const char* words) {
        if (!same)
            missing.append(QString::fromLatin1(words));
    };
    // Pages compare as a reader sees them: turned.
    auto shown = [](const PdfInventory::Page& page) {
        return page.rotation % 180 == 0 ? std::pair{page.width, page.height}
                                        : std::pair{page.height, page.width};
    };
    bool orientation = input.pages.size() == candidate.pages.size();
    bool sizes = orientation;
    for (int i = 0; orientation && i < input.pages.size(); ++i) {
        const auto [width, height] = shown(input.pages[i]);
        const auto [otherWidth, otherHeight] = shown(candidate.pages[i]);
        orientation = (width > height) == (otherWidth > otherHeight);
        sizes = sizes && std::fabs(width - otherWidth) < 1 && std::fabs(height - otherHeight) < 1;
    }
    check(input.pages.size() == candidate.pages.size(), "pages");
    check(orientation || input.pages.size() != candidate.pages.size(), "page orientation");
    check(!orientation || sizes, "page sizes");
    check(input.bookmarks == candidate.bookmarks, "bookmarks");
    check(input.links == candidate.links, "links");
    check(input.fillable == candidate.fillable && input.fieldCount == candidate.fieldCount
              && input.widgetCount == candidate.widgetCount
              && input.fieldNames == candidate.fieldNames,
          "form fields");
    check(input.annotations == candidate.annotations, "comments");
    check(input.destinations == candidate.destinations, "named destinations");
    check(input.pageLabels == candidate.pageLabels, "page labels");
    check(input.attachments == candidate.attachments, "attachments");
    check(input.structureTree == candidate.structureTree
              && input.structureElements == candidate.structureElements
              && input.marked == candidate.marked,
          "tags");
    check(input.layers == candidate.layers, "layers");
    check(input.language == candidate.language, "document language");
    bool information = true;
    for (auto it = input.information.begin(); it != input.information.end(); ++it)
        information = information && candidate.information.value(it.key()) == it.value();
    check(information, "document information");
    check(input.metadata.isEmpty() || input.metadata == candidate.metadata, "XMP metadata");
    check(input.openAction == candidate.openAction && input.openTarget == candidate.openTarget
              && input.pageMode == candidate.pageMode && input.pageLayout == candidate.pageLayout
              && input.viewerPreferences == candidate.viewerPreferences,
          "opening view");
    return missing;
}
