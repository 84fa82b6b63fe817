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

// A document whose outline (`outline`) or page tree (otherwise) nests
// `depth` levels deep, written without qpdf so that no recursion of ours or
// qpdf's runs while making it.
void MakeDeepPdf(const QString& path, int depth, bool outline);

// Fills in the field "name" of the document at `path` with "Bea", writes it
// beside it with ".filled" added, and reads back every field's value as
// "name=value", sorted.
QStringList FilledFormValues(const QString& path);
