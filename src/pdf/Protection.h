// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QPDF;

// Whether a digital signature covers the document: a signature field with a
// value, on a form or only on a page, or usage rights and certification
// (/Perms). Any rewrite moves bytes the signature's byte ranges cover, so a
// signed document is kept as it is.
bool IsSigned(QPDF& pdf);

// How the document is encrypted, in words that compare: its handler's
// version, revision, key length, permissions and whether metadata is
// encrypted; empty when it is not encrypted. Two documents with the same
// words grant the same rights.
QString EncryptionOf(QPDF& pdf);
