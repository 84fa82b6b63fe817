// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Skin.h"

#include "platform/ProgramError.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

void PaintSurface(QWidget* widget, const QColor& background, const QColor& text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    // Without this, the widget does not paint its Window colour itself, so the new background
    // would not show.
    widget->setAutoFillBackground(true);
}

void SetFormColors(QWidget* window)
{
    // The button face with the text the palette draws on it.
    const QPalette system = QApplication::palette();
    const QColor face = system.color(QPalette::Active, QPalette::Button);
    const QColor text = system.color(QPalette::Active, QPalette::ButtonText);
    PaintSurface(window, face, text);
    // findChildren searches all descendants, so controls inside frames are recoloured too; every
    // other kind of control keeps its own palette.
    const auto children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (qobject_cast<QRadioButton*>(child) || qobject_cast<QCheckBox*>(child)
            || qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child))
            PaintSurface(child, face, text);
    }
}

QString SkinFilePath(const QString& programFolder)
{
    // The skin is looked for only at this one relative place under the program folder.
    return QDir(programFolder).filePath(QStringLiteral("x/o.cjs"));
}

QString SkinStyleSheet(const QString& programFolder)
{
    const QString path = SkinFilePath(programFolder);
    // A missing file means no skin, not an error; only a file that exists but cannot be opened
    // throws.
    if (!QFileInfo(path).isFile())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ProgramError(QCoreApplication::translate("Skin", "The skin %1 could not be read: %2")
                               .arg(path, file.errorString()));
    // The file's whole contents are read as UTF-8 text.
    return QString::fromUtf8(file.readAll());
}

void ApplySkin(QWidget* window, const QString& programFolder)
{
    // Without a skin file, the window keeps the system's colours, because the form colours are set
    // only when a skin exists.
    if (!QFileInfo(SkinFilePath(programFolder)).isFile())
        return;
    SetFormColors(window);
    window->setStyleSheet(SkinStyleSheet(programFolder));
}
