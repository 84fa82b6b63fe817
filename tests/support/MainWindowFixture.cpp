// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MainWindowFixture.h"

#include "joblist/JobList.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

// The members are built in the order they are declared, so the settings store is already
// redirected and the temporary folder already exists before the session is given folder.path() and
// before the form is built on the platform and session.
MainWindowFixture::MainWindowFixture(const QString& programFolder)
    : session(std::make_unique<Session>(programFolder.isEmpty() ? folder.path() : programFolder))
    , form(std::make_unique<Form1>(platform, *session))
{
}

bool MainWindowFixture::waitForAdding() const
{
    // The spy is attached before the check, so an addingFinished emitted during the wait is
    // caught. When no file search is running there is nothing to wait for, and the result is true
    // at once; otherwise it is false after 60 seconds without the signal.
    QSignalSpy added(form.get(), &Form1::addingFinished);
    return session->isFindingFiles() ? added.wait(60000) : true;
}

void MainWindowFixture::click(const char* button) const
{
    control<QPushButton>(button)->click();
}

QString MainWindowFixture::stored(const QString& key) const
{
    return settings.stored(key);
}

QStringList MainWindowFixture::rows() const
{
    QStringList texts;
    // Job rows are numbered from 1 through JobCount, not from 0.
    for (int i = 1; i <= form->jobList().JobCount(); ++i)
        texts << form->jobList().JobText(i);
    return texts;
}

bool MainWindowFixture::dropOnList(const QMimeData& data) const
{
    QWidget* viewport = control<QTreeWidget>("ListView1")->viewport();
    const QPoint at(10, 10);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // The drop is sent only when both the enter and the move events are accepted. A drag that is
    // merely offered leaves taken false, and no drop event is delivered.
    const bool taken = enter.isAccepted() && move.isAccepted();
    if (taken) {
        // The files are copied, never moved: the file manager keeps them.
        if (enter.dropAction() != Qt::CopyAction || move.dropAction() != Qt::CopyAction)
            return false;
        QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        if (!drop.isAccepted() || drop.dropAction() != Qt::CopyAction)
            return false;
    }
    // The dropped items are added once the drop has ended and the search
    // for their files has come back.
    QCoreApplication::processEvents();
    // When the drag was refused, waitForAdding is never called and the result is false, though
    // pending events are still processed first.
    return taken && waitForAdding();
}
