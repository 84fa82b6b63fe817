// SPDX-License-Identifier: GPL-3.0-or-later
#include "PdfWalk.h"

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

using Handle = QPDFObjectHandle;

// 0, 90, 180 or 270; 0 for anything that is not a sensible number.
int readRotation(Handle value)
{
    if (!value.isNumber())
        return 0;
    const double turned = value.getNumericValue();
    // The 1e6 bound keeps lround's result well inside int before the cast.
    if (!std::isfinite(turned) || std::fabs(turned) > 1e6)
        return 0;
    // The angle is brought into 0..359 even when negative, then rounded down to a quarter turn.
    // For example -90 gives -90 % 360 = -90, then +360 and % 360 give 270; 135 gives 90.
    const int degrees = ((static_cast<int>(std::lround(turned)) % 360) + 360) % 360;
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
    // Used when no valid MediaBox is inherited, because ReadBox leaves the array untouched on
    // failure; 612 by 792 points is US Letter.
    double media[4] = {0, 0, 612, 792};
    ReadBox(inherited.mediaBox, media);
    std::copy(std::begin(media), std::end(media), std::begin(page.box));
    double crop[4];
    if (ReadBox(inherited.cropBox, crop)) {
        page.box[0] = std::max(media[0], crop[0]);
        page.box[1] = std::max(media[1], crop[1]);
        // The crop is clipped to the media box, and max keeps the box from inverting. With media 0
        // 0 612 792 and crop 700 0 800 100, box[0] is 700 and box[2] is max(700, 612) = 700, a
        // zero width.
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
    std::vector<std::pair<Handle, Inherited>> pending{{pdf.getRoot().getKey("/Pages"), {}}};
    // The walk stops once seen holds kMaxWalkItems nodes, which bounds huge or looping page trees.
    while (!pending.empty() && static_cast<int>(seen.size()) < kMaxWalkItems) {
        // The pair is copied, so a node's own keys pass only to its descendants and pop_back
        // cannot invalidate it.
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
        // An untyped node without a Kids array is taken as a page; a /Pages node without one adds
        // nothing.
        if (type.isNameAndEquals("/Page") || (!kids.isArray() && !type.isNameAndEquals("/Pages"))) {
            pages.push_back(makePage(node, inherited));
        } else if (kids.isArray()) {
            // Kids are pushed in reverse, so the stack pops them first to last and pages come out
            // in document order.
            for (int i = kids.getArrayNItems() - 1; i >= 0; --i)
                pending.emplace_back(kids.getArrayItem(i), inherited);
        }
    }
    return pages;
}

std::map<QPDFObjGen, int> PageIndexes(const std::vector<PdfPage>& pages)
{
    std::map<QPDFObjGen, int> indexes;
    // emplace keeps the first index if an object appears twice.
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
    // nodes counts every pop, skipped ones included; both it and the item count are bounded.
    while (!pending.empty() && ++nodes < kMaxWalkItems
           && static_cast<int>(items.size()) < kMaxWalkItems) {
        Handle node = pending.back();
        pending.pop_back();
        if (!node.isDictionary() || !VisitOnce(seen, node))
            continue;
        Handle entries = node.getKey(itemsKey);
        if (entries.isArray()) {
            const int count = entries.getArrayNItems();
            // Entries are read as key and value pairs; an odd last item is ignored.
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

std::pair<double, double> MapPoint(const PdfPage& from, const PdfPage& to, double x, double y)
{
    // (u, v): the point in the view, from its lower left corner.
    const double* b = from.box;
    double u = x - b[0], v = y - b[1];
    // (u, v) is the point on the page as displayed. With rotation 90, box 0 0 612 792 and point
    // (100, 200), u is 200 and v is 512.
    if (from.rotation == 90)
        u = y - b[1], v = b[2] - x;
    else if (from.rotation == 180)
        u = b[2] - x, v = b[3] - y;
    else if (from.rotation == 270)
        u = b[3] - y, v = x - b[0];
    const double* c = to.box;
    // The displayed point is turned back into the target page's space. The example above mapped
    // onto the same page gives (612 - 512, 200 + 0) = (100, 200); a NaN coordinate stays NaN.
    switch (to.rotation) {
    case 90:
        return {c[2] - v, u + c[1]};
    case 180:
        return {c[2] - u, c[3] - v};
    case 270:
        return {v + c[0], c[3] - u};
    default:
        return {u + c[0], v + c[1]};
    }
}

PdfPage ViewOf(const PdfPage& page)
{
    PdfPage view;
    view.object = page.object;
    const double width = page.box[2] - page.box[0];
    const double height = page.box[3] - page.box[1];
    // Rotations of 90 and 270 swap width and height, so a 612 by 792 page turned 90 degrees gives
    // 0 0 792 612.
    const bool quarter = page.rotation % 180 != 0;
    view.box[0] = 0;
    view.box[1] = 0;
    view.box[2] = quarter ? height : width;
    view.box[3] = quarter ? width : height;
    view.rotation = 0;
    return view;
}

bool MapDestination(QPDFObjectHandle destination, const PdfPage& from, const PdfPage& to,
                    DestinationView& mapped)
{
    const int count = destination.isArray() ? destination.getArrayNItems() : 0;
    // A destination array holds the page at index 0 and its kind as a name at index 1.
    if (count < 2 || !destination.getArrayItem(1).isName())
        return false;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto number = [&](int i) {
        Handle item = i < count ? destination.getArrayItem(i) : Handle::newNull();
        // A missing or non-numeric operand becomes NaN, which MapPoint carries through.
        return item.isNumber() ? item.getNumericValue() : nan;
    };
    // substr(1) drops the leading '/' of the name.
    const std::string kind = destination.getArrayItem(1).getName().substr(1);
    // True when the rotations differ by 90 or 270. The difference may be negative, but -90 % 180
    // is still nonzero.
    const bool quarter = (from.rotation - to.rotation) % 180 != 0;
    mapped.numbers.clear();
    if (kind == "XYZ") {
        const auto [x, y] = MapPoint(from, to, number(2), number(3));
        mapped.kind = kind;
        mapped.numbers = {x, y, number(4)};
    } else if (kind == "FitH" || kind == "FitBH" || kind == "FitV" || kind == "FitBV") {
        const bool horizontal = kind.back() == 'H';
        const auto [x, y]
            = horizontal ? MapPoint(from, to, nan, number(2)) : MapPoint(from, to, number(2), nan);
        // A line across the page stays across the page as it shows.
        const bool nowHorizontal = horizontal != quarter;
        mapped.kind = kind.substr(0, kind.size() - 1) + (nowHorizontal ? "H" : "V");
        mapped.numbers = {nowHorizontal ? y : x};
    } else if (kind == "FitR") {
        const auto [x0, y0] = MapPoint(from, to, number(2), number(3));
        const auto [x1, y1] = MapPoint(from, to, number(4), number(5));
        mapped.kind = kind;
        // Rotation can swap corners, so they are reordered; fmin and fmax return the other operand
        // when one is NaN.
        mapped.numbers
            = {std::fmin(x0, x1), std::fmin(y0, y1), std::fmax(x0, x1), std::fmax(y0, y1)};
    } else if (kind == "Fit" || kind == "FitB") {
        mapped.kind = kind;
    } else {
        // Other kinds are not mapped, and mapped is left with its numbers cleared.
        return false;
    }
    return true;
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
    // The corners are ordered so that box[0] <= box[2] and box[1] <= box[3], whichever order the
    // file gives.
    box[0] = std::min(numbers[0], numbers[2]);
    box[1] = std::min(numbers[1], numbers[3]);
    box[2] = std::max(numbers[0], numbers[2]);
    box[3] = std::max(numbers[1], numbers[3]);
    return true;
}
