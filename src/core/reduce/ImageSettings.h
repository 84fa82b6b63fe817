// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The person's own image settings on top of a preset: what people who know
// Ghostscript ask for. Zero leaves a value to the preset.
struct ImageSettings
{
    int colourDpi = 0;   // colour images above it are brought down to it
    int greyDpi = 0;     // the same for grey images
    int monoDpi = 0;     // the same for black-and-white images
    int jpegQuality = 0; // 1 to 100: colour and grey images as JPEG of that quality
    bool grey = false;   // every colour turned grey

    bool isEmpty() const;
    friend bool operator==(const ImageSettings& a, const ImageSettings& b)
    {
        return a.colourDpi == b.colourDpi && a.greyDpi == b.greyDpi && a.monoDpi == b.monoDpi
               && a.jpegQuality == b.jpegQuality && a.grey == b.grey;
    }
};

// What the window's "Own settings…" holds: the preset it starts from and
// the image settings on top of it.
struct OwnSettings
{
    QString preset = QStringLiteral("default");
    ImageSettings images;
};

inline constexpr int kMinimumDpi = 10;
inline constexpr int kMaximumDpi = 2400;

// Why the settings cannot be used, in one line; empty when they can.
QString ImageSettingsRefusal(const ImageSettings& settings);

// The Ghostscript words for the settings, given after the preset's; only
// whole numbers the settings hold enter them. Settings that are refused give
// none. `InputWords` go where the input file is named: a JPEG quality is set
// by a line of PostScript run before the input.
QStringList ImageSettingsWords(const ImageSettings& settings);
QStringList ImageSettingsInputWords(const ImageSettings& settings, const QString& input);

// The settings as the settings store keeps them ("colour=150;grey=150;
// mono=300;jpeg=75;grey-only"), and back; a stored text that is not exactly
// such a list, or that is refused, reads as no settings.
QString ImageSettingsText(const ImageSettings& settings);
ImageSettings ImageSettingsFromText(const QString& text);
