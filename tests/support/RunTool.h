// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ToolRun
{
    int exitCode = -1; // -1 when it crashed or ran past its bound
    QString output;    // its output and errors together
};

// What poppler's pdfimages lists of each image of `pdf`: "colour x-ppi"
// ("gray 40"), in page order.
QStringList ImagesOf(const QString& pdf);

// Runs a program to its end, bounded by `limitMs`.
ToolRun RunTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                int limitMs = 600000);
