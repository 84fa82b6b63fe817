// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliInputs.h"
#include "CliPlan.h"
#include "CliReport.h"
#include "platform/DirectoryReader.h"
#include "platform/ShownName.h"
#include "results/ResultSummary.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Sends results to `folder` under `suffix`; every other option keeps its default.
CliOptions toFolder(const QString& folder, const QString& suffix = QStringLiteral("-reduced"))
{
    CliOptions options;
    options.outputFolder = folder;
    options.suffix = suffix;
    return options;
}

// Marks every path as valid text, fails the test at once if CollectInputs reports an error through
// the callback, and ignores what was skipped.
QList<CliInput> collect(const QStringList& paths, const QString& skipFolder = QString(),
                        const QString& extension = QStringLiteral("pdf"))
{
    QList<PathArgument> arguments;
    for (const QString& path : paths)
        arguments.append({path, true});
    SkippedEntries skipped;
    return CollectInputs(
        arguments, extension, DirectoryReader(), skipFolder,
        [](const QString& error) { QFAIL(qPrintable(error)); }, skipped);
}

// "path|relative folder|refusal" of each input, relative to `root`.
QStringList described(const QList<CliInput>& inputs, const QString& root)
{
    // remove(root + '/') strips the temporary folder's path, so the lines are the same from run to
    // run.
    QStringList lines;
    for (const CliInput& input : inputs)
        lines << QString(input.path).remove(root + '/') + '|' + input.relativeFolder + '|'
                     + input.refusal;
    return lines;
}

} // namespace

// Tests how inputs are collected from paths and folders, how output names are planned and refused,
// and how the per-file lines and the summary are worded.
class TestCliPlan : public QObject
{
    Q_OBJECT

private slots:
    void folderWalk_keepsSubfolders_leavesOutWhatTheWindowLeavesOut();
    void nameThatIsNotText_isRefused();
    void outputs_thatWouldLoseAFile_areSkipped();
    void reports_showControlCharactersEscaped();
    void summary_listsFailuresEvenWhenQuiet();
    void reports_sayWhatTheWindowSays_data();
    void reports_sayWhatTheWindowSays();
    void reducedLine_saysWhatWasNotReached();
};

void TestCliPlan::folderWalk_keepsSubfolders_leavesOutWhatTheWindowLeavesOut()
{
    // The tree mixes what a walk should take with an upper-case extension, a text file, a "~"
    // name, a hidden name, nested folders and an output folder inside the input folder.
    TreeMaker tree;
    tree.make({"in/a.pdf", "in/B.PDF", "in/notes.txt", "in/~lock.pdf", "in/.hidden.pdf",
               "in/sub/c.pdf", "in/sub/deeper/d.pdf", "in/out/a-reduced.pdf", "other/e.pdf",
               "loose.pdf"});
    // in/link points to "other", and e.pdf is absent from the expected list, so the walk does not
    // follow the linked folder.
    QVERIFY(QFile::link(tree.path("other"), tree.path("in/link")));
    const QString root = tree.path();

    // in/a.pdf and "in//sub" are named again after "in" was walked, yet each file appears once;
    // in/out is the skip folder, and missing.pdf stays as an input with a refusal rather than an
    // error.
    const QList<CliInput> inputs
        = collect({tree.path("in"), tree.path("loose.pdf"), tree.path("in/a.pdf"),
                   tree.path("in//sub"), tree.path("missing.pdf")},
                  tree.path("in/out"));

    // Files found below a walked folder keep their relative folder with a trailing slash; files
    // named directly have none.
    QCOMPARE(described(inputs, root), (QStringList{"in/a.pdf||", "in/B.PDF||", "in/sub/c.pdf|sub/|",
                                                   "in/sub/deeper/d.pdf|sub/deeper/|",
                                                   "loose.pdf||", "missing.pdf||not found"}));
    // Results beside their inputs, or in a folder above them, leave every
    // input in.
    QCOMPARE(collect({tree.path("in/sub")}, tree.path("in/sub")).size(), 2);
    // A skip folder that is the walked folder, or above it, still leaves both files under in/sub.
    QCOMPARE(collect({tree.path("in/sub")}, tree.path("in")).size(), 2);
}

void TestCliPlan::nameThatIsNotText_isRefused()
{
    TreeMaker tree;
    tree.make({"in/good.pdf"});
    // The name is made through POSIX open because it has no text form for QFile to take.
    const QByteArray bad = QFile::encodeName(tree.path("in/")) + "caf\xe9.pdf";
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    // The temporary folder cannot remove a name it cannot spell.
    const auto remove = qScopeGuard([&] { ::unlink(bad.constData()); });

    SkippedEntries skipped;
    // The file is named on its own with validText false and is also found by walking "in"; only
    // two inputs come back, so both routes give a single entry.
    const QList<CliInput> inputs = CollectInputs(
        {{tree.path("in"), true}, {ShownName(bad), false}}, QStringLiteral("pdf"),
        DirectoryReader(), QString(), [](const QString& error) { QFAIL(qPrintable(error)); },
        skipped);

    QCOMPARE(inputs.size(), 2);
    QCOMPARE(inputs[0].path, tree.path("in/good.pdf"));
    QVERIFY(inputs[0].refusal.isEmpty());
    QCOMPARE(inputs[1].refusal, QStringLiteral("name is not valid text"));
    // The file is counted once although it was reached twice.
    QCOMPARE(skipped.invalidNames, 1);
    QCOMPARE(LeftOutText(skipped), QStringLiteral("1 skipped: name is not valid text"));
    // Both the one named and the one the walk found are told by their bytes.
    const QString shown = tree.path("in/") + QStringLiteral("caf\\xe9.pdf");
    QCOMPARE(inputs[1].path, shown);
    QCOMPARE(LeftOutLines(skipped), QStringList{shown + QStringLiteral(": name is not valid text")});
}

void TestCliPlan::outputs_thatWouldLoseAFile_areSkipped()
{
    TreeMaker tree;
    tree.make({"one/a.pdf", "two/a.pdf", "in/b.pdf", "in/c.pdf", "in/c-reduced.pdf", "out/c-reduced.pdf"});
    const QString root = tree.path();
    // Each input is built directly as path, relative folder and refusal; gone.pdf carries an
    // earlier refusal.
    const QList<CliInput> inputs{{tree.path("one/a.pdf"), "", ""},
                                 {tree.path("two/a.pdf"), "", ""},
                                 {tree.path("in/b.pdf"), "", ""},
                                 {tree.path("in/c.pdf"), "", ""},
                                 {tree.path("gone.pdf"), "", "not found"}};

    // Gives "output|kind|refusal" per planned file: no kind when nothing is refused, else "exists"
    // when done earlier, "failed" when refused as Failed, and "skipped" otherwise.
    auto plan = [&](const CliOptions& options) {
        QStringList lines;
        for (const PlannedFile& file : PlanOutputs(inputs, options))
            lines << (QString(file.output).remove(root + '/') + '|'
                      + (file.refusal.isEmpty()                 ? QString()
                         : file.doneEarlier                     ? QStringLiteral("exists")
                         : file.refusedAs == JobOutcome::Failed ? QStringLiteral("failed")
                                                                : QStringLiteral("skipped"))
                      + '|' + QString(file.refusal).remove(root + '/'));
        return lines;
    };

    // one/a.pdf and two/a.pdf both map to out/a-reduced.pdf: the first keeps it and the second is
    // skipped naming the first; an existing out/c-reduced.pdf is skipped; the missing file fails
    // with no output.
    QCOMPARE(plan(toFolder(tree.path("out"))),
             (QStringList{"out/a-reduced.pdf||",
                          "out/a-reduced.pdf|skipped|out/a-reduced.pdf is the result of "
                          "one/a.pdf already",
                          "out/b-reduced.pdf||",
                          "out/c-reduced.pdf|skipped|out/c-reduced.pdf exists; use "
                          "--overwrite to replace it",
                          "|failed|not found"}));
    CliOptions overwrite = toFolder(tree.path("out"));
    overwrite.overwrite = true;
    // With overwrite set, the existing out/c-reduced.pdf (row 3) is no longer refused.
    QCOMPARE(plan(overwrite).at(3), QStringLiteral("out/c-reduced.pdf||"));
    // Results under their own names in the inputs' folder would replace them.
    overwrite.outputFolder = tree.path("in");
    // With no suffix and the inputs' own folder as output, b.pdf would map onto itself.
    overwrite.suffix.clear();
    QCOMPARE(
        plan(overwrite).at(2),
        QStringLiteral("in/b.pdf|skipped|its result would replace it; use --in-place for that"));
    // Beside their inputs, one name in two folders is two results, and what
    // is there already is left alone as in an output folder.
    CliOptions beside;
    // Only beside is set here, yet outputs end in "-reduced", so that is CliOptions' own default
    // suffix.
    beside.beside = true;
    QCOMPARE(plan(beside),
             (QStringList{"one/a-reduced.pdf||", "two/a-reduced.pdf||", "in/b-reduced.pdf||",
                          "in/c-reduced.pdf|skipped|in/c-reduced.pdf exists; use --overwrite to "
                          "replace it",
                          "|failed|not found"}));
    // A folder walked again holds the results of the last run: they are left
    // as they are, never reduced again into "c-reduced-reduced.pdf".
    QList<CliInput> again = inputs;
    // c-reduced.pdf goes in at 4, ahead of gone.pdf, and is recognised as the output that c.pdf
    // would make.
    again.insert(4, {tree.path("in/c-reduced.pdf"), "", ""});
    QCOMPARE(PlanOutputs(again, beside).at(4).refusal,
             QStringLiteral("it is the result of %1").arg(tree.path("in/c.pdf")));
    QCOMPARE(PlanOutputs(again, beside).at(4).refusedAs, JobOutcome::Skipped);
}

void TestCliPlan::reports_showControlCharactersEscaped()
{
    Tally tally;
    tally.files = 1;
    // The name holds an escape character and the message a newline; both are expected back
    // escaped, as \x1B and \n.
    const FileReport report{"a\x1b[2J.pdf", "", JobOutcome::Failed, "bad\nname", 10, 0, 0, {}, {}};
    tally.add(report);
    // "[1/1]" counts against tally.files.
    QCOMPARE(FinishedLine(report, tally), "[1/1] failed   a\\x1B[2J.pdf: bad\\nname\n");
    // The summary lists the failure even when its third argument is true.
    QVERIFY(SummaryText(tally, 1, true).contains("  a\\x1B[2J.pdf: bad\\nname\n"));
}

void TestCliPlan::summary_listsFailuresEvenWhenQuiet()
{
    Tally tally;
    tally.files = 4;
    // 4096 bytes before and 1024 after saves (4096 − 1024) / 4096 = 75 %; only three of the four
    // files are added, so one is "not done".
    tally.add({"a.pdf", "out/a.pdf", JobOutcome::Reduced, "", 4096, 1024, 1, {}, {}});
    tally.add({"b.pdf", "", JobOutcome::Failed, "needs a password", 100, 0, 0, {}, {}});
    tally.add({"c.pdf", "", JobOutcome::Skipped, "out/c.pdf exists", 0, 0, 0, {}, {}});

    const QString problems
        = "Failed:\n  b.pdf: needs a password\nSkipped:\n  c.pdf: out/c.pdf exists\n";
    // 2.24 s is shown rounded to one decimal, as "2.2 s".
    QCOMPARE(SummaryText(tally, 2.24, false),
             "Reduced 1, kept 0 as they were, failed 1, skipped 1 of 4 files in 2.2 s.\n"
             "Size: 4 KB before, 1 KB after (75 % smaller).\n"
             "Stopped: 1 of 4 files not done.\n"
                 + problems);
    // With the third argument true, only the failed and skipped lists remain.
    QCOMPARE(SummaryText(tally, 2.24, true), problems);
    // The test expects exit status 1 for this tally with 0 as the second argument, and 130 with 2.
    QCOMPARE(ExitStatus(tally, 0), 1);
    QCOMPARE(ExitStatus(tally, 2), 130);
}

void TestCliPlan::reports_sayWhatTheWindowSays_data()
{
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<QString>("words");
    // 10000 to 7900 saves 21 %; 99990 of 100000 saves 0.01 %, shown as "<1 %"; an unchanged size
    // reads "same size".
    QTest::newRow("smaller") << qint64(10000) << qint64(7900) << "21 % smaller";
    QTest::newRow("a little") << qint64(100000) << qint64(99990) << "<1 % smaller";
    QTest::newRow("the same") << qint64(5000) << qint64(5000) << "same size";
}

// The file's line and the summary say how much was saved in the results
// window's words, not how much is left.
void TestCliPlan::reports_sayWhatTheWindowSays()
{
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    QFETCH(QString, words);
    Tally tally;
    tally.files = 1;
    const FileReport report{"a.pdf", "out/a.pdf", JobOutcome::Reduced, "", before, after, 1,
                            {}, {}};
    tally.add(report);
    const QString line = FinishedLine(report, tally);
    // The per-file line ends with the words in parentheses, and the summary's size sentence
    // carries the same words.
    QVERIFY2(line.endsWith(" (" + words + ")\n"), qPrintable(line));
    const QString summary = SummaryText(tally, 1, false);
    QVERIFY2(summary.contains(" after (" + words + ").\n"), qPrintable(summary));
}

// A result that is smaller but not all that was asked says why.
void TestCliPlan::reducedLine_saysWhatWasNotReached()
{
    Tally tally;
    tally.files = 1;
    const QString reason = QStringLiteral("could not fit under 1 KB; smallest is 2 KB");
    const FileReport report{"a.pdf", "out/a.pdf", JobOutcome::Reduced, reason, 4096, 2048, 1,
                            {},      {}};
    tally.add(report);
    const QString line = FinishedLine(report, tally);
    // The reason follows "): " after the parenthesised saving, at the end of the line.
    QVERIFY2(line.endsWith("): " + reason + "\n"), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestCliPlan)
#include "tst_cliplan.moc"
