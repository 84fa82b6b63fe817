// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtTest>

#include <csignal>

// The rows of a test that runs once for each signal that ends the program.
inline void AddTerminationSignalRows()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}
