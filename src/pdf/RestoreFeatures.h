// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TakeInventory.h"

#include <QStringList>

#include <functional>
#include <optional>

class QPDF;

// What became of the annotations a rewrite did not keep. Ghostscript draws
// many of them (form fields among them) into the page; a rewrite that copies
// pages alone drops them undrawn.
enum class DroppedAnnotations { MayBeDrawn, NotDrawn };

// Gives `output`, a rewrite of `input` with as many pages, back what the
// rewrite dropped, where that is faithful: the entries of the feature table
// (bookmarks, named destinations, page labels, attachments, language, XMP
// metadata, the opening view, output intents, scripts, actions, portfolio,
// threads and the page entries) and the document information but its
// producer and modification date, copied from `input` with every page
// reference led to the page of the same index and every destination and
// article bead moved as the rewrite moved or turned its page; links,
// comments and form fields copied onto the page of the same index where that
// page shows alike and the annotation was not drawn into it, moved and their
// appearances turned with it; images' metadata and alternates onto the
// images the output's page draws in the same order; tags and layers where
// the output's pages still carry the marked content they refer to.
//
// Returns the features `output` still lacks, in the words of
// MissingFeatures(); empty when it is whole. `lackedBefore`, when given, gets
// those it lacked before. `input` must outlive the writing of `output`:
// copied streams read their data from it then. `inventories`, when given,
// spares taking them again where the caller holds the documents.
struct RestoreInventories;
QStringList RestoreFeatures(QPDF& input, QPDF& output,
                            DroppedAnnotations dropped = DroppedAnnotations::MayBeDrawn,
                            QStringList* lackedBefore = nullptr,
                            RestoreInventories* inventories = nullptr);

// The inventories restoring works from, for a caller that holds them.
struct RestoreInventories
{
    // `input`'s, when it is known already.
    const PdfInventory* input = nullptr;
    // Takes an inventory.
    std::function<PdfInventory(QPDF&)> take = TakeInventory;
    // `output`'s as it is restored, when restoring took it.
    std::optional<PdfInventory> restored;
};
