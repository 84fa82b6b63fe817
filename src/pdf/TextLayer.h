// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QPDF;

// What one reading of every page's content tells.
struct PageContent
{
    // One digest a page of its words (see WordsDigest): the words a reader
    // that searches or copies text finds, every glyph the page's content
    // and the forms it draws show, read through its font's ToUnicode map or
    // encoding (the font program's own where the font names none), and cut
    // into words where a white-space character stands or where the glyphs'
    // positions, from the font's widths, leave a gap or start a new line.
    // Invisible text (an OCR layer) counts as any other. A word keeps its
    // letters and digits only, without their accents. A page whose content
    // cannot be read has the words read until then.
    QStringList textDigests;
    // The first page (from 0) that paints, inside a transparency group
    // naming its colour space (/CS), with a colour other than black that the
    // group inherits without setting one of its own; -1 when none does.
    // Ghostscript starts such a group from black, so it paints black where
    // other readers paint the inherited colour.
    int blackInGhostscript = -1;
};

PageContent ReadPageContent(QPDF& pdf);

// The digest of a page's words, in any order: two pages that yield the same
// words have the same digest.
QString WordsDigest(const QStringList& words);
