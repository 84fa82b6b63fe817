// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/Inventory.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <type_traits>

namespace {

using Target = PdfInventory::Target;

// Rewrites round numbers; two numbers within this many points are the same.
constexpr double kPointSlack = 1.5;

// Whether a candidate's field keeps what the input's has.
bool keeps(bool input, bool candidate)
{
    // Only a feature the input has can be lost: false in the input asks nothing of the candidate.
    return !input || candidate;
}

bool keeps(const QString& input, const QString& candidate)
{
    // An empty input value asks nothing; otherwise the two must be equal.
    return input.isEmpty() || input == candidate;
}

bool keeps(const QMap<QString, QString>& input, const QMap<QString, QString>& candidate)
{
    // Each input key must carry the same value in the candidate. Extra candidate keys are allowed,
    // and a key the candidate lacks reads as an empty string.
    for (auto it = input.begin(); it != input.end(); ++it) {
        if (candidate.value(it.key()) != it.value())
            return false;
    }
    return true;
}

bool sameNumbers(const QList<double>& a, const QList<double>& b)
{
    // Lists of different lengths never match. Two nulls (non-finite values) match, but a null
    // against a number gives a NaN difference, which fails the test. So 72 and 73.4 match, while
    // 72 and 73.5 do not.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const bool bothNull = !std::isfinite(a[i]) && !std::isfinite(b[i]);
        if (!bothNull && !(std::fabs(a[i] - b[i]) < kPointSlack))
            return false;
    }
    return true;
}

// JSON: one writer and one reader for each type a field has. A reader leaves
// a value the JSON lacks as it was, the record's default.
template <typename T>
QJsonValue toJson(const QList<T>& items);
template <typename T>
QJsonValue toJson(const QMap<QString, T>& map);
template <typename T>
void read(const QJsonValue& json, QList<T>& items);
template <typename T>
void read(const QJsonValue& json, QMap<QString, T>& map);

QJsonValue toJson(bool value)
{
    return value;
}

QJsonValue toJson(int value)
{
    return value;
}

// A number that is not one (a destination's null) is null.
QJsonValue toJson(double value)
{
    // Non-finite values go out as null, and the double reader turns null back into NaN.
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

QJsonValue toJson(const QString& value)
{
    return value;
}

// The view goes out as an array through the list writer, with a null for each non-finite number.
QJsonValue toJson(const Target& target)
{
    return QJsonObject{{QStringLiteral("page"), target.page},
                       {QStringLiteral("action"), target.action},
                       {QStringLiteral("uri"), target.uri},
                       {QStringLiteral("fit"), target.fit},
                       {QStringLiteral("view"), toJson(target.view)}};
}

QJsonValue toJson(const PdfInventory::Page& page)
{
    return QJsonObject{{QStringLiteral("width"), page.width},
                       {QStringLiteral("height"), page.height},
                       {QStringLiteral("rotation"), page.rotation},
                       {QStringLiteral("entries"), toJson(page.entries)}};
}

QJsonValue toJson(const PdfInventory::Bookmark& bookmark)
{
    return QJsonObject{{QStringLiteral("title"), bookmark.title},
                       {QStringLiteral("target"), toJson(bookmark.target)}};
}

QJsonValue toJson(const PdfInventory::Link& link)
{
    return QJsonObject{{QStringLiteral("page"), link.page},
                       {QStringLiteral("target"), toJson(link.target)}};
}

QJsonValue toJson(const PdfInventory::Annotation& annotation)
{
    return QJsonObject{{QStringLiteral("subtype"), annotation.subtype},
                       {QStringLiteral("page"), annotation.page}};
}

QJsonValue toJson(const PdfInventory::LabelRange& range)
{
    return QJsonObject{{QStringLiteral("firstPage"), range.firstPage},
                       {QStringLiteral("style"), range.style},
                       {QStringLiteral("prefix"), range.prefix},
                       {QStringLiteral("start"), range.start}};
}

template <typename T>
QJsonValue toJson(const QList<T>& items)
{
    QJsonArray array;
    for (const T& item : items)
        array.append(toJson(item));
    return array;
}

template <typename T>
QJsonValue toJson(const QMap<QString, T>& map)
{
    QJsonObject json;
    for (auto it = map.begin(); it != map.end(); ++it)
        json.insert(it.key(), toJson(it.value()));
    return json;
}

void read(const QJsonValue& json, bool& value)
{
    // toBool, toInt and toString get the current value as their default, so a missing or mistyped
    // field keeps it.
    value = json.toBool(value);
}

void read(const QJsonValue& json, int& value)
{
    value = json.toInt(value);
}

void read(const QJsonValue& json, double& value)
{
    // A missing or mistyped number is left as it was; only an explicit null becomes NaN.
    if (json.isDouble())
        value = json.toDouble();
    else if (json.isNull())
        value = std::numeric_limits<double>::quiet_NaN();
}

void read(const QJsonValue& json, QString& value)
{
    value = json.toString(value);
}

void read(const QJsonValue& json, Target& target)
{
    // A missing target reads as an empty object, so every one of its fields keeps its default.
    const QJsonObject object = json.toObject();
    read(object.value(QLatin1String("page")), target.page);
    read(object.value(QLatin1String("action")), target.action);
    read(object.value(QLatin1String("uri")), target.uri);
    read(object.value(QLatin1String("fit")), target.fit);
    read(object.value(QLatin1String("view")), target.view);
}

void read(const QJsonValue& json, PdfInventory::Page& page)
{
    const QJsonObject object = json.toObject();
    read(object.value(QLatin1String("width")), page.width);
    read(object.value(QLatin1String("height")), page.height);
    read(object.value(QLatin1String("rotation")), page.rotation);
    read(object.value(QLatin1String("entries")), page.entries);
}

void read(const QJsonValue& json, PdfInventory::Bookmark& bookmark)
{
    const QJsonObject object = json.toObject();
    read(object.value(QLatin1String("title")), bookmark.title);
    read(object.value(QLatin1String("target")), bookmark.target);
}

void read(const QJsonValue& json, PdfInventory::Link& link)
{
    const QJsonObject object = json.toObject();
    read(object.value(QLatin1String("page")), link.page);
    read(object.value(QLatin1String("target")), link.target);
}

void read(const QJsonValue& json, PdfInventory::Annotation& annotation)
{
    const QJsonObject object = json.toObject();
    read(object.value(QLatin1String("subtype")), annotation.subtype);
    read(object.value(QLatin1String("page")), annotation.page);
}

void read(const QJsonValue& json, PdfInventory::LabelRange& range)
{
    const QJsonObject object = json.toObject();
    read(object.value(QLatin1String("firstPage")), range.firstPage);
    read(object.value(QLatin1String("style")), range.style);
    read(object.value(QLatin1String("prefix")), range.prefix);
    read(object.value(QLatin1String("start")), range.start);
}

template <typename T>
void read(const QJsonValue& json, QList<T>& items)
{
    // The list is cleared first, so a missing or non-array value gives an empty list, not what the
    // list held before.
    items.clear();
    for (const QJsonValue& value : json.toArray()) {
        // Each item starts fresh, so the fields its element lacks are the type's defaults.
        T item{};
        read(value, item);
        items.append(item);
    }
}

template <typename T>
void read(const QJsonValue& json, QMap<QString, T>& map)
{
    // The map is cleared the same way, and a non-object value gives an empty map.
    map.clear();
    const QJsonObject object = json.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        T value;
        read(it.value(), value);
        map.insert(it.key(), value);
    }
}

} // namespace

bool PdfInventory::Page::operator==(const Page& other) const
{
    // Entries are left out here; LackedFeatures compares them name by name.
    return std::tie(width, height, rotation) == std::tie(other.width, other.height, other.rotation);
}

bool PdfInventory::Target::operator==(const Target& other) const
{
    // Everything but the view must match exactly; the view's numbers need only agree within
    // kPointSlack.
    return std::tie(page, action, uri, fit)
               == std::tie(other.page, other.action, other.uri, other.fit)
           && sameNumbers(view, other.view);
}

bool PdfInventory::Target::operator<(const Target& other) const
{
    // The fields are ordered as equality lists them, and the view decides only on a tie.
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
    // Sorted by page first, then subtype, the reverse of how equality lists them; both cover the
    // same two fields.
    return std::tie(page, subtype) < std::tie(other.page, other.subtype);
}

bool PdfInventory::LabelRange::operator==(const LabelRange& other) const
{
    return std::tie(firstPage, style, prefix, start)
           == std::tie(other.firstPage, other.style, other.prefix, other.start);
}

QJsonObject InventoryToJson(const PdfInventory& inventory)
{
    QJsonObject json;
    // The visitor calls the lambda once per field with its key, feature and rule, and each field
    // is written under its key.
    VisitInventoryFields(
        [&json](const char* key, Feature, auto, const auto& field) {
            json.insert(QLatin1String(key), toJson(field));
        },
        inventory);
    return json;
}

PdfInventory InventoryFromJson(const QJsonObject& json)
{
    PdfInventory inventory;
    // A key the JSON lacks leaves that field at the PdfInventory default.
    VisitInventoryFields(
        [&json](const char* key, Feature, auto, auto& field) {
            read(json.value(QLatin1String(key)), field);
        },
        inventory);
    return inventory;
}

QList<Feature> LackedFeatures(const PdfInventory& input, const PdfInventory& candidate)
{
    QList<Feature> missing;
    // Adds a feature once, however many fields or entries belong to it.
    auto check = [&](bool same, Feature feature) {
        if (!same && !missing.contains(feature))
            missing.append(feature);
    };
    // The rule's type picks the test at compile time: Alike asks for equality, and WhatInputHas
    // only for what the input holds. A field with any other rule is not tested here.
    VisitInventoryFields(
        [&check](const char*, Feature feature, auto kept, const auto& in, const auto& out) {
            using Rule = decltype(kept);
            if constexpr (std::is_same_v<Rule, Kept::Alike>)
                check(in == out, feature);
            else if constexpr (std::is_same_v<Rule, Kept::WhatInputHas>)
                check(keeps(in, out), feature);
        },
        input, candidate);
    // Pages compare as a reader sees them: turned.
    auto shown = [](const PdfInventory::Page& page) {
        // A rotation of 90, 270 or -90 swaps the sides, so a 612 x 792 page turned 90 shows as 792
        // x 612, landscape.
        return page.rotation % 180 == 0 ? std::pair{page.width, page.height}
                                        : std::pair{page.height, page.width};
    };
    // When the page counts differ, Pages is missing and neither orientation nor sizes is judged.
    const bool samePages = input.pages.size() == candidate.pages.size();
    bool orientation = samePages;
    bool sizes = orientation;
    // The loop stops at the first page whose orientation differs, and sizes must agree within 1
    // point on every page seen. Portrait 595 x 842 against portrait 612 x 792 keeps orientation
    // but loses sizes.
    for (int i = 0; orientation && i < input.pages.size(); ++i) {
        const auto [width, height] = shown(input.pages[i]);
        const auto [otherWidth, otherHeight] = shown(candidate.pages[i]);
        orientation = (width > height) == (otherWidth > otherHeight);
        sizes = sizes && std::fabs(width - otherWidth) < 1 && std::fabs(height - otherHeight) < 1;
    }
    check(samePages, Feature::Pages);
    check(orientation || !samePages, Feature::PageOrientation);
    // Sizes are reported only when every orientation agrees, so one difference is never reported
    // twice.
    check(!orientation || sizes, Feature::PageSizes);
    // Widgets are the form's, every other annotation a comment.
    auto widgets = [](const PdfInventory& inventory, bool wanted) {
        // This takes annotations whose subtype is "Widget" when wanted, and all others otherwise,
        // in their inventory order; the lists are then compared in that order.
        QList<PdfInventory::Annotation> found;
        for (const PdfInventory::Annotation& annotation : inventory.annotations)
            if ((annotation.subtype == QLatin1String("Widget")) == wanted)
                found.append(annotation);
        return found;
    };
    check(widgets(input, true) == widgets(candidate, true), Feature::FormFields);
    check(widgets(input, false) == widgets(candidate, false), Feature::Comments);
    // The entries taken as a whole: each the input has, the candidate has alike.
    VisitFeatureEntries([&](const FeatureEntry& entry, EntryPlace place, const char*,
                            const QString& name) {
        // Catalog and name-tree entries live in the inventory's own entries. An input entry the
        // candidate lacks is compared against a default-constructed value.
        if (place == EntryPlace::Catalog || place == EntryPlace::NameTree) {
            if (input.entries.contains(name))
                check(candidate.entries.value(name) == input.entries.value(name), entry.feature);
            return;
        }
        // Any other place is taken per page, and only when the page counts match, so that page i
        // means the same page in both.
        for (int i = 0; samePages && i < input.pages.size(); ++i) {
            if (input.pages[i].entries.contains(name))
                check(candidate.pages[i].entries.value(name) == input.pages[i].entries.value(name),
                      entry.feature);
        }
    });
    // Sorted into the enum's order, so the result does not depend on the order in which the checks
    // ran.
    std::sort(missing.begin(), missing.end());
    return missing;
}

QStringList MissingFeatures(const PdfInventory& input, const PdfInventory& candidate)
{
    return FeatureWords(LackedFeatures(input, candidate));
}
