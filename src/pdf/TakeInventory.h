// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reduce/Inventory.h"

class QPDF;

// Reads what `pdf` carries. Every walk is bounded and guarded against loops,
// so that a hostile file cannot hang or overflow it; qpdf throws when the
// file cannot be read at all.
PdfInventory TakeInventory(QPDF& pdf);
