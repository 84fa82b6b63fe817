// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/ImageSettings.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

bool dpiValid(int dpi)
{
    // Zero leaves the resolution to the preset and is always accepted.
    return dpi == 0 || (dpi >= kMinimumDpi && dpi <= kMaximumDpi);
}

// Ghostscript's JPEG factor for a quality as JPEG libraries count it: 0.5
// is quality 75, 0.15 quality 92.
QString qualityFactor(int quality)
{
    // Quality must be above zero here, or 50.0 / quality divides by zero; the one caller returns
    // before that. Quality 25 gives 50 / 25 = 2.00, quality 75 gives 25 / 50 = 0.50, and quality
    // 100 gives 0, which is raised to 0.01.
    const double factor = quality < 50 ? 50.0 / quality : (100.0 - quality) / 50.0;
    return QString::number(std::max(factor, 0.01), 'f', 2);
}

void downsample(QStringList& words, const QString& kind, int dpi, const QString& type)
{
    // Zero adds no words, so the preset's own downsampling stands.
    if (dpi == 0)
        return;
    words << QStringLiteral("-dDownsample%1Images=true").arg(kind)
          << QStringLiteral("-d%1ImageDownsampleType=/%2").arg(kind, type)
          << QStringLiteral("-d%1ImageResolution=%2").arg(kind).arg(dpi)
          // Only images above the resolution asked for are brought down.
          << QStringLiteral("-d%1ImageDownsampleThreshold=1.0").arg(kind);
}

} // namespace

bool ImageSettings::isEmpty() const
{
    // Every field is at its default, which the header reads as nothing asked on top of the preset.
    return *this == ImageSettings();
}

QString ImageSettingsRefusal(const ImageSettings& settings)
{
    if (!dpiValid(settings.colourDpi) || !dpiValid(settings.greyDpi)
        || !dpiValid(settings.monoDpi))
        return QCoreApplication::translate("ImageSettings",
                                           "an image resolution must be from %1 to %2 dpi")
            .arg(kMinimumDpi)
            .arg(kMaximumDpi);
    // Zero passes: it means no JPEG setting, not a quality of zero.
    if (settings.jpegQuality < 0 || settings.jpegQuality > 100)
        return QCoreApplication::translate("ImageSettings",
                                           "the JPEG quality must be from 1 to 100");
    return QString();
}

QStringList ImageSettingsWords(const ImageSettings& settings)
{
    QStringList words;
    // Refused settings give no words at all, not the valid part of them.
    if (!ImageSettingsRefusal(settings).isEmpty())
        return words;
    downsample(words, QStringLiteral("Color"), settings.colourDpi, QStringLiteral("Bicubic"));
    downsample(words, QStringLiteral("Gray"), settings.greyDpi, QStringLiteral("Bicubic"));
    downsample(words, QStringLiteral("Mono"), settings.monoDpi, QStringLiteral("Subsample"));
    // Automatic filter choice is turned off so that colour and grey images are DCT (JPEG) encoded;
    // the quality itself comes from ImageSettingsInputWords.
    if (settings.jpegQuality > 0) {
        for (const char* kind : {"Color", "Gray"})
            words << QStringLiteral("-dAutoFilter%1Images=false").arg(QLatin1String(kind))
                  << QStringLiteral("-d%1ImageFilter=/DCTEncode").arg(QLatin1String(kind));
    }
    if (settings.grey)
        words << QStringLiteral("-sColorConversionStrategy=Gray")
              << QStringLiteral("-dProcessColorModel=/DeviceGray");
    return words;
}

QStringList ImageSettingsInputWords(const ImageSettings& settings, const QString& input)
{
    // Without a quality, or with refused settings, the input is named alone, matching
    // ImageSettingsWords, which then gives no JPEG words.
    if (settings.jpegQuality <= 0 || !ImageSettingsRefusal(settings).isEmpty())
        return {input};
    // Colour kept whole from quality 90 up, else sampled as most JPEGs are.
    const QString samples = settings.jpegQuality >= 90 ? QStringLiteral("[1 1 1 1]")
                                                       : QStringLiteral("[2 1 1 2]");
    // For quality 75 this is "<< /QFactor 0.50 /Blend 1 /HSamples [2 1 1 2] /VSamples [2 1 1 2]
    // >>", used for both colour and grey images.
    const QString dictionary
        = QStringLiteral("<< /QFactor %1 /Blend 1 /HSamples %2 /VSamples %2 >>")
              .arg(qualityFactor(settings.jpegQuality), samples);
    // -c runs the PostScript before the input, and -f ends it so that the next word is read as the
    // file.
    return {QStringLiteral("-c"),
            QStringLiteral("<< /ColorImageDict %1 /GrayImageDict %1 >> setdistillerparams")
                .arg(dictionary),
            QStringLiteral("-f"), input};
}

QString ImageSettingsText(const ImageSettings& settings)
{
    QStringList parts;
    // Only non-zero fields are written, always in this order, so default settings give an empty
    // text.
    if (settings.colourDpi > 0)
        parts << QStringLiteral("colour=%1").arg(settings.colourDpi);
    if (settings.greyDpi > 0)
        parts << QStringLiteral("grey=%1").arg(settings.greyDpi);
    if (settings.monoDpi > 0)
        parts << QStringLiteral("mono=%1").arg(settings.monoDpi);
    if (settings.jpegQuality > 0)
        parts << QStringLiteral("jpeg=%1").arg(settings.jpegQuality);
    if (settings.grey)
        parts << QStringLiteral("grey-only");
    return parts.join(QLatin1Char(';'));
}

ImageSettings ImageSettingsFromText(const QString& text)
{
    ImageSettings settings;
    if (text.isEmpty())
        return settings;
    // Every part must be "grey-only" or a known key with a positive whole number. Any other part
    // throws the whole text away, including an empty part left by a stray ';'. A repeated key
    // keeps its last value.
    for (const QString& part : text.split(QLatin1Char(';'))) {
        if (part == QLatin1String("grey-only")) {
            settings.grey = true;
            continue;
        }
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        bool number = false;
        const int value = part.mid(equals + 1).toInt(&number);
        const QString key = part.left(equals);
        // With no '=', equals is -1: mid(0) and left(-1) both give the whole part, so this test is
        // what rejects it.
        if (equals < 0 || !number || value <= 0)
            return {};
        if (key == QLatin1String("colour"))
            settings.colourDpi = value;
        else if (key == QLatin1String("grey"))
            settings.greyDpi = value;
        else if (key == QLatin1String("mono"))
            settings.monoDpi = value;
        else if (key == QLatin1String("jpeg"))
            settings.jpegQuality = value;
        else
            return {};
    }
    // Parts that parse can still be out of range: "colour=5000" reads as no settings at all.
    return ImageSettingsRefusal(settings).isEmpty() ? settings : ImageSettings();
}
