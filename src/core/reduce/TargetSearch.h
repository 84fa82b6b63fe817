// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reduce/ImageSettings.h"

#include <QList>
#include <QString>

#include <optional>

// "Fit under … MB": each file is run through Ghostscript again with images
// brought further down until its result fits, at most this many runs a file.
inline constexpr int kTargetRuns = 5;
// Below this resolution the search lowers the JPEG quality instead.
inline constexpr int kTargetFloorDpi = 40;

// One Ghostscript run of the search.
struct TargetTry
{
    ImageSettings images; // what Ghostscript was given on top of the preset
    qint64 size = -1;     // its smallest whole result; -1 when it gave none
};

// The resolution the preset brings colour and grey images to; the search
// starts from it. "default" brings none down: the search counts it as 300.
int PresetImageDpi(const QString& preset);

// The settings of the next run for a file, from the preset, the person's own
// settings, the target in bytes and the runs so far; nothing when the search
// is over. The first run is the preset's with the own settings. While nothing
// fits, each run brings images down as far as its size says (a result's size
// goes with the square of the resolution), then lowers the JPEG quality; once
// one fits well below the target, a run between it and the sharpest that did
// not fit tries for more quality. A run with no whole result, or the last run
// allowed, ends it. Only sizes decide, never timing.
std::optional<ImageSettings> NextTargetTry(const QString& preset, const ImageSettings& own,
                                           qint64 target, const QList<TargetTry>& tries);

// The run whose result a file keeps: the sharpest whole one that fits; when
// none fits, the smallest whole one; -1 when none is whole.
int ChooseTargetTry(const QString& preset, const QList<TargetTry>& tries, qint64 target);

// Why a file's result is larger than the target: "could not fit under 10 MB;
// smallest is 12.3 MB".
QString TargetMissedReason(qint64 target, qint64 smallest);

// A size as the command line takes it: a positive number of bytes with an
// optional K, M or G (powers of 1024), as "10M" or "1.5G"; -1 when it is not
// one.
qint64 ParseTargetSize(const QString& text);
