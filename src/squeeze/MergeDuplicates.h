// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <vector>

class QPDF;

// Points every reference to a copy of an object at one kept object, so that
// the copies drop out when the document is written. Only what a page draws
// with is merged: objects reached through a /Resources dictionary and from
// nowhere else. Whatever the document refers to by identity (pages, page-tree
// nodes, annotations and their appearances, form fields, outlines, structure,
// the catalog's other entries, page contents) stays as it is.
//
// Rounds repeat so that objects which became equal because what they refer
// to was merged are merged too.
//
// Returns how many objects were merged away.
int MergeDuplicates(QPDF& pdf);

// Every object the document's trailer leads to: what a writer writes. Copies
// merged away and objects nothing refers to are not among them.
std::vector<QPDFObjectHandle> ReachableObjects(QPDF& pdf);
