// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What a compression method of the list does to the images of a document and
// what it is for, by the text the list shows; empty for any other text.
QString PresetTip(const QString& shownName);

// The method list's last entry: the person's own settings on top of a preset.
QString OwnSettingsEntry();
