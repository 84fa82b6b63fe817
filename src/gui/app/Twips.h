// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

// Window layouts are drawn in twips, 15 to the pixel.
constexpr int Twips(int twips)
{
    return (twips * 2 + 15) / 30;
}

constexpr QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}
