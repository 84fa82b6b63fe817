// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the program's real settings store at a fresh temporary folder for as
// long as it lives.
class TestSettings final
{
public:
    TestSettings();
    Q_DISABLE_COPY_MOVE(TestSettings)

    // The INI file the store writes.
    QString filePath() const;
    // Writes a value straight into the file, as an earlier run would have.
    void preset(const QString& key, const QString& value);
    // The value in the file itself; empty when absent.
    QString stored(const QString& key) const;

private:
    QTemporaryDir m_dir;
};
