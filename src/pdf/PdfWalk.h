// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QPDF;

// Walks over a document's structure for the feature inventory and for
// restoring features. None of them recurses, and each stops at objects it
// has met before and after a bounded number of items, so that a hostile file
// neither hangs them nor overflows the stack.

// No real document comes near this many bookmarks, tree items or pages.
constexpr int kMaxWalkItems = 1000000;

// True the first time an indirect object is met (and for every direct one,
// which cannot be met twice).
inline bool VisitOnce(std::set<QPDFObjGen>& seen, QPDFObjectHandle object)
{
    return !object.isIndirect() || seen.insert(object.getObjGen()).second;
}

// Reads a rectangle of four numbers as lower left x, y and upper right x, y,
// whichever corners it names; false, and `box` as it was, when it is not one.
bool ReadBox(QPDFObjectHandle value, double (&box)[4]);

// The entry `key` of a dictionary; null, without a warning, for anything else.
inline QPDFObjectHandle Entry(QPDFObjectHandle object, const std::string& key)
{
    return object.isDictionary() ? object.getKey(key) : QPDFObjectHandle::newNull();
}

struct PdfPage
{
    QPDFObjectHandle object;
    // The crop box within the media box, inherited where the page has none,
    // as lower left x, y and upper right x, y.
    double box[4] = {0, 0, 612, 792};
    int rotation = 0; // 0, 90, 180 or 270
};

// The pages in the order of the page tree. A node met a second time is left
// out.
std::vector<PdfPage> PdfPages(QPDF& pdf);

// Each page object's index among `pages`.
std::map<QPDFObjGen, int> PageIndexes(const std::vector<PdfPage>& pages);

// Where a point of `from`'s user space shows in `to`'s, when the two pages
// show the same: the visible box's corner and turn of each taken into
// account. A coordinate that is not a number (a destination's null) stays
// one, whichever axis it ends up on.
std::pair<double, double> MapPoint(const PdfPage& from, const PdfPage& to, double x, double y);

// The page as a reader shows it: its visible box from 0,0 and not turned.
PdfPage ViewOf(const PdfPage& page);

// A destination's view (its kind, "XYZ", "FitH", ..., and its numbers; NaN
// for a null) moved from `from`'s user space into `to`'s: its point or
// rectangle mapped, and FitH and FitV swapped where the pages are turned a
// quarter apart from each other. Nothing when `destination` is not an array
// of a page and a known kind.
struct DestinationView
{
    std::string kind;
    std::vector<double> numbers;
};
bool MapDestination(QPDFObjectHandle destination, const PdfPage& from, const PdfPage& to,
                    DestinationView& mapped);

// The entries of a name tree (`itemsKey` "/Names") or number tree ("/Nums"),
// key and value, in the tree's order.
std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> TreeItems(QPDFObjectHandle root,
                                                                     const std::string& itemsKey);
