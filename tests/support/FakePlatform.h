// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <QHash>
#include <QList>
#include <QQueue>
#include <QRandomGenerator>
#include <QString>
#include <QUrl>

#include <functional>

// A scripted platform: records every request and answers as the test said,
// so that no test ever waits on a dialog.
class FakePlatform final : public Platform
{
public:
    struct MessageBoxCall
    {
        QString text;
        QString title;
        Buttons buttons;
        Icon icon;
        QString details;
        Answer defaultButton; // as asked for
    };

    struct InputBoxCall
    {
        QString prompt;
        QString title;
        QString preset;
    };
    struct FolderDialogCall
    {
        QString title;
        QString startFolder;
    };
    struct FileDialogCall
    {
        QString title;
        QString filter;
        QString startFolder;
    };

    Answer messageBox(QWidget* owner, const QString& text, const QString& title, Buttons buttons,
                      Icon icon, const QString& details = QString(),
                      Answer defaultButton = Answer::Ok) override;
    QString inputBox(QWidget* owner, const QString& prompt, const QString& title,
                     const QString& preset) override;
    QString chooseFolder(QWidget* owner, const QString& title, const QString& startFolder) override;
    QStringList openFiles(QWidget* owner, const QString& title, const QString& filter,
                          const QString& startFolder) override;
    std::optional<OwnSettings> ownSettings(QWidget* owner, const OwnSettings& current) override;
    int folderWriteError(const QString& folder, qint64 bytes) override;
    void requestAttention(QWidget* window) override;
    bool openUrl(const QUrl& url) override;
    double randomFraction() override;
    qint64 clockMilliseconds() override;
    void endProgram() override;

    // Answers for the next message boxes in order; unscripted boxes answer
    // OK, No when they ask Yes or No, Cancel when they offer it.
    QQueue<Answer> answers;
    // Runs while a message box is up, as something else might meanwhile.
    std::function<void()> whileAsked;
    // Texts the next input boxes answer; an unscripted one is cancelled.
    QQueue<QString> inputAnswers;
    // Folders the next folder dialogs return; an unscripted one is cancelled.
    QQueue<QString> chosenFolders;
    // What the next "Own settings" dialogs answer; an unscripted one is
    // cancelled. Each shows what it was opened with in `ownSettingsShown`.
    QQueue<OwnSettings> ownSettingsAnswers;
    QList<OwnSettings> ownSettingsShown;
    // Paths the next file dialogs return; an unscripted one is cancelled.
    QQueue<QStringList> pickedFiles;
    // The errors folders give a save's first look, by folder as asked; any
    // other folder is looked at for real.
    QHash<QString, int> folderWriteErrors;
    // Values for the next random draws; once they run out, draws from a
    // generator with a fixed seed.
    QQueue<double> randomValues;
    QRandomGenerator random{20261212};
    // What the clock reads; tests move it on.
    qint64 clock = 0;

    QList<MessageBoxCall> messageBoxes;
    QList<InputBoxCall> inputBoxes;
    QList<FolderDialogCall> folderDialogs;
    QList<FileDialogCall> fileDialogs;
    QList<QUrl> openedUrls;
    QList<QWidget*> attentionRequests;
    int endProgramCalls = 0;
};
