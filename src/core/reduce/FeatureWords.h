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
};

// The table, in the order of `Feature`.
const std::vector<FeatureEntry>& FeatureTable();

const FeatureEntry& FeatureOf(Feature feature);

// The words of each feature, in the table's order.
QStringList FeatureWords(const QList<Feature>& features);
