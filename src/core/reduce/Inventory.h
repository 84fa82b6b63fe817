// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reduce/FeatureWords.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What a PDF carries besides the look of its pages, as far as a reader can
// tell: where its bookmarks, links and named destinations lead (by page
// index and the point of the page as it shows, so that two documents
// compare), its fields, annotations, labels, attachments, tags, layers,
// language, information, opening view and the other entries of the feature
// table (FeatureWords.h). Each annotation object counts once, and long texts
// are carried as digests, so that the inventory of a small file stays small.
struct PdfInventory
{
    struct Page
    {
        double width = 0; // of the crop box, before turning
        double height = 0;
        int rotation = 0; // 0, 90, 180 or 270, clockwise
        // A digest of each page entry of the feature table the page has, and
        // of its images' metadata and alternates ("images/Metadata",
        // "images/Alternates").
        QMap<QString, QString> entries;
        // The size and turn alone.
        bool operator==(const Page& other) const;
    };
    // Where a bookmark, link or opening view leads: a page index, or -1 and
    // the kind of action ("URI", "Launch", "Named", ...; "GoTo" when its
    // destination is not a page of this document).
    struct Target
    {
        int page = -1;
        QString action;
        QString uri;
        // On a page: how the view is fitted ("XYZ", "Fit", "FitH", ...) and
        // its numbers, mapped into the page as it shows (from the visible
        // box's lower left corner, turned); NaN where the destination keeps
        // the reader's own. Numbers compare within a point or so.
        QString fit;
        QList<double> view;
        bool operator==(const Target& other) const;
        bool operator<(const Target& other) const;
    };
    struct Bookmark
    {
        QString title;
        Target target;
        bool operator==(const Bookmark& other) const;
    };
    struct Link
    {
        int page = -1; // the page the link sits on
        Target target;
        bool operator==(const Link& other) const;
        bool operator<(const Link& other) const;
    };
    struct Annotation
    {
        QString subtype; // "Text", "Widget", "FileAttachment", ...
        int page = -1;
        bool operator==(const Annotation& other) const;
        bool operator<(const Annotation& other) const;
    };
    struct LabelRange
    {
        int firstPage = 0;
        QString style; // "D", "R", "r", "A", "a" or empty
        QString prefix;
        int start = 1;
        bool operator==(const LabelRange& other) const;
    };

    QList<Page> pages;
    QList<Bookmark> bookmarks; // in the order of the outline, depth first
    QList<Link> links;         // sorted
    // An /AcroForm whose fields reach widget annotations on pages.
    bool fillable = false;
    int fieldCount = 0; // terminal fields
    int widgetCount = 0;
    QStringList fieldNames; // full names, sorted
    // Every annotation on the pages but links, widgets among them, sorted.
    QList<Annotation> annotations;
    QMap<QString, Target> destinations; // named destinations and where they lead
    QList<LabelRange> pageLabels;
    QStringList attachments; // names of embedded files, sorted
    bool structureTree = false;
    int structureElements = 0;
    bool marked = false;
    QStringList layers; // names of optional content groups, sorted
    QString language;
    // Every entry of the document information but those that tell which
    // program wrote the file and when (/Producer, /ModDate).
    QMap<QString, QString> information;
    // A digest of the XMP packet; empty when there is none.
    QString metadata;
    bool openAction = false;
    Target openTarget;
    QString pageMode;              // "UseNone" when unset
    QString pageLayout;            // "SinglePage" when unset
    QStringList viewerPreferences; // "Key=value" for each simple entry, sorted
    // A digest of each catalog entry and name tree of the feature table that
    // is inventoried as a whole ("/OutputIntents", "/Names/JavaScript", ...).
    QMap<QString, QString> entries;
    // Whether every device colour the pages use is one the output intents
    // describe (true without output intents).
    bool coloursFitIntent = true;
};

// How a candidate's field must compare with its input's for its feature to
// count as kept.
namespace Kept {
struct Alike {};
// What the input has, the candidate has alike: a flag the input sets, a
// text it has, each entry of its map.
struct WhatInputHas {};
// Feature by feature, by rules of their own (LackedFeatures): the pages, the
// annotations and the entries of the feature table.
struct ByFeature {};
} // namespace Kept

// Every field of the inventory, listed once: calls `visit(key, feature,
// kept, field...)` for each with its name in the JSON, the feature a
// candidate lacks when the field is not kept as `kept` says (the first of
// them for one compared by feature) and the field of each of `inventories`:
// of one to write or read it, of the input and the candidate to compare.
template <typename Visit, typename... Inventories>
void VisitInventoryFields(Visit&& visit, Inventories&... inventories)
{
    visit("pages", Feature::Pages, Kept::ByFeature(), inventories.pages...);
    visit("bookmarks", Feature::Bookmarks, Kept::Alike(), inventories.bookmarks...);
    visit("links", Feature::Links, Kept::Alike(), inventories.links...);
    visit("fillable", Feature::FormFields, Kept::Alike(), inventories.fillable...);
    visit("fieldCount", Feature::FormFields, Kept::Alike(), inventories.fieldCount...);
    visit("widgetCount", Feature::FormFields, Kept::Alike(), inventories.widgetCount...);
    visit("fieldNames", Feature::FormFields, Kept::Alike(), inventories.fieldNames...);
    visit("annotations", Feature::FormFields, Kept::ByFeature(), inventories.annotations...);
    visit("destinations", Feature::NamedDestinations, Kept::Alike(),
          inventories.destinations...);
    visit("pageLabels", Feature::PageLabels, Kept::Alike(), inventories.pageLabels...);
    visit("attachments", Feature::Attachments, Kept::Alike(), inventories.attachments...);
    visit("structureTree", Feature::Tags, Kept::Alike(), inventories.structureTree...);
    visit("structureElements", Feature::Tags, Kept::Alike(), inventories.structureElements...);
    visit("marked", Feature::Tags, Kept::Alike(), inventories.marked...);
    visit("layers", Feature::Layers, Kept::Alike(), inventories.layers...);
    visit("language", Feature::Language, Kept::Alike(), inventories.language...);
    visit("information", Feature::Information, Kept::WhatInputHas(), inventories.information...);
    visit("metadata", Feature::Metadata, Kept::WhatInputHas(), inventories.metadata...);
    visit("openAction", Feature::OpeningView, Kept::Alike(), inventories.openAction...);
    visit("openTarget", Feature::OpeningView, Kept::Alike(), inventories.openTarget...);
    visit("pageMode", Feature::OpeningView, Kept::Alike(), inventories.pageMode...);
    visit("pageLayout", Feature::OpeningView, Kept::Alike(), inventories.pageLayout...);
    visit("viewerPreferences", Feature::OpeningView, Kept::Alike(),
          inventories.viewerPreferences...);
    visit("entries", Feature::OutputIntents, Kept::ByFeature(), inventories.entries...);
    visit("coloursFitIntent", Feature::IntentColours, Kept::WhatInputHas(),
          inventories.coloursFitIntent...);
}

QJsonObject InventoryToJson(const PdfInventory& inventory);
PdfInventory InventoryFromJson(const QJsonObject& json);

// What `candidate` lacks of `input` or leads elsewhere, in the order of the
// feature table. Empty when the candidate is whole.
QList<Feature> LackedFeatures(const PdfInventory& input, const PdfInventory& candidate);
// The same as words that fit "kept the %1: Ghostscript's output would have
// lost them" ("bookmarks", "links", "form fields", ...).
QStringList MissingFeatures(const PdfInventory& input, const PdfInventory& candidate);
