// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QColor;

class QWidget;

// Gives a window or control a background and the text colour drawn on it,
// always as a pair.
void PaintSurface(QWidget* widget, const QColor& background, const QColor& text);

// Gives the window and its option buttons, check boxes, frames and labels the
// system's button-face colour.
void SetFormColors(QWidget* window);

// The skin file beside the program, a Qt style sheet of our own.
QString SkinFilePath(const QString& programFolder);

// The skin's style sheet; empty when there is no skin file. Throws
// ProgramError when the file exists but cannot be read.
QString SkinStyleSheet(const QString& programFolder);

// When the skin file exists: recolours the window (SetFormColors) and applies
// the skin to it. Throws ProgramError when the file exists but cannot be read.
void ApplySkin(QWidget* window, const QString& programFolder);
