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

// The entries of a name tree (`itemsKey` "/Names") or number tree ("/Nums"),
// key and value, in the tree's order.
std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> TreeItems(QPDFObjectHandle root,
                                                                     const std::string& itemsKey);
