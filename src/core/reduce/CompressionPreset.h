// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The compression methods in list order, as the preset list shows them. The
// lower-cased text is Ghostscript's -dPDFSETTINGS preset word.
const QStringList& CompressionPresetNames();
