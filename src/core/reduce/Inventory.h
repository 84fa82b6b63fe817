// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QPDF;

// What a PDF carries besides the look of its pages, as far as a reader can
// tell: where its bookmarks, links and named destinations lead (by page
// index, so that two documents compare), its fields, annotations, labels,
// attachments, tags, layers, language, information and opening view.
struct PdfInventory
{
    struct Page
    {
        double width = 0; // of the crop box, before turning
        double height = 0;
        int rotation = 0; // 0, 90, 180 or 270, clockwise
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
        QString subtype; // "Text", "Highlight", "FileAttachment", ...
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
    QStringList fieldNames;          // full names, sorted
    QList<Annotation> annotations;   // all but links and widgets, sorted
    QMap<QString, int> destinations; // named destinations and their page indexes
    QList<LabelRange> pageLabels;
    QStringList attachments; // names of embedded files, sorted
    bool structureTree = false;
    int structureElements = 0;
    bool marked = false;
    QStringList layers; // names of optional content groups, sorted
    QString language;
    QMap<QString, QString> information; // Title, Author, Subject, Keywords
    // A digest of the XMP packet; empty when there is none.
    QString metadata;
    bool openAction = false;
    Target openTarget;
    QString pageMode;              // "UseNone" when unset
    QString pageLayout;            // "SinglePage" when unset
    QStringList viewerPreferences; // "Key=value" for each simple entry, sorted
};

// Reads what `pdf` carries. Every walk is bounded and guarded against loops,
// so that a hostile file cannot hang or overflow it; qpdf throws when the
// file cannot be read at all.
PdfInventory TakeInventory(QPDF& pdf);

QJsonObject InventoryToJson(const PdfInventory& inventory);
PdfInventory InventoryFromJson(const QJsonObject& json);

// What `candidate` lacks of `input` or leads elsewhere, each as words that fit
// "kept the %1: Ghostscript's output would have lost them" ("bookmarks",
// "links", "form fields", ...). Empty when the candidate is whole.
QStringList MissingFeatures(const PdfInventory& input, const PdfInventory& candidate);
