// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/PdfWalk.h"

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using Handle = QPDFObjectHandle;

// 0, 90, 180 or 270; 0 for anything that is not a sensible number.
int readRotation(Handle value)
{
    if (!value.isNumber())
        return 0;
    // The bound keeps the rounded value within int before the cast below; NaN, infinities and
    // larger numbers read as no rotation.
    const double turned = value.getNumericValue();
    if (!std::isfinite(turned) || std::fabs(turned) > 1e6)
        return 0;
    // Brings any whole number into 0..359, negatives included: -90 gives -90 % 360 = -90, plus 360
    // is 270.
    const int degrees = ((static_cast<int>(std::lround(turned)) % 360) + 360) % 360;
    // Rounds down to a quarter turn, so 100 reads as 90 and 45 as 0.
    return degrees - degrees % 90;
}

// What a page inherits from the nodes above it.
struct Inherited
{
    Handle mediaBox;
    Handle cropBox;
    Handle rotation;
};

PdfPage makePage(Handle node, const Inherited& inherited)
{
    PdfPage page;
    page.object = node;
    // Kept when the inherited media box is not a box, since ReadBox then leaves it as it was.
    double media[4] = {0, 0, 612, 792};
    ReadBox(inherited.mediaBox, media);
    std::copy(std::begin(media), std::end(media), std::begin(page.box));
    double crop[4];
    if (ReadBox(inherited.cropBox, crop)) {
        page.box[0] = std::max(media[0], crop[0]);
        page.box[1] = std::max(media[1], crop[1]);
        // Clamping the upper corner to at least the lower one turns a crop box lying outside the
        // media box into an empty box, never an inverted one: media 0 0 612 792 with crop 700 0
        // 800 100 gives 700 0 700 100.
        page.box[2] = std::max(page.box[0], std::min(media[2], crop[2]));
        page.box[3] = std::max(page.box[1], std::min(media[3], crop[3]));
    }
    page.rotation = readRotation(inherited.rotation);
    return page;
}

} // namespace

std::vector<PdfPage> PdfPages(QPDF& pdf)
{
    std::vector<PdfPage> pages;
    std::set<QPDFObjGen> seen;
    // Each pending node carries its own copy of what it inherits, so a node's entries pass only to
    // its own subtree.
    std::vector<std::pair<Handle, Inherited>> pending{{pdf.getRoot().getKey("/Pages"), {}}};
    // Only indirect nodes enter `seen`, so the bound counts those.
    while (!pending.empty() && static_cast<int>(seen.size()) < kMaxWalkItems) {
        auto [node, inherited] = pending.back();
        pending.pop_back();
        if (!node.isDictionary() || !VisitOnce(seen, node))
            continue;
        for (auto [key, slot] : {std::pair{"/MediaBox", &Inherited::mediaBox},
                                 std::pair{"/CropBox", &Inherited::cropBox},
                                 std::pair{"/Rotate", &Inherited::rotation}}) {
            if (node.hasKey(key))
                inherited.*slot = node.getKey(key);
        }
        Handle kids = node.getKey("/Kids");
        Handle type = node.getKey("/Type");
        // A node counts as a page when it says /Page, or when it has no kids and does not say
        // /Pages; a /Pages node without a kids array yields nothing.
        if (type.isNameAndEquals("/Page") || (!kids.isArray() && !type.isNameAndEquals("/Pages"))) {
            pages.push_back(makePage(node, inherited));
        } else if (kids.isArray()) {
            // Kids are pushed last to first so the first pops first, keeping the tree's order.
            for (int i = kids.getArrayNItems() - 1; i >= 0; --i)
                pending.emplace_back(kids.getArrayItem(i), inherited);
        }
    }
    return pages;
}

std::map<QPDFObjGen, int> PageIndexes(const std::vector<PdfPage>& pages)
{
    std::map<QPDFObjGen, int> indexes;
    // emplace keeps the first index when a page object appears twice.
    for (size_t i = 0; i < pages.size(); ++i)
        indexes.emplace(pages[i].object.getObjGen(), static_cast<int>(i));
    return indexes;
}

std::vector<std::pair<Handle, Handle>> TreeItems(Handle root, const std::string& itemsKey)
{
    std::vector<std::pair<Handle, Handle>> items;
    std::set<QPDFObjGen> seen;
    std::vector<Handle> pending{root};
    int nodes = 0;
    // `nodes` counts every node taken, including repeats and non-dictionaries, so a tree of many
    // empty nodes still stops.
    while (!pending.empty() && ++nodes < kMaxWalkItems
           && static_cast<int>(items.size()) < kMaxWalkItems) {
        Handle node = pending.back();
        pending.pop_back();
        if (!node.isDictionary() || !VisitOnce(seen, node))
            continue;
        Handle entries = node.getKey(itemsKey);
        if (entries.isArray()) {
            const int count = entries.getArrayNItems();
            // Entries are read as key and value pairs; with five entries, 0–1 and 2–3 are taken
            // and the fifth is dropped.
            for (int i = 0; i + 1 < count; i += 2)
                items.emplace_back(entries.getArrayItem(i), entries.getArrayItem(i + 1));
        }
        Handle kids = node.getKey("/Kids");
        if (kids.isArray()) {
            for (int i = kids.getArrayNItems() - 1; i >= 0; --i)
                pending.push_back(kids.getArrayItem(i));
        }
    }
    return items;
}

bool ReadBox(QPDFObjectHandle value, double (&box)[4])
{
    if (!value.isArray() || value.getArrayNItems() != 4)
        return false;
    double numbers[4];
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = value.getArrayItem(i);
        if (!item.isNumber())
            return false;
        numbers[i] = item.getNumericValue();
    }
    // Ordering the corners means [612 792 0 0] reads as 0 0 612 792; `box` is written only after
    // all four numbers are read.
    box[0] = std::min(numbers[0], numbers[2]);
    box[1] = std::min(numbers[1], numbers[3]);
    box[2] = std::max(numbers[0], numbers[2]);
    box[3] = std::max(numbers[1], numbers[3]);
    return true;
}
