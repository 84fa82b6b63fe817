// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// Every feature a result must keep, in the order reasons name them. The
// inventory says which a candidate lacks, the restore gives those back and
// the check reports them, all through this one table.
enum class Feature {
    Pages,
    PageOrientation,
    PageSizes,
    Bookmarks,
    Links,
    FormFields,
    Comments,
    NamedDestinations,
    PageLabels,
    Attachments,
    Tags,
    Layers,
    Language,
    Information,
    Metadata,
    OpeningView,
    OutputIntents,
    IntentColours,
    Scripts,
    Actions,
    Portfolio,
    ArticleThreads,
    PageTransitions,
    Thumbnails,
    ApplicationData,
    PageMetadata,
    ImageMetadata,
    AlternateImages,
    TabOrder,
};

struct FeatureEntry
{
    Feature feature;
    // As a reason names it: "kept the %1: Ghostscript's output would have
    // lost them".
    const char* words;
    // Entries that carry the feature and are given back as a whole: of the
    // catalog, of its /Names dictionary, and of each page. The inventory
    // takes a digest of each of them, as a reader sees it.
    std::vector<const char*> catalogKeys;
    std::vector<const char*> nameTrees;
    std::vector<const char*> pageKeys;
    // Entries of the images each page draws, taken together a page.
    std::vector<const char*> imageKeys = {};
    // The inventory reads the feature's catalog entries and name trees item
    // by item, into fields of its own, rather than as digests.
    bool itemised = false;
};

// The table, in the order of `Feature`.
const std::vector<FeatureEntry>& FeatureTable();

// Where an entry of the table sits.
enum class EntryPlace { Catalog, NameTree, Page, PageImages };

// Calls `visit(entry, place, key, name)` for every entry key of the table,
// in its order: `key` as the document spells it ("/Outlines", "/JavaScript",
// "/Thumb", "/Metadata"), `name` what the inventory keeps its digest under
// ("/Outlines", "/Names/JavaScript", "/Thumb" among a page's entries,
// "images/Metadata").
template <typename Visit>
void VisitFeatureEntries(Visit&& visit)
{
    for (const FeatureEntry& entry : FeatureTable()) {
        for (const char* key : entry.catalogKeys)
            visit(entry, EntryPlace::Catalog, key, QString::fromLatin1(key));
        for (const char* key : entry.nameTrees)
            visit(entry, EntryPlace::NameTree, key,
                  QStringLiteral("/Names") + QString::fromLatin1(key));
        for (const char* key : entry.pageKeys)
            visit(entry, EntryPlace::Page, key, QString::fromLatin1(key));
        for (const char* key : entry.imageKeys)
            visit(entry, EntryPlace::PageImages, key,
                  QStringLiteral("images") + QString::fromLatin1(key));
    }
}

const FeatureEntry& FeatureOf(Feature feature);

// The words of each feature, in the table's order.
QStringList FeatureWords(const QList<Feature>& features);
