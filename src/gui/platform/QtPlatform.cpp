// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QtPlatform.h"

#include "results/OutputFolder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QUrl>

#include <chrono>

namespace {

// The program's texts break lines with bare carriage returns as well as CR LF;
// a Qt label breaks only on line feeds.
QString shownText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QMessageBox::StandardButton standardButton(Platform::Answer answer)
{
    switch (answer) {
    case Platform::Answer::Ok:
        return QMessageBox::Ok;
    case Platform::Answer::Yes:
        return QMessageBox::Yes;
    case Platform::Answer::No:
        return QMessageBox::No;
    case Platform::Answer::Cancel:
        return QMessageBox::Cancel;
    }
    return QMessageBox::NoButton;
}

} // namespace

Platform::Answer QtPlatform::messageBox(QWidget* owner, const QString& text, const QString& title,
                                        Buttons buttons, Icon icon, const QString& details,
                                        Answer defaultButton)
{
    const QString shown = shownText(text);
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    if (buttons == Buttons::YesNo)
        standard = QMessageBox::Yes | QMessageBox::No;
    else if (buttons == Buttons::YesCancel)
        standard = QMessageBox::Yes | QMessageBox::Cancel;
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, title,
                    shown, standard, owner);
    if (standard.testFlag(standardButton(defaultButton)))
        box.setDefaultButton(standardButton(defaultButton));
    if (!details.isEmpty())
        box.setDetailedText(shownText(details));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        break;
    }
    return DismissedAnswer(buttons);
}

QString QtPlatform::inputBox(QWidget* owner, const QString& prompt, const QString& title,
                             const QString& preset)
{
    bool accepted = false;
    const QString answer = QInputDialog::getText(owner, title, shownText(prompt), QLineEdit::Normal,
                                                 preset, &accepted);
    return accepted ? answer : QString();
}

QString QtPlatform::chooseFolder(QWidget* owner, const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(owner, title, startFolder, QFileDialog::ShowDirsOnly);
}

QStringList QtPlatform::openFiles(QWidget* owner, const QString& title, const QString& filter,
                                  const QString& startFolder)
{
    return QFileDialog::getOpenFileNames(owner, title, startFolder, filter);
}

int QtPlatform::folderWriteError(const QString& folder, qint64 bytes)
{
    return FolderWriteError(folder, bytes);
}

void QtPlatform::requestAttention(QWidget* window)
{
    QApplication::alert(window);
}

bool QtPlatform::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

double QtPlatform::randomFraction()
{
    return QRandomGenerator::global()->generateDouble();
}

qint64 QtPlatform::clockMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void QtPlatform::endProgram()
{
    // exit(), not quit(): quit() would first ask every window to close.
    QCoreApplication::exit(0);
}
