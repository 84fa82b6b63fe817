// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the pointer images the program loads from its folder.
#include "app/ProgramArt.h"
#include "platform/IconFile.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // Empty data counts as a failure, so an encoder that returns nothing fails the run instead of
    // leaving an empty file.
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tollhaven-pointers PROGRAM_FOLDER\n");
        return 2;
    }
    // The offscreen platform is set before QGuiApplication starts, so no display is needed to
    // encode the images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // The && stops at the first failure, so drag.ico is not written when HAND-M.CUR could not be.
    const bool ok = writeFile(folder.filePath(QStringLiteral("HAND-M.CUR")),
                              EncodeCursorFile(HandPointerImage(), HandPointerHotSpot()))
                    && writeFile(folder.filePath(QStringLiteral("drag.ico")),
                                 EncodeIconFile(DragPointerImage()));
    // The exit code is 0 only when both files were written, and 1 otherwise.
    return ok ? 0 : 1;
}
