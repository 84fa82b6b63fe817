// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QtPlatform.h"

#include "reduce/BatchScript.h"
#include "reduce/CompressionPreset.h"
#include "results/OutputFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QUrl>

#include <algorithm>
#include <chrono>

namespace {

// The program's texts break lines with bare carriage returns as well as CR LF;
// a Qt label breaks only on line feeds.
QString shownText(const QString& text)
{
    // The order of the two passes matters: CR LF pairs become one line feed first, so the second
    // pass cannot turn each pair into two breaks; e.g. "a\r\nb\rc" becomes "a\nb\nc".
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// Maps an answer to its Qt button; the final return only covers values outside the enumeration.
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
    // Ok alone, unless the set asks for two buttons.
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    if (buttons == Buttons::YesNo)
        standard = QMessageBox::Yes | QMessageBox::No;
    else if (buttons == Buttons::YesCancel)
        standard = QMessageBox::Yes | QMessageBox::Cancel;
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, title,
                    shown, standard, owner);
    // A default that is not among the buttons is skipped and the choice is left to QMessageBox;
    // e.g. Answer::Ok with YesNo sets nothing.
    if (standard.testFlag(standardButton(defaultButton)))
        box.setDefaultButton(standardButton(defaultButton));
    // Details get the same line-break handling as the text and are only set when present, since
    // any detailed text adds a Show Details button to the box.
    if (!details.isEmpty())
        box.setDetailedText(shownText(details));
    // exec() returns the pressed standard button. Ok and any other code fall through to
    // DismissedAnswer, which gives Ok for an Ok box and No or Cancel otherwise.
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
    // The prompt gets the same line-break handling as message boxes. The accepted flag, not the
    // text, tells a cancel apart, so an accepted empty entry and a cancel both come back empty.
    const QString answer = QInputDialog::getText(owner, title, shownText(prompt), QLineEdit::Normal,
                                                 preset, &accepted);
    return accepted ? answer : QString();
}

QString QtPlatform::chooseFolder(QWidget* owner, const QString& title, const QString& startFolder)
{
    // ShowDirsOnly keeps files out of the list; a cancel comes back from Qt as an empty string.
    return QFileDialog::getExistingDirectory(owner, title, startFolder, QFileDialog::ShowDirsOnly);
}

QStringList QtPlatform::openFiles(QWidget* owner, const QString& title, const QString& filter,
                                  const QString& startFolder)
{
    // Qt takes the start folder before the filter, the reverse of this method's order.
    return QFileDialog::getOpenFileNames(owner, title, startFolder, filter);
}

std::optional<OwnSettings> QtPlatform::ownSettings(QWidget* owner, const OwnSettings& current)
{
    // Every control is created as a child of this stack dialog, so all are deleted with it when
    // the function returns, whichever return is taken.
    QDialog dialog(owner);
    dialog.setWindowTitle(QCoreApplication::translate("OwnSettingsDialog", "Own settings"));
    auto* form = new QFormLayout(&dialog);
    auto* preset = new QComboBox(&dialog);
    preset->addItems(CompressionPresetNames());
    // Selects the entry whose PresetWord equals the current preset; with no match the first entry
    // stays selected, and with several matches the last one wins.
    for (int i = 0; i < preset->count(); ++i) {
        if (PresetWord(preset->itemText(i)) == current.preset)
            preset->setCurrentIndex(i);
    }
    form->addRow(QCoreApplication::translate("OwnSettingsDialog", "Start from:"), preset);
    // 0 leaves a value to the preset; the list shows that as words.
    const auto spin = [&dialog](int value, int maximum, const QString& suffix) {
        auto* box = new QSpinBox(&dialog);
        // The range starts at 0 so that the special text stands for 0; a stored value above the
        // maximum is clamped by setValue.
        box->setRange(0, maximum);
        box->setSpecialValueText(QCoreApplication::translate("OwnSettingsDialog", "as the preset"));
        box->setSuffix(suffix);
        box->setValue(value);
        return box;
    };
    const QString dpi = QStringLiteral(" dpi");
    auto* colour = spin(current.images.colourDpi, kMaximumDpi, dpi);
    auto* grey = spin(current.images.greyDpi, kMaximumDpi, dpi);
    auto* mono = spin(current.images.monoDpi, kMaximumDpi, dpi);
    // JPEG quality uses the same 0 meaning, with no suffix and a ceiling of 100.
    auto* quality = spin(current.images.jpegQuality, 100, QString());
    auto* greyOnly = new QCheckBox(
        QCoreApplication::translate("OwnSettingsDialog", "Turn every colour grey"), &dialog);
    greyOnly->setChecked(current.images.grey);
    form->addRow(QCoreApplication::translate("OwnSettingsDialog", "Colour images at most:"),
                 colour);
    form->addRow(QCoreApplication::translate("OwnSettingsDialog", "Grey images at most:"), grey);
    form->addRow(
        QCoreApplication::translate("OwnSettingsDialog", "Black-and-white images at most:"), mono);
    form->addRow(QCoreApplication::translate("OwnSettingsDialog", "JPEG quality:"), quality);
    form->addRow(greyOnly);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Cancelling or closing returns before any control is read, so the caller's settings stay as
    // they were.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Below the lowest resolution taken, the lowest.
    const auto resolution = [](QSpinBox* box) {
        // Nonzero values below kMinimumDpi are raised to it while 0 passes through; e.g. with a
        // minimum of M, any value from 1 to M-1 comes back as M.
        return box->value() == 0 ? 0 : std::max(box->value(), kMinimumDpi);
    };
    OwnSettings chosen;
    // The preset is read back from the combo's text, so the word stored is whatever PresetWord
    // makes of the shown name.
    chosen.preset = PresetWord(preset->currentText());
    // JPEG quality is taken as it is, without the floor that resolutions get.
    chosen.images = {resolution(colour), resolution(grey), resolution(mono), quality->value(),
                     greyOnly->isChecked()};
    return chosen;
}

int QtPlatform::folderWriteError(const QString& folder, qint64 bytes)
{
    return FolderWriteError(folder, bytes);
}

void QtPlatform::requestAttention(QWidget* window)
{
    // With its default duration of zero, QApplication::alert keeps the alert until the window is
    // activated.
    QApplication::alert(window);
}

bool QtPlatform::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

double QtPlatform::randomFraction()
{
    // Qt's global generator is used, so no seeding is needed here.
    return QRandomGenerator::global()->generateDouble();
}

qint64 QtPlatform::clockMilliseconds()
{
    // steady_clock is monotonic, as the interface asks; its epoch is unspecified, so only the
    // difference between two readings means anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void QtPlatform::endProgram()
{
    // exit(), not quit(): quit() would first ask every window to close.
    QCoreApplication::exit(0);
}
