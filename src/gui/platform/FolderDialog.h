// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class Platform;
class QWidget;

// The folder path as callers of the folder dialog get it: no trailing
// separator, except that a root keeps its own.
QString ChosenFolderPath(const QString& dialogResult);

// Lets the user pick one real folder, starting at startFolder (the dialog's
// own choice when that is empty or gone). Returns the folder's full path as
// ChosenFolderPath gives it, or the empty text when the user cancels.
QString BrowseForFolder(Platform& platform, QWidget* owner, const QString& title,
                        const QString& startFolder);
