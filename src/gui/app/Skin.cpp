// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Skin.h"

#include "platform/ProgramError.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace {

void paintBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

void SetFormColors(QWidget* window)
{
    const QColor buttonFace = QApplication::palette().color(QPalette::Active, QPalette::Button);
    paintBackground(window, buttonFace);
    const auto children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (qobject_cast<QRadioButton*>(child) || qobject_cast<QCheckBox*>(child)
            || qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child))
            paintBackground(child, buttonFace);
    }
}

QString SkinFilePath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("x/o.cjs"));
}

QString SkinStyleSheet(const QString& programFolder)
{
    const QString path = SkinFilePath(programFolder);
    if (!QFileInfo(path).isFile())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ProgramError(
            QStringLiteral("The skin %1 could not be read: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

void ApplySkin(QWidget* window, const QString& programFolder)
{
    if (!QFileInfo(SkinFilePath(programFolder)).isFile())
        return;
    SetFormColors(window);
    window->setStyleSheet(SkinStyleSheet(programFolder));
}
