// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QPDF;

// What became of the annotations a rewrite did not keep. Ghostscript draws
// many of them (form fields among them) into the page; a rewrite that copies
// pages alone drops them undrawn.
enum class DroppedAnnotations { MayBeDrawn, NotDrawn };

// Gives `output`, a rewrite of `input` with as many pages, back what the
// rewrite dropped, where that is faithful: bookmarks, named destinations,
// page labels, attachments, language, document information, XMP metadata
// and the opening view, copied from `input` with every page reference led
// to the page of the same index; links, comments and form fields copied onto
// the page of the same index where that page is laid out as before and the
// annotation was not drawn into it; tags and layers where the output's pages
// still carry the marked content they refer to.
//
// Returns the features `output` still lacks, in the words of
// MissingFeatures(); empty when it is whole. `lackedBefore`, when given, gets
// those it lacked before. `input` must outlive the writing of `output`:
// copied streams read their data from it then.
QStringList RestoreFeatures(QPDF& input, QPDF& output,
                            DroppedAnnotations dropped = DroppedAnnotations::MayBeDrawn,
                            QStringList* lackedBefore = nullptr);
