// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/CorePdf.h"

#include <QString>

// PDFs for tests, made in milliseconds. Need a QGuiApplication.

// A document of `pages` pages with text and drawings; with `photo`, each page
// also carries a large smooth colour image that Ghostscript's presets shrink.
void MakePdf(const QString& path, int pages, bool photo = false);
