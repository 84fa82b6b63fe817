// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/CompressionPreset.h"

const QStringList& CompressionPresetNames()
{
    // The list keeps this order; lower-cased, these five are the words IsPresetWord accepts.
    static const QStringList names = {
        QStringLiteral("Default"), QStringLiteral("Screen"),   QStringLiteral("eBook"),
        QStringLiteral("Printer"), QStringLiteral("Prepress"),
    };
    return names;
}
