// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QPDF;

// The words of each page, as a reader that searches or copies text finds
// them: every glyph the page's content (and the forms it draws) shows, read
// through its font's ToUnicode map or encoding, and cut into words where a
// white-space character stands or where the glyphs' positions, from the
// font's widths, leave a gap or start a new line. Invisible text (an OCR
// layer) counts as any other. A word keeps its letters, digits and marks
// only. Words are in the order drawn; a page whose content cannot be read
// has the words read until then.
QList<QStringList> PageWords(QPDF& pdf);

// What one reading of every page's content tells.
struct PageContent
{
    // One digest a page of its words, in any order: two documents whose
    // pages yield the same words have the same digests.
    QStringList textDigests;
    // The first page (from 0) that paints, inside a transparency group
    // naming its colour space (/CS), with a colour other than black that the
    // group inherits without setting one of its own; -1 when none does.
    // Ghostscript starts such a group from black, so it paints black where
    // other readers paint the inherited colour.
    int blackInGhostscript = -1;
};

PageContent ReadPageContent(QPDF& pdf);

// Why a candidate whose words differ from its input's is not kept.
QString TextChangedReason();

// Why Ghostscript's output is not kept when the input, or that output,
// paints page `page` (from 0) so: Ghostscript writes the black it sees, or
// keeps what it will see as black.
QString BlackInGhostscriptReason(int page);
