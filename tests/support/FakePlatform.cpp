// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakePlatform.h"

#include "results/OutputFolder.h"

// The call is recorded before `whileAsked` runs, so the hook already finds this box in
// `messageBoxes`. Scripted answers are used up in order; once they run out,
// DismissedAnswer(buttons) picks the answer from the buttons offered.
Platform::Answer FakePlatform::messageBox(QWidget*, const QString& text, const QString& title,
                                          Buttons buttons, Icon icon, const QString& details,
                                          Answer defaultButton)
{
    messageBoxes.append({text, title, buttons, icon, details, defaultButton});
    if (whileAsked)
        whileAsked();
    if (!answers.isEmpty())
        return answers.dequeue();
    return DismissedAnswer(buttons);
}

QString FakePlatform::inputBox(QWidget*, const QString& prompt, const QString& title,
                               const QString& preset)
{
    // The request is recorded even when nothing is queued for it; an empty queue gives an empty
    // string, which the header says stands for a cancelled box.
    inputBoxes.append({prompt, title, preset});
    return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

QString FakePlatform::chooseFolder(QWidget*, const QString& title, const QString& startFolder)
{
    folderDialogs.append({title, startFolder});
    return chosenFolders.isEmpty() ? QString() : chosenFolders.dequeue();
}

QStringList FakePlatform::openFiles(QWidget*, const QString& title, const QString& filter,
                                    const QString& startFolder)
{
    fileDialogs.append({title, filter, startFolder});
    return pickedFiles.isEmpty() ? QStringList() : pickedFiles.dequeue();
}

// What the dialog was opened with is recorded even when it is then cancelled; std::nullopt is the
// cancelled answer.
std::optional<OwnSettings> FakePlatform::ownSettings(QWidget*, const OwnSettings& current)
{
    ownSettingsShown.append(current);
    if (ownSettingsAnswers.isEmpty())
        return std::nullopt;
    return ownSettingsAnswers.dequeue();
}

int FakePlatform::folderWriteError(const QString& folder, qint64 bytes)
{
    // Only a folder whose string matches a scripted key exactly gets a scripted error; any other
    // folder goes to the real FolderWriteError with the byte count.
    const auto scripted = folderWriteErrors.constFind(folder);
    return scripted != folderWriteErrors.cend() ? *scripted : FolderWriteError(folder, bytes);
}

bool FakePlatform::openUrl(const QUrl& url)
{
    // Every URL is recorded, and the fake reports success without opening anything.
    openedUrls.append(url);
    return true;
}

void FakePlatform::requestAttention(QWidget* window)
{
    attentionRequests.append(window);
}

double FakePlatform::randomFraction()
{
    // Queued values come first; after them the generator with its fixed seed gives draws that
    // repeat from run to run.
    return randomValues.isEmpty() ? random.generateDouble() : randomValues.dequeue();
}

qint64 FakePlatform::clockMilliseconds()
{
    // The clock never moves by itself; it reads only what the test last stored in `clock`.
    return clock;
}

void FakePlatform::endProgram()
{
    ++endProgramCalls;
}
