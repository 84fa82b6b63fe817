// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/FeatureWords.h"

#include <algorithm>

const std::vector<FeatureEntry>& FeatureTable()
{
    // Entries whose inventory or restoring needs more than a copy (pages,
    // annotations, marked content, information) name no keys here.
    constexpr bool kItemised = true;
    // Its entries must follow the order of `Feature` exactly, since FeatureOf indexes the vector
    // by the enum's value; the 29 entries here match the 29 values one for one. An entry given
    // five initialisers leaves imageKeys empty and itemised false. Named destinations are the only
    // feature named both among the catalog's keys and in the name trees.
    static const std::vector<FeatureEntry> table{
        {Feature::Pages, "pages", {}, {}, {}},
        {Feature::PageOrientation, "page orientation", {}, {}, {}},
        {Feature::PageSizes, "page sizes", {}, {}, {}},
        {Feature::Bookmarks, "bookmarks", {"/Outlines"}, {}, {}, {}, kItemised},
        {Feature::Links, "links", {}, {}, {}},
        {Feature::FormFields, "form fields", {}, {}, {}},
        {Feature::Comments, "comments", {}, {}, {}},
        {Feature::NamedDestinations, "named destinations", {"/Dests"}, {"/Dests"}, {}, {}, kItemised},
        {Feature::PageLabels, "page labels", {"/PageLabels"}, {}, {}, {}, kItemised},
        {Feature::Attachments, "attachments", {}, {"/EmbeddedFiles"}, {}, {}, kItemised},
        {Feature::Tags, "tags", {}, {}, {}},
        {Feature::Layers, "layers", {}, {}, {}},
        {Feature::Language, "document language", {"/Lang"}, {}, {}, {}, kItemised},
        {Feature::Information, "document information", {}, {}, {}},
        {Feature::Metadata, "XMP metadata", {"/Metadata"}, {}, {}, {}, kItemised},
        {Feature::OpeningView,
         "opening view",
         {"/OpenAction", "/PageMode", "/PageLayout", "/ViewerPreferences"},
         {},
         {},
         {},
         kItemised},
        {Feature::OutputIntents, "output intents", {"/OutputIntents"}, {}, {}},
        {Feature::IntentColours, "output intent's colours", {}, {}, {}},
        {Feature::Scripts, "scripts", {}, {"/JavaScript"}, {}},
        {Feature::Actions, "document and page actions", {"/AA"}, {}, {"/AA"}},
        {Feature::Portfolio, "portfolio", {"/Collection"}, {}, {}},
        {Feature::ArticleThreads, "article threads", {"/Threads"}, {}, {"/B"}},
        {Feature::PageTransitions, "page transitions", {}, {}, {"/Trans", "/Dur"}},
        {Feature::Thumbnails, "thumbnails", {}, {}, {"/Thumb"}},
        {Feature::ApplicationData, "application data", {}, {}, {"/PieceInfo"}},
        {Feature::PageMetadata, "page metadata", {}, {}, {"/Metadata"}},
        {Feature::ImageMetadata, "image metadata", {}, {}, {}, {"/Metadata"}},
        {Feature::AlternateImages, "alternate images", {}, {}, {}, {"/Alternates"}},
        {Feature::TabOrder, "tab order", {}, {}, {"/Tabs"}},
    };
    // The table is built once, on the first call, and lives until the program ends, so every
    // caller gets the same vector and references into it stay valid.
    return table;
}

const FeatureEntry& FeatureOf(Feature feature)
{
    // at() throws std::out_of_range for a value with no entry instead of reading past the vector;
    // Feature::Bookmarks, value 3, yields the entry worded "bookmarks".
    return FeatureTable().at(static_cast<size_t>(feature));
}

QStringList FeatureWords(const QList<Feature>& features)
{
    // Sorting by the enum's value puts the words in the table's order, whatever order the caller
    // used, and unique after the sort drops repeats: {Tags, Bookmarks, Tags} gives "bookmarks",
    // "tags". An empty list gives an empty one.
    QList<Feature> ordered = features;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    QStringList words;
    for (Feature feature : ordered)
        words.append(QString::fromLatin1(FeatureOf(feature).words));
    return words;
}
