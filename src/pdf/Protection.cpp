// SPDX-License-Identifier: GPL-3.0-or-later
#include "Protection.h"

#include "PdfWalk.h"

#include <QCoreApplication>
#include <qpdf/QPDF.hh>

#include <set>
#include <vector>

namespace {

// A signature field with a value; /FT may come from a parent field.
bool signedField(QPDFObjectHandle field)
{
    // The walk up the /Parent chain keeps its own set of visited nodes, so a loop of parents ends
    // instead of repeating.
    std::set<QPDFObjGen> seen;
    QPDFObjectHandle type;
    for (QPDFObjectHandle node = field; node.isDictionary() && VisitOnce(seen, node)
                                        && int(seen.size()) < kMaxWalkItems;
         node = node.getKey("/Parent")) {
        // The nearest node that has /FT settles the type. A closer /FT hides any on the nodes
        // above it.
        type = node.getKey("/FT");
        if (!type.isNull())
            break;
    }
    // /V is read only from the node the walk started at, not from a parent.
    return type.isName() && type.getName() == "/Sig" && Entry(field, "/V").isDictionary();
}

} // namespace

bool IsSigned(QPDF& pdf)
{
    QPDFObjectHandle root = pdf.getRoot();
    // Any non-empty /Perms dictionary counts as signed, even without signature fields.
    if (Entry(root, "/Perms").isDictionary() && !root.getKey("/Perms").getKeys().empty())
        return true;
    // The field tree, without recursing.
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> fields;
    QPDFObjectHandle top = Entry(Entry(root, "/AcroForm"), "/Fields");
    if (top.isArray())
        fields = top.getArrayAsVector();
    int walked = 0;
    // Fields are taken from the back of a stack, so the walk is depth-first and never recurses.
    // `walked` is shared with the page loop below, so one bound covers both walks together.
    while (!fields.empty() && ++walked < kMaxWalkItems) {
        QPDFObjectHandle field = fields.back();
        fields.pop_back();
        // `seen` skips a field met again through shared or looping /Kids.
        if (!field.isDictionary() || !VisitOnce(seen, field))
            continue;
        if (signedField(field))
            return true;
        QPDFObjectHandle kids = field.getKey("/Kids");
        if (kids.isArray()) {
            for (QPDFObjectHandle kid : kids.getArrayAsVector())
                fields.push_back(kid);
        }
    }
    // A signed widget that no field tree reaches still carries its signature.
    for (const PdfPage& page : PdfPages(pdf)) {
        QPDFObjectHandle annotations = Entry(page.object, "/Annots");
        if (!annotations.isArray())
            continue;
        for (QPDFObjectHandle annotation : annotations.getArrayAsVector()) {
            // When the bound is reached, the answer is false rather than signed.
            if (++walked >= kMaxWalkItems)
                return false;
            if (annotation.isDictionary() && signedField(annotation))
                return true;
        }
    }
    return false;
}

QString EncryptionOf(QPDF& pdf)
{
    int revision = 0;
    int permissions = 0;
    int version = 0;
    QPDF::encryption_method_e streams = QPDF::e_none;
    QPDF::encryption_method_e strings = QPDF::e_none;
    QPDF::encryption_method_e files = QPDF::e_none;
    if (!pdf.isEncrypted(revision, permissions, version, streams, strings, files))
        return QString();
    // A missing or non-integer /Length is reported as 40.
    QPDFObjectHandle encrypt = Entry(pdf.getTrailer(), "/Encrypt");
    QPDFObjectHandle length = Entry(encrypt, "/Length");
    QPDFObjectHandle metadata = Entry(encrypt, "/EncryptMetadata");
    // Each .arg fills the lowest-numbered marker still left, so the eighth value, `version`, fills
    // %8 at the front. Metadata shows 0 only when /EncryptMetadata is explicitly false.
    return QStringLiteral("V=%8 R=%1 P=%2 methods=%3,%4,%5 length=%6 metadata=%7")
        .arg(revision)
        .arg(permissions)
        .arg(int(streams))
        .arg(int(strings))
        .arg(int(files))
        .arg(length.isInteger() ? length.getIntValueAsInt() : 40)
        .arg(metadata.isBool() && !metadata.getBoolValue() ? 0 : 1)
        .arg(version);
}
