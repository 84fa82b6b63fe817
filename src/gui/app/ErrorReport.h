// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class Platform;
class QWidget;

// The address the report asks the user to write to, as the build sets it.
QString SupportEmailAddress();

// The text of the error report: the description, CR LF, the location with its
// line number, two bare carriage returns and the request for a screenshot.
QString ErrorReportText(const QString& location, int line, const QString& description);

// Shows the modal "Application Error" box with OK and the warning icon.
void ErrorReport(Platform& platform, QWidget* owner, const QString& location, int line,
                 const QString& description);

// A report for routines that go on after a failure: each description is
// shown as the error report of `location` at `line`.
std::function<void(const QString& description)> ReportAt(Platform& platform, QWidget* owner,
                                                         const QString& location, int line);

// Runs a small handler that has no error report of its own: a failure is
// logged and the program goes on.
void WithoutReport(const char* handler, const std::function<void()>& body);

// Runs the numbered steps of a procedure that guards its steps. A step that
// fails is reported with the procedure's location and the number of the last
// step reached, and the procedure goes on with its next step.
class GuardedProcedure final
{
public:
    // location: "in " + tag + window or module + "." + procedure + " ".
    GuardedProcedure(Platform& platform, QWidget* owner, QString location);
    Q_DISABLE_COPY_MOVE(GuardedProcedure)

    void step(int line, const std::function<void()>& body);

    // Tests the condition of a branch. A test that fails is reported and
    // counts as true: the procedure goes on inside the branch.
    bool test(int line, const std::function<bool()>& condition);

private:
    void report(const QString& description);

    Platform& m_platform;
    QWidget* m_owner;
    QString m_location;
    int m_line = 0;
};
