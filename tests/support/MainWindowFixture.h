// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Form1.h"
#include "app/Session.h"
#include "support/FakePlatform.h"
#include "support/FindControl.h"
#include "support/TestSettings.h"

#include <QStringList>

class QMimeData;
#include <QTemporaryDir>

#include <memory>

// The main window started on a settings store of its own, with a scripted
// platform and a program folder that is empty unless the test names another.
struct MainWindowFixture
{
    explicit MainWindowFixture(const QString& programFolder = QString());

    template <typename T>
    T* control(const char* name) const
    {
        return FindControl<T>(form.get(), name);
    }
    void click(const char* button) const;
    // The value in the settings file itself; empty when absent.
    QString stored(const QString& key) const;
    // The job list's rows, in order.
    QStringList rows() const;
    // Drags data over the job list and drops it there, as the desktop would.
    // Returns whether the list took the drag.
    bool dropOnList(const QMimeData& data) const;
    // Waits for the folder search of a drop, Add All or the start paths to
    // put its rows into the list.
    bool waitForAdding() const;

    TestSettings settings;
    QTemporaryDir folder;
    FakePlatform platform;
    std::unique_ptr<Session> session;
    std::unique_ptr<Form1> form;
};
