// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reduce/ImageSettings.h"

#include <QString>
#include <QStringList>

#include <optional>

class QUrl;
class QWidget;

// Everything that blocks on a person or reaches outside the process goes
// through this interface, so that tests can answer it ahead of time.
class Platform
{
public:
    enum class Buttons { Ok, YesNo, YesCancel };
    enum class Icon { None, Warning };
    enum class Answer { Ok, Yes, No, Cancel };

    virtual ~Platform();

    // What a message box answers when it is closed without a button: the
    // answer that changes nothing.
    static Answer DismissedAnswer(Buttons buttons);

    // A modal message box. The text is passed exactly as the program composed
    // it; how line breaks look on screen is the implementation's business.
    // Details, when there are any, are a longer text the user can unfold.
    // The default button is the one Enter presses; when it is not among the
    // buttons, the first one is. Escape and closing the box answer No or
    // Cancel.
    virtual Answer messageBox(QWidget* owner, const QString& text, const QString& title,
                              Buttons buttons, Icon icon, const QString& details = QString(),
                              Answer defaultButton = Answer::Ok)
        = 0;

    // A modal text-input box with a preset answer; the empty text when the
    // user cancels.
    virtual QString inputBox(QWidget* owner, const QString& prompt, const QString& title,
                             const QString& preset)
        = 0;

    // The modal folder chooser, opened at startFolder when it exists. Returns
    // the chosen folder's full path as the dialog gives it, or the empty text
    // when the user cancels.
    virtual QString chooseFolder(QWidget* owner, const QString& title, const QString& startFolder)
        = 0;

    // The modal file-open dialog with several files allowed, opened in
    // startFolder (its own default when that is empty) and showing the files
    // that the filter names (as in "PDF Files (*.pdf)"). Returns the full
    // paths of the picked files in the dialog's order, or an empty list when
    // the user cancels.
    virtual QStringList openFiles(QWidget* owner, const QString& title, const QString& filter,
                                  const QString& startFolder)
        = 0;

    // The modal "Own settings" dialog, opened showing `current`: the preset
    // to start from, image resolutions, JPEG quality and grey. Nothing when
    // the user cancels.
    virtual std::optional<OwnSettings> ownSettings(QWidget* owner, const OwnSettings& current) = 0;

    // Whether `bytes` bytes of files can be saved into the folder: 0, or the
    // errno that says why not. Tests answer what they cannot make as root (a
    // folder that may not be written).
    virtual int folderWriteError(const QString& folder, qint64 bytes) = 0;

    // Opens a folder or web address in the desktop; false when nothing opened it.
    virtual bool openUrl(const QUrl& url) = 0;

    // Asks the desktop to draw the user's attention to the window (a
    // flashing task bar entry), without raising it.
    virtual void requestAttention(QWidget* window) = 0;

    // A uniformly distributed value in [0, 1).
    virtual double randomFraction() = 0;

    // Milliseconds on a clock that only moves forward, from an arbitrary
    // start: for how long something took, never for the time of day.
    virtual qint64 clockMilliseconds() = 0;

    // Leaves the event loop at once; no window's closing steps run.
    virtual void endProgram() = 0;
};
