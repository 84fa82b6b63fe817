// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ErrorReport.h"
#include "platform/ProgramError.h"
#include "support/FakePlatform.h"

#include <QStringList>
#include <QtTest>

#include <stdexcept>

namespace {

// The location ends in a space because the report puts "at line N" straight after it.
const QString kLocation = QStringLiteral("in Ferncliffe2021/08/31.Form1.PushButton2_Click ");

} // namespace

// Checks the report's exact text, and how GuardedProcedure turns a throwing step or test into a
// report without stopping the code that follows.
class TestErrorReport : public QObject
{
    Q_OBJECT

private slots:
    void report_hasTheExactText();
    void twoFailingSteps_giveTwoReportsInOrder_andTheProcedureEnds();
    void failure_namesTheLastStepReached();
    void failedConditionTest_goesOnInsideTheBranch();
    void condition_decidesTheBranch();
};

void TestErrorReport::report_hasTheExactText()
{
    FakePlatform platform;
    ErrorReport(platform, nullptr, kLocation, 104, QStringLiteral("File not found"));

    QCOMPARE(platform.messageBoxes.size(), 1);
    const auto& box = platform.messageBoxes.first();
    QCOMPARE(box.text,
             QStringLiteral("File not found\r\n"
                            "in Ferncliffe2021/08/31.Form1.PushButton2_Click at line 104\r\r"
                            "Please email screenshot of this message to ")
                 + SupportEmailAddress());
    // The only line feed is the one after the message; the break after the line number is made of
    // carriage returns alone.
    QCOMPARE(box.text.count(QLatin1Char('\n')), 1);
    QCOMPARE(box.title, QStringLiteral("Application Error"));
    QCOMPARE(box.buttons, Platform::Buttons::Ok);
    QCOMPARE(box.icon, Platform::Icon::Warning);
}

void TestErrorReport::twoFailingSteps_giveTwoReportsInOrder_andTheProcedureEnds()
{
    FakePlatform platform;
    QStringList ran;
    {
        GuardedProcedure procedure(platform, nullptr, kLocation);
        procedure.step(100, [&] { ran << "100"; });
        procedure.step(102, [&] { throw ProgramError(QStringLiteral("first")); });
        // Steps after a failing step still run, and each failure gives its own report carrying
        // that step's own number.
        procedure.step(104, [&] { ran << "104"; });
        // A std::runtime_error is reported like a ProgramError, with its what() text as the
        // message.
        procedure.step(106, [&] { throw std::runtime_error("second"); });
        procedure.step(108, [&] { ran << "108"; });
    }
    QCOMPARE(ran, (QStringList{"100", "104", "108"}));
    QCOMPARE(platform.messageBoxes.size(), 2);
    QVERIFY(platform.messageBoxes[0].text.startsWith(QStringLiteral("first\r\n") + kLocation
                                                     + QStringLiteral("at line 102\r\r")));
    QVERIFY(platform.messageBoxes[1].text.startsWith(QStringLiteral("second\r\n") + kLocation
                                                     + QStringLiteral("at line 106\r\r")));
}

void TestErrorReport::failure_namesTheLastStepReached()
{
    // Consecutive statements may share one number: the step that fails after
    // line 110 was reached reports 110.
    FakePlatform platform;
    GuardedProcedure procedure(platform, nullptr, kLocation);
    procedure.step(110, [] {});
    // Two steps may carry the same number; the failure reports 110, the last number reached.
    procedure.step(110, [] { throw ProgramError(QStringLiteral("late")); });
    QCOMPARE(platform.messageBoxes.size(), 1);
    QVERIFY(platform.messageBoxes[0].text.contains(QStringLiteral("at line 110\r\r")));
}

void TestErrorReport::failedConditionTest_goesOnInsideTheBranch()
{
    FakePlatform platform;
    GuardedProcedure procedure(platform, nullptr, kLocation);
    bool branchRan = false;
    // A condition that throws is reported at its own number and then counts as true, so the branch
    // still runs.
    if (procedure.test(120, []() -> bool { throw ProgramError(QStringLiteral("Type mismatch")); }))
        procedure.step(122, [&] { branchRan = true; });
    QVERIFY(branchRan);
    QCOMPARE(platform.messageBoxes.size(), 1);
    QVERIFY(platform.messageBoxes[0].text.contains(QStringLiteral("at line 120")));
}

void TestErrorReport::condition_decidesTheBranch()
{
    FakePlatform platform;
    GuardedProcedure procedure(platform, nullptr, kLocation);
    // A condition that does not throw gives its own value and no report.
    QVERIFY(procedure.test(100, [] { return true; }));
    QVERIFY(!procedure.test(102, [] { return false; }));
    QVERIFY(platform.messageBoxes.isEmpty());
}

QTEST_GUILESS_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
