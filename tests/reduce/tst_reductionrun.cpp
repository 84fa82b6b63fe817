// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/JobList.h"
#include "platform/FileHelpers.h"
#include "reduce/PdfCheck.h"
#include "reduce/ReductionRun.h"
#include "reduce/WorkArea.h"
#include "results/Form2.h"
#include "support/MainWindowFixture.h"
#include "support/PdfMaker.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

// The Debian manuals kept beside the project for tests that need real
// documents; a checkout without them skips those tests and says why.
#define REQUIRE_REAL_DOCUMENTS()                                                                   \
    do {                                                                                           \
        if (!QFileInfo(QStringLiteral(TOLLHAVEN_REAL_DOCUMENTS)).isDir())                          \
            QSKIP("no real documents at " TOLLHAVEN_REAL_DOCUMENTS);                               \
    } while (false)

namespace {

// Substrings that a reported error carries when it is raised from the start button's handler and
// from the save button's handler. Tests look for them with contains, so the rest of each message
// is free to change without breaking a test.
const QString kRunLocation = QStringLiteral("in Ferncliffe2021/08/31.Form1.PushButton2_Click ");
const QString kSaveLocation = QStringLiteral("in Ferncliffe2021/08/31.Form2.PushButton6_Click ");

// SHA-256 of the file's whole content. Tests take it before and after a run to show that an input
// was never rewritten in place.
QByteArray digest(const QString& path)
{
    return QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256);
}

// Makes every missing parent folder first, then writes the script with owner read, write and
// execute rights only, so it can be started as a program.
void writeExecutable(const QString& path, const QByteArray& script)
{
    QDir().mkpath(QFileInfo(path).path());
    WriteFile(path, script,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A private temporary folder, a program folder whose Ghostscript logs each
// start, and the main window on its own settings.
struct RunFixture
{
    // LoggingGs wraps the built Ghostscript in a shell script that appends one line to gs.log on
    // every start and then execs the real one with the same arguments. NoGs leaves the ps folder
    // empty. EndlessGs puts there a script that only sleeps for 300 seconds.
    enum class Runtime { LoggingGs, NoGs, EndlessGs };

    // TEMP is pointed at the private tree before the window is built, so the program's temporary
    // folder and work area are made under it. The squeeze helper is reached through a link to the
    // built one, and the window runs on the program tree.
    explicit RunFixture(Runtime runtime = Runtime::LoggingGs)
    {
        qputenv("TEMP", temp.path().toLocal8Bit());
        const QString gs = program.path(QStringLiteral("ps/gs"));
        if (runtime == Runtime::LoggingGs)
            writeExecutable(gs, "#!/bin/sh\necho run >> '" + QFile::encodeName(gsLog())
                                    + "'\nexec '" TOLLHAVEN_BUILD_PROGRAM_FOLDER
                                      "/ps/gs' \"$@\"\n");
        else if (runtime == Runtime::EndlessGs)
            writeExecutable(gs, "#!/bin/sh\nsleep 300\n");
        else
            program.make({"ps/"});
        QFile::link(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/tollhaven-squeeze"),
                    squeezeHelper());
        window = std::make_unique<MainWindowFixture>(program.path());
        window->form->show();
    }
    // Only TEMP is restored here. The members are destroyed after this body, window first because
    // it is declared last.
    ~RunFixture() { qunsetenv("TEMP"); }

    QString gsLog() const { return temp.path(QStringLiteral("gs.log")); }
    QString squeezeHelper() const { return program.path(QStringLiteral("tollhaven-squeeze")); }
    // The holding copies of the last run, read before anything deletes them.
    QList<QByteArray> holdingContents() const
    {
        QList<QByteArray> contents;
        for (const QString& path : results().mColFiles) {
            QFile file(path);
            // A holding copy that is gone or unreadable gives an empty entry. The list therefore
            // keeps one entry per holding path, in the same order as mColFiles.
            contents << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return contents;
    }
    int gsRuns() const
    {
        QFile log(gsLog());
        // One line per start of the logging wrapper. With no log yet, or under NoGs and EndlessGs,
        // which write none, the count is 0.
        return log.open(QIODevice::ReadOnly) ? log.readAll().count('\n') : 0;
    }
    QString input(const QString& name) const { return inputs.path(name); }
    // Adds each name from the inputs tree to the job list whether or not the file exists;
    // back_deletesHoldingCopies_andShowsTheSameList relies on a missing one being accepted.
    void add(const QStringList& names)
    {
        for (const QString& name : names)
            window->form->jobList().AddJob(input(name));
    }
    // The tests read results right after this click, so the whole run completes inside it. Queued
    // events such as timers are still handled while jobs are awaited, which
    // runUnderWay_cannotBeDisturbed and closingMainWindow_stopsTheRun depend on.
    void start() { window->click("PushButton2"); }
    Form2& results() const { return window->form->resultsWindow(); }
    template <typename T>
    T* resultsControl(const char* name) const
    {
        // Looks a control up on the results window by object name; the pointer is null where no
        // child has that name.
        return results().findChild<T*>(QLatin1String(name));
    }
    QStringList resultRows() const
    {
        QStringList rows;
        auto* list = resultsControl<QTreeWidget>("ListView1");
        // Only the file name of column 0 is kept, so rows compare against bare names such as
        // a.pdf.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << FileNameOf(list->topLevelItem(i)->text(0));
        return rows;
    }
    QStringList messages() const
    {
        QStringList texts;
        // Every message box the fake platform has recorded since the window was made, in order.
        // The count therefore grows across a test rather than resetting after each click.
        for (const auto& box : window->platform.messageBoxes)
            texts << box.text;
        return texts;
    }

    // TEMP points here, so the program's temporary folder and gs.log both live in it.
    TreeMaker temp;
    // The folder the window runs from, holding ps/gs and the squeeze helper.
    TreeMaker program;
    // Documents the jobs are made from; tests check that they keep their digests.
    TreeMaker inputs;
    // Target folder for saves and for reference output made outside the program.
    TreeMaker output;
    // Declared last, so it is destroyed before the trees it runs on.
    std::unique_ptr<MainWindowFixture> window;
};

} // namespace

class TestReductionRun : public QObject
{
    Q_OBJECT

private slots:
    void threeJobs_secondDamaged_reducesAndSavesTheOthers();
    void back_deletesHoldingCopies_andShowsTheSameList();
    void closingResults_deletesHoldingCopies_andEndsTheProgram();
    void emptyList_touchesNothing();
    void preset_isTheShownMethodInLowerCase();
    void badInput_givesNoRow_data();
    void badInput_givesNoRow();
    void awkwardPath_isReducedAndLeftAlone();
    void ghostscriptMissing_failsEveryJob();
    void endlessJob_isStoppedAtItsBound();
    void runUnderWay_cannotBeDisturbed();
    void closingMainWindow_stopsTheRun();
    void sharedWorkArea_isRefused();
    void documentGhostscriptEnlarges_comesBackAsTheOriginal();
    void photoDocument_comesBackNoLargerThanGhostscriptMadeIt();
    void realDocuments_areNeverSavedLarger();
    void slowLosslessRewrite_isAbandoned();
};

// Three jobs where the middle one only starts like a PDF. The others are reduced, the damaged one
// drops out before Ghostscript, and both save namings write from the holding copies.
void TestReductionRun::threeJobs_secondDamaged_reducesAndSavesTheOthers()
{
    RunFixture f;
    MakePdf(f.input(QStringLiteral("a.pdf")), 2, true);
    WriteFile(f.input(QStringLiteral("b.pdf")), "%PDF-1.4\nthis is not really a PDF\n");
    MakePdf(f.input(QStringLiteral("c.PDF")), 1);
    const QByteArray aBefore = digest(f.input(QStringLiteral("a.pdf")));
    f.add({"a.pdf", "b.pdf", "c.PDF"});
    // The Screen preset; preset_isTheShownMethodInLowerCase shows that the shown text reaches
    // Ghostscript lower-cased.
    f.window->control<QComboBox>("Combo1")->setCurrentText(QStringLiteral("Screen"));

    f.start();

    QVERIFY2(f.messages().isEmpty(), qPrintable(f.messages().join('|')));
    QVERIFY(f.results().isVisible());
    QVERIFY(!f.window->form->isVisible());
    // The damaged job gives no row, yet the remaining rows keep job order and the capitalised
    // extension.
    QCOMPARE(f.resultRows(), (QStringList{"a.pdf", "c.PDF"}));
    auto* list = f.resultsControl<QTreeWidget>("ListView1");
    // Column 1 shows a size ending in KB, and column 2 is filled for a reduced job.
    QVERIFY(list->topLevelItem(0)->text(1).endsWith(QStringLiteral("KB")));
    QVERIFY(!list->topLevelItem(0)->text(2).isEmpty());
    const QStringList holding = f.results().mColFiles;
    // There is one holding entry per job, even for the failed one, whose file no longer exists.
    // The third entry keeps the input's .PDF extension.
    QCOMPARE(holding.size(), 3);
    QVERIFY(QFileInfo(holding[0]).isFile());
    QVERIFY(!QFileInfo::exists(holding[1]));
    QVERIFY(holding[2].endsWith(QStringLiteral(".PDF")));
    QCOMPARE(f.gsRuns(), 2); // the damaged file never reached Ghostscript
    auto* bar = f.window->control<QProgressBar>("ProgressBar1");
    // After the run the bar is back at 0 with its placeholder text.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->text(), QStringLiteral("Progress Bar"));

    // Save under both namings into one folder.
    f.resultsControl<QLineEdit>("Text1")->setText(f.output.path() + QLatin1Char('/'));
    // The first save uses the default naming, which keeps each name, as
    // realDocuments_areNeverSavedLarger shows. Option2 then places -reduced before the extension
    // and keeps the extension's case. The trailing separator in Text1 is accepted.
    f.resultsControl<QPushButton>("PushButton6")->click();
    f.resultsControl<QRadioButton>("Option2")->click();
    f.resultsControl<QPushButton>("PushButton6")->click();

    const QStringList boxes = f.messages();
    // Each save reports one error from the save handler and then Done., so two saves give four
    // boxes in that pattern.
    QCOMPARE(boxes.size(), 4);
    QVERIFY(boxes[0].contains(kSaveLocation));
    QCOMPARE(boxes[1], QStringLiteral("Done."));
    QVERIFY(boxes[2].contains(kSaveLocation));
    QCOMPARE(boxes[3], QStringLiteral("Done."));
    QStringList saved = QDir(f.output.path()).entryList(QDir::Files);
    saved.sort();
    QCOMPARE(saved, (QStringList{"a-reduced.pdf", "a.pdf", "c-reduced.PDF", "c.PDF"}));
    const PdfCheck savedA = CheckPdf(f.output.path(QStringLiteral("a.pdf")));
    QCOMPARE(int(savedA.outcome), int(PdfCheck::Outcome::Readable));
    QCOMPARE(savedA.pageCount, 2);
    // The saved a.pdf is still a readable two-page PDF and smaller than its input, and the input
    // itself keeps its digest.
    QVERIFY(QFileInfo(f.output.path(QStringLiteral("a.pdf"))).size()
            < QFileInfo(f.input(QStringLiteral("a.pdf"))).size());
    QCOMPARE(digest(f.input(QStringLiteral("a.pdf"))), aBefore);
}

// Back deletes the holding copies and returns to the main window with both jobs still listed,
// including the one whose file never existed.
void TestReductionRun::back_deletesHoldingCopies_andShowsTheSameList()
{
    RunFixture f;
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    f.add({"a.pdf", "missing.pdf"});
    f.start();
    const QStringList holding = f.results().mColFiles;
    QVERIFY(QFileInfo(holding[0]).isFile());
    // The vanished input was reported while copying.
    QCOMPARE(f.messages().size(), 1);
    QVERIFY(f.messages()[0].contains(kRunLocation));

    // PushButton8 on the results window goes back to the main window.
    f.resultsControl<QPushButton>("PushButton8")->click();
    QVERIFY(!QFileInfo::exists(holding[0]));
    QVERIFY(f.window->form->isVisible());
    QVERIFY(!f.results().isVisible());
    QCOMPARE(f.window->rows().size(), 2);
    // Going back raises no further message.
    QCOMPARE(f.messages().size(), 1);
}

void TestReductionRun::closingResults_deletesHoldingCopies_andEndsTheProgram()
{
    RunFixture f;
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    f.add({"a.pdf"});
    f.start();
    const QString holding = f.results().mColFiles.first();
    QVERIFY(QFileInfo(holding).isFile());
    // The close event is accepted, the holding copy is removed, and the platform is asked exactly
    // once to end the program.
    QVERIFY(f.results().close());
    QVERIFY(!QFileInfo::exists(holding));
    QCOMPARE(f.window->platform.endProgramCalls, 1);
}

// With no jobs the run stops at this message, before any temporary folder is made, and the main
// window stays up.
void TestReductionRun::emptyList_touchesNothing()
{
    RunFixture f;
    f.start();
    QCOMPARE(f.messages(), QStringList{QStringLiteral("No files added.")});
    QVERIFY(!QFileInfo::exists(ProgramTempFolder()));
    QVERIFY(f.window->form->isVisible());
}

void TestReductionRun::preset_isTheShownMethodInLowerCase()
{
    RunFixture f;
    f.window->control<QComboBox>("Combo1")->setCurrentText(QStringLiteral("eBook"));
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    f.add({"a.pdf"});
    f.start();
    // The run writes its Ghostscript command line to pdfreduced.sh in the program's temporary
    // folder. The spaces on both sides pin -dPDFSETTINGS=/ebook as an argument of its own, between
    // -dBATCH and the output name.
    QFile script(ProgramTempFolder() + QStringLiteral("/pdfreduced.sh"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    QVERIFY(script.readAll().contains(" -dBATCH -dPDFSETTINGS=/ebook -sOutputFile=reduced.pdf "));
}

void TestReductionRun::badInput_givesNoRow_data()
{
    // Every kind of bad input is expected to be caught before Ghostscript starts, so each row
    // expects 0 runs.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("gsRuns");
    QTest::newRow("open password") << "password" << 0;
    QTest::newRow("zero bytes") << "empty" << 0;
    QTest::newRow("cut in half") << "cut" << 0;
    QTest::newRow("text named .pdf") << "text" << 0;
}

void TestReductionRun::badInput_givesNoRow()
{
    QFETCH(QString, kind);
    QFETCH(int, gsRuns);
    RunFixture f;
    // The good document is built under TEMP, not among the inputs, so the inputs tree ends up
    // holding bad.pdf alone.
    const QString good = f.temp.path(QStringLiteral("good.pdf"));
    MakePdf(good, 2, true);
    const QString bad = f.input(QStringLiteral("bad.pdf"));
    if (kind == QLatin1String("password")) {
        MakeEncryptedPdf(good, bad, QStringLiteral("secret"));
    } else if (kind == QLatin1String("cut")) {
        // Keeps the first half of the good file's bytes, so the start looks right but the rest is
        // gone.
        MakeTruncatedCopy(good, bad, QFileInfo(good).size() / 2);
    } else {
        // The text row writes one line of prose under a .pdf name, and the empty row writes zero
        // bytes.
        WriteFile(bad, kind == QLatin1String("text") ? QByteArray("Shopping list: milk, bread.\n")
                                                     : QByteArray());
    }
    const QByteArray before = digest(bad);
    f.add({"bad.pdf"});
    f.start();

    QCOMPARE(f.messages(), QStringList{QStringLiteral("Failed to convert pdf files.")});
    QCOMPARE(f.gsRuns(), gsRuns);
    // No result row is shown, and the one holding copy that was made is removed again.
    QCOMPARE(f.results().resultCount(), 0);
    QVERIFY(!QFileInfo::exists(f.results().mColFiles.first()));
    QCOMPARE(digest(bad), before);
    // Nothing new appears beside the input, whose digest is unchanged.
    QCOMPARE(QDir(f.inputs.path()).entryList(QDir::Files), QStringList{QStringLiteral("bad.pdf")});
    // The work area is left with the runtime only.
    QCOMPARE(QDir(WorkAreaFolder()).entryList(QDir::Files), QStringList{QStringLiteral("gs")});
}

void TestReductionRun::awkwardPath_isReducedAndLeftAlone()
{
    RunFixture f;
    // Quotes, $( ), backticks and non-ASCII letters in one name. A shell that saw the path
    // unquoted would run touch and leave a file called PWNED beside the input or in the work area.
    const QString name = QStringLiteral("it's \"my\" $(touch PWNED) `id` Résumé 履歴書.pdf");
    MakePdf(f.input(name), 1);
    const QByteArray before = digest(f.input(name));
    f.add({name});
    f.start();
    // The row shows the name unchanged and the input keeps its digest.
    QCOMPARE(f.resultRows(), QStringList{name});
    QCOMPARE(digest(f.input(name)), before);
    QVERIFY(!QFileInfo::exists(f.input(QStringLiteral("PWNED"))));
    QVERIFY(!QFileInfo::exists(WorkAreaFolder() + QStringLiteral("/PWNED")));
}

void TestReductionRun::ghostscriptMissing_failsEveryJob()
{
    // With an empty ps folder both jobs fail and a single message covers them. The two holding
    // entries are still listed, and the results window never replaces the main one.
    RunFixture f(RunFixture::Runtime::NoGs);
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    MakePdf(f.input(QStringLiteral("b.pdf")), 1);
    f.add({"a.pdf", "b.pdf"});
    f.start();
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Failed to convert pdf files.")});
    QCOMPARE(f.results().mColFiles.size(), 2);
    QVERIFY(f.window->form->isVisible());
}

void TestReductionRun::endlessJob_isStoppedAtItsBound()
{
    RunFixture f(RunFixture::Runtime::EndlessGs);
    // The stub sleeps for 300 seconds, but a 400 ms bound makes the job fail and the run end well
    // within the test's time.
    f.window->form->reductionRun().setJobTimeLimit(400ms);
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    f.add({"a.pdf"});
    f.start();
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Failed to convert pdf files.")});
    // The run is over; the stopped job left nothing running.
    QVERIFY(!f.window->form->reductionRun().isRunning());
}

void TestReductionRun::runUnderWay_cannotBeDisturbed()
{
    RunFixture f;
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    MakePdf(f.input(QStringLiteral("b.pdf")), 1);
    f.add({"a.pdf", "b.pdf"});
    // Set inside the timer, so the test can prove the checks there ran while the run was under
    // way.
    bool tried = false;
    // Runs inside the first job's wait: a second start, a clear and new rows.
    QTimer::singleShot(0, f.window->form.get(), [&] {
        tried = true;
        QVERIFY(f.window->form->reductionRun().isRunning());
        f.window->click("PushButton2");
        f.window->click("PushButton3");
        f.window->click("PushButton4");
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(f.input(QStringLiteral("a.pdf")))});
        // dropOnList reports whether the drop was taken. A QVERIFY failing inside the lambda only
        // leaves the lambda; the checks after start still run.
        QVERIFY(!f.window->dropOnList(dropped));
    });
    f.start();
    QVERIFY(tried);
    // The clicks changed nothing: both rows and both results remain, and no input box was asked
    // for. The start button is enabled again once the run ends.
    QCOMPARE(f.window->rows().size(), 2);
    QCOMPARE(f.results().mColFiles.size(), 2);
    QCOMPARE(f.resultRows(), (QStringList{"a.pdf", "b.pdf"}));
    QVERIFY(f.window->platform.inputBoxes.isEmpty());
    QVERIFY(f.window->control<QPushButton>("PushButton2")->isEnabled());
}

void TestReductionRun::closingMainWindow_stopsTheRun()
{
    RunFixture f(RunFixture::Runtime::EndlessGs);
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    MakePdf(f.input(QStringLiteral("b.pdf")), 1);
    f.add({"a.pdf", "b.pdf"});
    // Fires 300 ms in, while the first job sleeps in the EndlessGs stub.
    QTimer::singleShot(300, f.window->form.get(), [&] { f.window->form->close(); });
    f.start();
    // Closing ends the program once, quietly, and the results are never shown.
    QCOMPARE(f.window->platform.endProgramCalls, 1);
    QVERIFY(f.messages().isEmpty());
    QVERIFY(!f.results().isVisible());
    // The second job never started.
    QCOMPARE(f.results().mColFiles.size(), 1);
    QVERIFY(!QFileInfo::exists(f.results().mColFiles.first()));
}

void TestReductionRun::sharedWorkArea_isRefused()
{
    RunFixture f;
    // The program's temporary folder is made beforehand with every Qt permission flag set,
    // including write access for group and others.
    QVERIFY(QDir().mkdir(ProgramTempFolder()));
    QVERIFY(QFile::setPermissions(ProgramTempFolder(), QFileDevice::Permissions(0x7777)));
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    f.add({"a.pdf"});
    f.start();
    // The run refuses that folder with one message, starts no Ghostscript and makes no work area
    // inside it.
    QCOMPARE(f.messages().size(), 1);
    QVERIFY(f.messages()[0].contains(QStringLiteral("can be written by other users")));
    QCOMPARE(f.gsRuns(), 0);
    QVERIFY(!QFileInfo::exists(WorkAreaFolder()));
    QVERIFY(f.window->form->isVisible());
}

void TestReductionRun::documentGhostscriptEnlarges_comesBackAsTheOriginal()
{
    REQUIRE_REAL_DOCUMENTS();
    RunFixture f;
    // A manual that Ghostscript's /screen makes larger, already packed as
    // tightly as the lossless rewrite packs it: nothing beats the original.
    const QString input = f.input(QStringLiteral("xfig-howto.pdf"));
    // Runs the helper directly with a source and a target argument to write the tightly packed
    // input, waiting up to 60 seconds.
    QProcess helper;
    helper.start(f.squeezeHelper(),
                 {QStringLiteral(TOLLHAVEN_REAL_DOCUMENTS "/xfig-howto.pdf"), input});
    QVERIFY(helper.waitForFinished(60000));
    QCOMPARE(helper.exitCode(), 0);
    QFile original(input);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    f.window->control<QComboBox>("Combo1")->setCurrentText(QStringLiteral("Screen"));
    f.add({"xfig-howto.pdf"});

    f.start();

    // The single holding copy must be the input's bytes exactly, and columns 1 and 2 of its row
    // show the same text.
    QCOMPARE(f.holdingContents(), QList<QByteArray>{bytes});
    auto* list = f.resultsControl<QTreeWidget>("ListView1");
    QCOMPARE(list->topLevelItem(0)->text(2), list->topLevelItem(0)->text(1));
}

void TestReductionRun::photoDocument_comesBackNoLargerThanGhostscriptMadeIt()
{
    RunFixture f;
    const QString input = f.input(QStringLiteral("photos.pdf"));
    MakePdf(input, 2, true);
    // Ghostscript's own /screen output for the same input, made outside the program, sets the
    // bound the kept copy must meet.
    const QString alone = f.output.path(QStringLiteral("alone.pdf"));
    QProcess gs;
    gs.start(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/ps/gs"),
             {QStringLiteral("-q"), QStringLiteral("-sDEVICE=pdfwrite"),
              QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
              QStringLiteral("-dPDFSETTINGS=/screen"), QStringLiteral("-sOutputFile=") + alone,
              input});
    QVERIFY(gs.waitForFinished(60000));
    f.window->control<QComboBox>("Combo1")->setCurrentText(QStringLiteral("Screen"));
    f.add({"photos.pdf"});

    f.start();

    // The kept copy is not empty, no larger than Ghostscript's own output and smaller than the
    // input.
    const QByteArray kept = f.holdingContents().first();
    QVERIFY(kept.size() > 0);
    QVERIFY(kept.size() <= QFileInfo(alone).size());
    QVERIFY(kept.size() < QFileInfo(input).size());
}

void TestReductionRun::realDocuments_areNeverSavedLarger()
{
    REQUIRE_REAL_DOCUMENTS();
    RunFixture f;
    // Three manuals that Ghostscript's /screen makes larger.
    const QStringList names = {"R-FAQ.pdf", "xfig-howto.pdf", "zxjafont.pdf"};
    for (const QString& name : names)
        QVERIFY(QFile::copy(QStringLiteral(TOLLHAVEN_REAL_DOCUMENTS "/") + name, f.input(name)));
    f.window->control<QComboBox>("Combo1")->setCurrentText(QStringLiteral("Screen"));
    f.add(names);

    f.start();

    QCOMPARE(f.resultRows(), names);
    // No trailing separator this time. With the default naming each file is saved under its own
    // name.
    f.resultsControl<QLineEdit>("Text1")->setText(f.output.path());
    f.resultsControl<QPushButton>("PushButton6")->click();
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
    for (const QString& name : names) {
        const QFileInfo saved(f.output.path(name));
        // Every saved file is at most its input's size, stays readable and keeps the same page
        // count.
        QVERIFY2(saved.size() <= QFileInfo(f.input(name)).size(), qPrintable(name));
        const PdfCheck check = CheckPdf(saved.filePath());
        QCOMPARE(int(check.outcome), int(PdfCheck::Outcome::Readable));
        QCOMPARE(check.pageCount, CheckPdf(f.input(name)).pageCount);
    }
}

void TestReductionRun::slowLosslessRewrite_isAbandoned()
{
    RunFixture f;
    // The fixture's link to the built helper is removed before the sleeping stub is written in its
    // place.
    QFile::remove(f.squeezeHelper());
    writeExecutable(f.squeezeHelper(), "#!/bin/sh\nsleep 300\n");
    // The rewrite gets 300 ms against a stub that sleeps for 300 seconds.
    f.window->form->reductionRun().setSqueezeTimeLimit(300ms);
    MakePdf(f.input(QStringLiteral("a.pdf")), 1, true);
    f.add({"a.pdf"});
    QElapsedTimer took;
    took.start();
    f.start();
    // Far under the stub's sleep, so the run did not wait the helper out.
    QVERIFY(took.elapsed() < 30000);
    // The job still gives a row and a readable holding copy without the rewrite.
    QCOMPARE(f.resultRows(), QStringList{QStringLiteral("a.pdf")});
    const PdfCheck kept = CheckPdf(f.results().mColFiles.first());
    QCOMPARE(int(kept.outcome), int(PdfCheck::Outcome::Readable));
    // Nothing of the abandoned rewrite is left behind.
    QStringList left = QDir(ProgramTempFolder()).entryList(QDir::Files);
    // Besides the script, the folder may hold only the holding copy, so nothing from the abandoned
    // rewrite remains.
    left.removeAll(QStringLiteral("pdfreduced.sh"));
    QCOMPARE(left, QStringList{FileNameOf(f.results().mColFiles.first())});
}

QTEST_MAIN(TestReductionRun)
#include "tst_reductionrun.moc"
