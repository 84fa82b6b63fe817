// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/Inventory.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

using Target = PdfInventory::Target;

// Rewrites round numbers; two numbers within this many points are the same.
constexpr double kPointSlack = 1.5;

// JSON helpers: one writer and one reader per record.
QJsonObject targetToJson(const Target& target)
{
    QJsonArray view;
    for (double number : target.view)
        view.append(std::isfinite(number) ? QJsonValue(number) : QJsonValue());
    return {{QStringLiteral("page"), target.page},
            {QStringLiteral("action"), target.action},
            {QStringLiteral("uri"), target.uri},
            {QStringLiteral("fit"), target.fit},
            {QStringLiteral("view"), view}};
}

Target targetFromJson(const QJsonValue& value)
{
    const QJsonObject json = value.toObject();
    QList<double> view;
    for (const QJsonValue& number : json.value(QStringLiteral("view")).toArray())
        view.append(number.isDouble() ? number.toDouble()
                                      : std::numeric_limits<double>::quiet_NaN());
    return {json.value(QStringLiteral("page")).toInt(-1),
            json.value(QStringLiteral("action")).toString(),
            json.value(QStringLiteral("uri")).toString(),
            json.value(QStringLiteral("fit")).toString(), view};
}

QMap<QString, QString> mapFromJson(const QJsonValue& value)
{
    QMap<QString, QString> map;
    const QJsonObject json = value.toObject();
    for (auto it = json.begin(); it != json.end(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

bool sameNumbers(const QList<double>& a, const QList<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const bool bothNull = !std::isfinite(a[i]) && !std::isfinite(b[i]);
        if (!bothNull && !(std::fabs(a[i] - b[i]) < kPointSlack))
            return false;
    }
    return true;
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
    return std::tie(page, action, uri, fit)
               == std::tie(other.page, other.action, other.uri, other.fit)
           && sameNumbers(view, other.view);
}

bool PdfInventory::Target::operator<(const Target& other) const
{
    if (std::tie(page, action, uri, fit)
        != std::tie(other.page, other.action, other.uri, other.fit))
        return std::tie(page, action, uri, fit)
               < std::tie(other.page, other.action, other.uri, other.fit);
    // Nulls first, then by value.
    auto key = [](const QList<double>& numbers) {
        QList<std::pair<bool, double>> keys;
        for (double number : numbers)
            keys.append({std::isfinite(number), std::isfinite(number) ? number : 0.0});
        return keys;
    };
    return key(view) < key(other.view);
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

QJsonObject InventoryToJson(const PdfInventory& inventory)
{
    QJsonObject destinations;
    for (auto it = inventory.destinations.begin(); it != inventory.destinations.end(); ++it)
        destinations.insert(it.key(), targetToJson(it.value()));
    return {
        {QStringLiteral("pages"),
         arrayOf(inventory.pages,
                 [](const PdfInventory::Page& page) {
                     return QJsonObject{{QStringLiteral("width"), page.width},
                                        {QStringLiteral("height"), page.height},
                                        {QStringLiteral("rotation"), page.rotation},
                                        {QStringLiteral("entries"), mapToJson(page.entries)}};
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
        {QStringLiteral("entries"), mapToJson(inventory.entries)},
        {QStringLiteral("coloursFitIntent"), inventory.coloursFitIntent},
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
                                      page.value(QLatin1String("rotation")).toInt(),
                                      mapFromJson(page.value(QLatin1String("entries")))};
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
        inventory.destinations.insert(it.key(), targetFromJson(it.value()));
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
    inventory.information = mapFromJson(json.value(QLatin1String("information")));
    inventory.metadata = json.value(QLatin1String("metadata")).toString();
    inventory.openAction = json.value(QLatin1String("openAction")).toBool();
    inventory.openTarget = targetFromJson(json.value(QLatin1String("openTarget")));
    inventory.pageMode = json.value(QLatin1String("pageMode")).toString();
    inventory.pageLayout = json.value(QLatin1String("pageLayout")).toString();
    inventory.viewerPreferences = strings("viewerPreferences");
    inventory.entries = mapFromJson(json.value(QLatin1String("entries")));
    inventory.coloursFitIntent = json.value(QLatin1String("coloursFitIntent")).toBool(true);
    return inventory;
}

QList<Feature> LackedFeatures(const PdfInventory& input, const PdfInventory& candidate)
{
    QList<Feature> missing;
    auto check = [&](bool same, Feature feature) {
        if (!same && !missing.contains(feature))
            missing.append(feature);
    };
    // Pages compare as a reader sees them: turned.
    auto shown = [](const PdfInventory::Page& page) {
        return page.rotation % 180 == 0 ? std::pair{page.width, page.height}
                                        : std::pair{page.height, page.width};
    };
    const bool samePages = input.pages.size() == candidate.pages.size();
    bool orientation = samePages;
    bool sizes = orientation;
    for (int i = 0; orientation && i < input.pages.size(); ++i) {
        const auto [width, height] = shown(input.pages[i]);
        const auto [otherWidth, otherHeight] = shown(candidate.pages[i]);
        orientation = (width > height) == (otherWidth > otherHeight);
        sizes = sizes && std::fabs(width - otherWidth) < 1 && std::fabs(height - otherHeight) < 1;
    }
    check(samePages, Feature::Pages);
    check(orientation || !samePages, Feature::PageOrientation);
    check(!orientation || sizes, Feature::PageSizes);
    check(input.bookmarks == candidate.bookmarks, Feature::Bookmarks);
    check(input.links == candidate.links, Feature::Links);
    auto widgets = [](const PdfInventory& inventory, bool wanted) {
        QList<PdfInventory::Annotation> found;
        for (const PdfInventory::Annotation& annotation : inventory.annotations)
            if ((annotation.subtype == QLatin1String("Widget")) == wanted)
                found.append(annotation);
        return found;
    };
    check(input.fillable == candidate.fillable && input.fieldCount == candidate.fieldCount
              && input.widgetCount == candidate.widgetCount
              && input.fieldNames == candidate.fieldNames
              && widgets(input, true) == widgets(candidate, true),
          Feature::FormFields);
    check(widgets(input, false) == widgets(candidate, false), Feature::Comments);
    check(input.destinations == candidate.destinations, Feature::NamedDestinations);
    check(input.pageLabels == candidate.pageLabels, Feature::PageLabels);
    check(input.attachments == candidate.attachments, Feature::Attachments);
    check(input.structureTree == candidate.structureTree
              && input.structureElements == candidate.structureElements
              && input.marked == candidate.marked,
          Feature::Tags);
    check(input.layers == candidate.layers, Feature::Layers);
    check(input.language == candidate.language, Feature::Language);
    bool information = true;
    for (auto it = input.information.begin(); it != input.information.end(); ++it)
        information = information && candidate.information.value(it.key()) == it.value();
    check(information, Feature::Information);
    check(input.metadata.isEmpty() || input.metadata == candidate.metadata, Feature::Metadata);
    check(input.openAction == candidate.openAction && input.openTarget == candidate.openTarget
              && input.pageMode == candidate.pageMode && input.pageLayout == candidate.pageLayout
              && input.viewerPreferences == candidate.viewerPreferences,
          Feature::OpeningView);
    // The entries taken as a whole: each the input has, the candidate has alike.
    for (const FeatureEntry& feature : FeatureTable()) {
        for (const char* key : feature.catalogKeys) {
            const QString name = QString::fromLatin1(key);
            if (input.entries.contains(name))
                check(candidate.entries.value(name) == input.entries.value(name), feature.feature);
        }
        for (const char* key : feature.nameTrees) {
            const QString name = QStringLiteral("/Names") + QString::fromLatin1(key);
            if (input.entries.contains(name))
                check(candidate.entries.value(name) == input.entries.value(name), feature.feature);
        }
        for (int i = 0; samePages && i < input.pages.size(); ++i) {
            for (const char* key : feature.pageKeys) {
                const QString name = QString::fromLatin1(key);
                if (input.pages[i].entries.contains(name))
                    check(candidate.pages[i].entries.value(name)
                              == input.pages[i].entries.value(name),
                          feature.feature);
            }
        }
    }
    for (int i = 0; samePages && i < input.pages.size(); ++i) {
        for (auto [key, feature] : {std::pair{"images/Metadata", Feature::ImageMetadata},
                                    std::pair{"images/Alternates", Feature::AlternateImages}}) {
            const QString name = QString::fromLatin1(key);
            if (input.pages[i].entries.contains(name))
                check(candidate.pages[i].entries.value(name) == input.pages[i].entries.value(name),
                      feature);
        }
    }
    check(!input.coloursFitIntent || candidate.coloursFitIntent, Feature::IntentColours);
    std::sort(missing.begin(), missing.end());
    return missing;
}

QStringList MissingFeatures(const PdfInventory& input, const PdfInventory& candidate)
{
    return FeatureWords(LackedFeatures(input, candidate));
}
