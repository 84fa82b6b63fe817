// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"

Platform::~Platform() = default;

// A Yes/No box falls back to No and a Yes/Cancel box to Cancel; an Ok-only box can only answer Ok.
Platform::Answer Platform::DismissedAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::YesCancel:
        return Answer::Cancel;
    case Buttons::Ok:
        break;
    }
    return Answer::Ok;
}
