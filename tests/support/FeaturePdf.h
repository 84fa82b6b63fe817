// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// A 3-page document, made with qpdf, that carries much besides the look of
// its pages: bookmarks to pages 2 and 3, a link to page 3 and a web link on
// page 1, a fillable text field "name" and a check box "agree" on page 1 (with
// appearances), a comment on page 2, page labels (i, 1, 2), an attachment
// "notes.txt", a language, a title, XMP metadata, a structure tree over
// marked content of page 1, two layers drawn on page 1, named destinations
// ("second" in the old dictionary, "third" in the name tree), an opening view
// on page 2, and page 2 turned by 90 degrees.
void MakeFeaturePdf(const QString& path);

// A one-page document whose page has the media box `mediaBox` (on the page
// tree's root when `inherited`), the crop box `cropBox` (none when empty)
// and the turn `rotation`, and that leads to that page in every way a
// document can: bookmarks, named destinations in the old dictionary and in
// the name tree, links with /Dest and with GoTo actions, and its opening
// view, each of the kinds XYZ, Fit, FitH, FitV, FitR, FitB, FitBH, FitBV at
// points inside the crop box.
struct PageGeometry
{
    QList<double> mediaBox;
    QList<double> cropBox;
    bool inherited = false;
    int rotation = 0;
};
void MakeDestinationsPdf(const QString& path, const PageGeometry& geometry);

// A document of two pages: page 1 turned by `rotation`, page 2 upright. On
// page 1 lie `sharers` stamps (with no field tree) that share one appearance
// stream, and `sharersUpright` more on page 2; and as many widgets of no
// field tree, each with an appearance of its own.
void MakeSharedAppearancePdf(const QString& path, int rotation, int sharers, int sharersUpright);

// A document with one entry beyond those MakeFeaturePdf() shows, named by
// `entry`: "output intent" (an RGB profile over RGB colours), "output intent,
// CMYK" (a CMYK profile over CMYK colours), "JavaScript", "document
// actions", "page actions", "portfolio", "threads", "transition",
// "duration", "thumbnail", "piece info", "page metadata", "image
// metadata", "alternates", "tabs", "information". Page 1 is turned by 90
// degrees and its media box does not start at 0,0.
void MakeEntryPdf(const QString& path, const QString& entry);

// A document of under a kilobyte whose page (its media box from 100,100)
// lists one link with a 4 KB address 20,000 times.
void MakeRepeatedLinkPdf(const QString& path);

// A document whose outline (`outline`) or page tree (otherwise) nests
// `depth` levels deep, written without qpdf so that no recursion of ours or
// qpdf's runs while making it.
void MakeDeepPdf(const QString& path, int depth, bool outline);

// Fills in the field "name" of the document at `path` with "Bea", writes it
// beside it with ".filled" added, and reads back every field's value as
// "name=value", sorted.
QStringList FilledFormValues(const QString& path);
