// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Message.h"

#include "app/AppTitle.h"

// Hands the work to the platform's message box, adding AppTitle() and Icon::None and passing the
// caller's buttons and default through.
Platform::Answer ShowMessage(Platform& platform, QWidget* owner, const QString& text,
                             Platform::Buttons buttons, Platform::Answer defaultButton)
{
    return platform.messageBox(owner, text, AppTitle(), buttons, Platform::Icon::None, QString(),
                               defaultButton);
}
