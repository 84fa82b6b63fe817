// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <QString>

// A plain message box without an icon, titled with the application title.
Platform::Answer ShowMessage(Platform& platform, QWidget* owner, const QString& text,
                             Platform::Buttons buttons = Platform::Buttons::Ok,
                             Platform::Answer defaultButton = Platform::Answer::Ok);
