// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reduce/ImageSettings.h"

#include <QString>
#include <QStringList>

// The Ghostscript preset word of the compression method the list shows:
// its text in lower case ("eBook" gives "ebook").
QString PresetWord(const QString& shownMethod);

// The two lines of the batch script, without the final line end: Ghostscript
// rewrites current.pdf into reduced.pdf in the work area and removes a
// failed output; then the input copy is removed. No path of the user's ever
// enters it.
QString BatchScriptText(const QString& presetWord);

// The script's file name in the program's temporary folder.
QString BatchScriptName();

// True for the five preset words Ghostscript is ever given.
bool IsPresetWord(const QString& word);

// The words Ghostscript is started with, in the work area, in place of the
// script's first line: the same words, with -dSAFER said outright, pages left
// in the orientation they have (the presets would turn some), and
// annotations neither drawn nor kept, so that every one of them, form fields
// too, can be given back as it was; the person's own image settings, when
// there are any, after the preset's.
QStringList GhostscriptArguments(const QString& presetWord, const ImageSettings& images = {});
