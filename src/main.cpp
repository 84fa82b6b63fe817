// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Form1.h"
#include "app/ProgramArt.h"
#include "platform/QtPlatform.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(ProgramIcon());

    QtPlatform platform;
    Form1 form1(platform, QCoreApplication::applicationDirPath());
    form1.show();
    return QApplication::exec();
}
