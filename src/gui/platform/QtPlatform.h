// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

// The platform seam as the running program uses it: Qt dialogs and the desktop.
class QtPlatform final : public Platform
{
public:
    // Default arguments are repeated here because those on the base declaration apply only to
    // calls made through a Platform reference; calls made through a QtPlatform use these.
    Answer messageBox(QWidget* owner, const QString& text, const QString& title, Buttons buttons,
                      Icon icon, const QString& details = QString(),
                      Answer defaultButton = Answer::Ok) override;
    QString inputBox(QWidget* owner, const QString& prompt, const QString& title,
                     const QString& preset) override;
    QString chooseFolder(QWidget* owner, const QString& title, const QString& startFolder) override;
    QStringList openFiles(QWidget* owner, const QString& title, const QString& filter,
                          const QString& startFolder) override;
    std::optional<OwnSettings> ownSettings(QWidget* owner, const OwnSettings& current) override;
    // Each override forwards to a Qt facility or a program helper. The class has no fields, so no
    // state is kept between calls.
    int folderWriteError(const QString& folder, qint64 bytes) override;
    void requestAttention(QWidget* window) override;
    bool openUrl(const QUrl& url) override;
    double randomFraction() override;
    qint64 clockMilliseconds() override;
    void endProgram() override;
};
