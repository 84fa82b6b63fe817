// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakePlatform.h"

Platform::Answer FakePlatform::messageBox(QWidget*, const QString& text, const QString& title,
                                          Buttons buttons, Icon icon)
{
    messageBoxes.append({text, title, buttons, icon});
    if (!answers.isEmpty())
        return answers.dequeue();
    return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

bool FakePlatform::openUrl(const QUrl& url)
{
    openedUrls.append(url);
    return true;
}

double FakePlatform::randomFraction()
{
    return randomValues.isEmpty() ? 0.5 : randomValues.dequeue();
}

void FakePlatform::endProgram()
{
    ++endProgramCalls;
}
