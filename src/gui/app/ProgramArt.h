// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QPoint>

// The program's own pictures, drawn in code so that no image is copied from
// anywhere.

// The window icon: a page squeezed by two arrows.
QIcon ProgramIcon();

// The hand shown over command buttons, 32 x 32, with its hot spot.
QImage HandPointerImage();
QPoint HandPointerHotSpot();

// The pointer over the job list while a row is moved, 32 x 32.
QImage DragPointerImage();
