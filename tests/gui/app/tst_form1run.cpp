// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/JobList.h"
#include "platform/Confinement.h"
#include "platform/FileHelpers.h"
#include "reduce/HelperProtocol.h"
#include "reduce/ReductionEngine.h"
#include "reduce/TargetSearch.h"
#include "reduce/WorkArea.h"
#include "results/Form2.h"
#include "support/FakeProgramFolder.h"
#include "support/MainWindowFixture.h"
#include "support/PdfMaker.h"
#include "support/RunTool.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// A real manual kept with the tests, so that they always have one: one that
// Ghostscript's /screen makes larger.
const QString kRealDocument = QStringLiteral(TOLLHAVEN_TEST_DATA "/xfig-howto.pdf");

const QString kSaveLocation = QStringLiteral("in Ferncliffe2021/08/31.Form2.PushButton6_Click ");

// SHA-256 of a file's whole contents; the tests compare it before and after a run to show that an
// input was left byte for byte as it was.
QByteArray digest(const QString& path)
{
    return QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256);
}

// A private temporary folder, a program folder whose Ghostscript logs each
// start, and the main window on its own settings.
struct RunFixture
{
    // Chooses the fake Ghostscript the program folder gets: LoggingGs only logs its arguments, and
    // EndlessGs logs and then spins. PagingGs prints page lines and copies input to output without
    // logging, so gsRuns() stays 0 with it. NoGs leaves no Ghostscript at all.
    enum class Runtime { LoggingGs, NoGs, EndlessGs, PagingGs };

    // TEMP is set and the Ghostscript script chosen before MainWindowFixture is built, so the
    // window sees both from its first moment.
    explicit RunFixture(Runtime runtime = Runtime::LoggingGs)
    {
        qputenv("TEMP", temp.path().toLocal8Bit());
        // Each start appends one line holding its arguments to gs.log; gsRuns() counts those
        // lines, so two starts leave two newlines and gsRuns() returns 2.
        const QByteArray log = "echo \"$@\" >> '" + QFile::encodeName(gsLog()) + "'\n";
        if (runtime == Runtime::LoggingGs)
            program.setGsLines(log);
        else if (runtime == Runtime::EndlessGs)
            // Works without end: a job's bound counts processor time.
            program.setGsLines(log + "while :; do :; done");
        else if (runtime == Runtime::PagingGs)
            // Tells its pages as Ghostscript does, a little apart, and gives
            // back its input as its output.
            program.setGsLines("echo 'Processing pages 1 through 3.'\n"
                               "for p in 1 2 3; do echo \"Page $p\"; sleep 0.2; done\n"
                               "cp \"$input\" \"$output\"");
        else
            program.removeGs();
        window = std::make_unique<MainWindowFixture>(program.path());
        window->form->show();
    }
    // Only TEMP is undone here; the members are destroyed after this body runs, the window first
    // since it is declared last.
    ~RunFixture() { qunsetenv("TEMP"); }

    QString gsLog() const { return temp.path(QStringLiteral("gs.log")); }
    QString squeezeHelper() const { return program.squeezeHelper(); }
    // The holding copies of the last run, read before anything deletes them.
    QList<QByteArray> holdingContents() const
    {
        // Yields one entry per path in mColFiles, in the same order; a path that cannot be opened,
        // such as the empty slot of a failed job, gives an empty QByteArray so positions still
        // match the jobs.
        QList<QByteArray> contents;
        for (const QString& path : results().mColFiles) {
            QFile file(path);
            contents << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return contents;
    }
    int gsRuns() const { return int(ReadFile(gsLog()).count('\n')); }
    QString input(const QString& name) const { return inputs.path(name); }
    void add(const QStringList& names)
    {
        // Jobs are added in the order of names, which is the order resultRows() later reports.
        for (const QString& name : names)
            window->form->jobList().AddJob(input(name));
    }
    ReductionEngine& engine() const { return window->form->reductionEngine(); }
    void setLimits(int jobs, std::chrono::milliseconds jobLimit = std::chrono::minutes(30),
                   std::chrono::milliseconds squeezeLimit = std::chrono::minutes(2)) const
    {
        // Reads the engine's current settings and changes only the three fields, so every other
        // setting survives; the job bound defaults to 30 minutes and the squeeze bound to 2
        // minutes.
        ReductionEngine::Settings settings = engine().settings();
        settings.jobs = jobs;
        settings.jobTimeLimit = jobLimit;
        settings.squeezeTimeLimit = squeezeLimit;
        engine().setSettings(settings);
    }
    // Presses "Start Reducing" and waits for the run it starts to end.
    bool start() const
    {
        // The spy exists before the click, so a runFinished emitted during the click is still
        // counted.
        QSignalSpy done(&engine(), &ReductionEngine::runFinished);
        window->click("PushButton2");
        // If the click left the engine idle, as with an empty list, nothing is awaited and the
        // result is true; otherwise it waits up to 120 seconds for runFinished.
        return !engine().isRunning() || done.wait(120000);
    }
    // The run folder's files are gone, and only holding copies are left.
    QStringList privateFolderEntries() const
    {
        // Lists every entry but the . and .. entries; the tests expect the list to be empty after
        // a run.
        return QDir(ProgramTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    Form2& results() const { return window->form->resultsWindow(); }
    template <typename T>
    T* resultsControl(const char* name) const
    {
        // Looks the child up by object name; a wrong name gives a null pointer.
        return results().findChild<T*>(QLatin1String(name));
    }
    // Presses "Save Results" and waits for the save to end.
    bool save() const
    {
        QSignalSpy ended(&results(), &Form2::saveFinished);
        resultsControl<QPushButton>("PushButton6")->click();
        // The count check covers a save that emitted saveFinished before click() returned; only
        // otherwise does it wait, for up to 60 seconds.
        return ended.count() == 1 || ended.wait(60000);
    }
    QStringList resultRows() const
    {
        QStringList rows;
        auto* list = resultsControl<QTreeWidget>("ListView1");
        // Column 0 is cut down to the file name, so rows compare with the plain names passed to
        // add().
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << FileNameOf(list->topLevelItem(i)->text(0));
        return rows;
    }
    QStringList messages() const
    {
        QStringList texts;
        // Every message box the fake platform recorded, in the order shown, including those
        // answered from the answers queue.
        for (const auto& box : window->platform.messageBoxes)
            texts << box.text;
        return texts;
    }

    Unconfined unconfined;
    TreeMaker temp;
    FakeProgramFolder program;
    TreeMaker inputs;
    TreeMaker output;
    // Declared last so it is built after the folders it uses and destroyed before them.
    std::unique_ptr<MainWindowFixture> window;
};

} // namespace

// QtTest runs each private slot as a test; a slot with a matching _data slot runs once per row
// added there.
class TestForm1Run : public QObject
{
    Q_OBJECT

private slots:
    void threeJobs_secondDamaged_reducesAndSavesTheOthers();
    void back_deletesHoldingCopies_andShowsTheSameList();
    void closingResults_deletesHoldingCopies_andEndsTheProgram();
    void emptyList_touchesNothing();
    void preset_isTheShownMethodInLowerCase();
    void unconfinedRun_saysSoOverTheList();
    void comingForward_withResultsUp_bringsTheResults();
    void badInput_givesNoResult_data();
    void badInput_givesNoResult();
    void awkwardPath_isReducedAndLeftAlone();
    void ghostscriptMissing_failsEveryJob();
    void endlessJob_isStoppedAtItsBound();
    void runUnderWay_cannotBeDisturbed();
    void escape_stopsTheRun_andTheBarNamesTheFile();
    void progress_movesByPages_andNamesTheFileGhostscriptIsOn();
    void folderWalk_disablesStartAndThePreset();
    void badStoredPreset_runsWithDefault_data();
    void badStoredPreset_runsWithDefault();
    void brokenSettingsFile_isToldOnce();
    void closingMainWindow_asksBeforeStoppingTheRun_data();
    void closingMainWindow_asksBeforeStoppingTheRun();
    void sharedWorkArea_givesWayToAFreshFolder();
    void documentGhostscriptEnlarges_comesBackAsTheOriginal();
    void photoDocument_comesBackNoLargerThanGhostscriptMadeIt();
    void realDocuments_areNeverSavedLarger();
    void slowLosslessRewrite_isAbandoned();
    void ownSettings_reachGhostscript();
    void fitUnder_runsGhostscriptAgain_andTheResultFitsOrSaysWhy();
};

void TestForm1Run::threeJobs_secondDamaged_reducesAndSavesTheOthers()
{
    RunFixture f;
    // a.pdf has two pages and is expected to shrink, b.pdf starts like a PDF but holds nothing
    // more, and c.PDF checks that an upper-case extension survives.
    MakePdf(f.input(QStringLiteral("a.pdf")), 2, true);
    WriteFile(f.input(QStringLiteral("b.pdf")), "%PDF-1.4\nthis is not really a PDF\n");
    MakePdf(f.input(QStringLiteral("c.PDF")), 1);
    const QByteArray aBefore = digest(f.input(QStringLiteral("a.pdf")));
    f.add({"a.pdf", "b.pdf", "c.PDF"});
    f.window->control<QComboBox>("Combo1")->setCurrentText(QStringLiteral("Screen"));
    // The person works in another window meanwhile.
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));

    QVERIFY(f.start());

    QVERIFY2(f.messages().isEmpty(), qPrintable(f.messages().join('|')));
    QVERIFY(f.results().isVisible());
    // The run ended while the window was not the active one: it calls.
    QCOMPARE(f.window->platform.attentionRequests, QList<QWidget*>{&f.results()});
    QVERIFY(!f.window->form->isVisible());
    // Rows keep the order of the list, the failed job included.
    QCOMPARE(f.resultRows(), (QStringList{"a.pdf", "b.pdf", "c.PDF"}));
    auto* list = f.resultsControl<QTreeWidget>("ListView1");
    QVERIFY(list->topLevelItem(0)->text(1).endsWith(QStringLiteral("KB")));
    QVERIFY(!list->topLevelItem(0)->text(2).isEmpty());
    // The damaged job's size column carries its reason instead of a size.
    QVERIFY(list->topLevelItem(1)->text(1).startsWith(QStringLiteral("damaged: ")));
    const QStringList holding = f.results().mColFiles;
    // mColFiles holds one slot per job: the damaged job keeps its slot but no file exists at it,
    // and the third keeps the .PDF extension of its input.
    QCOMPARE(holding.size(), 3);
    QVERIFY(QFileInfo(holding[0]).isFile());
    QVERIFY(!QFileInfo::exists(holding[1]));
    QVERIFY(holding[2].endsWith(QStringLiteral(".PDF")));
    QCOMPARE(f.gsRuns(), 2); // the damaged file never reached Ghostscript
    auto* bar = f.window->control<QProgressBar>("ProgressBar1");
    // After the run the bar is back at 0 with no text.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->text(), QString());

    // Save under both namings into one folder.
    f.resultsControl<QLineEdit>("Text1")->setText(f.output.path() + QLatin1Char('/'));
    QVERIFY(f.save());
    f.resultsControl<QRadioButton>("Option2")->click();
    QVERIFY(f.save());

    // The failed job has nothing to save and causes no report.
    const QString done = QStringLiteral("Done.\nSaved 2 file(s) in ") + f.output.path();
    // The trailing slash given in Text1 is absent from the message, which names f.output.path()
    // without it.
    QCOMPARE(f.messages(), (QStringList{done, done}));
    QStringList saved = QDir(f.output.path()).entryList(QDir::Files);
    saved.sort();
    // Two saves of two results give four files: each input under its own name and under the
    // -reduced name, with c's upper-case extension kept in both.
    QCOMPARE(saved, (QStringList{"a-reduced.pdf", "a.pdf", "c-reduced.PDF", "c.PDF"}));
    // The saved a.pdf keeps its two pages and is smaller than its input.
    QCOMPARE(PageCount(f.output.path(QStringLiteral("a.pdf"))), 2);
    QVERIFY(QFileInfo(f.output.path(QStringLiteral("a.pdf"))).size()
            < QFileInfo(f.input(QStringLiteral("a.pdf"))).size());
    QCOMPARE(digest(f.input(QStringLiteral("a.pdf"))), aBefore);
}

void TestForm1Run::back_deletesHoldingCopies_andShowsTheSameList()
{
    RunFixture f;
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    // missing.pdf is listed but never created, so its job fails when the run reaches it.
    f.add({"a.pdf", "missing.pdf"});
    QVERIFY(f.start());
    const QStringList holding = f.results().mColFiles;
    QVERIFY(QFileInfo(holding[0]).isFile());
    // The vanished input fails its own job, without a report.
    QVERIFY(f.messages().isEmpty());

    // The Yes answers the discard question that PushButton8 asks; it is queued before the click
    // because the fake platform takes its answers from this queue.
    f.window->platform.answers.enqueue(Platform::Answer::Yes);
    f.resultsControl<QPushButton>("PushButton8")->click();
    QVERIFY(!QFileInfo::exists(holding[0]));
    QVERIFY(f.window->form->isVisible());
    QVERIFY(!f.results().isVisible());
    // The main list still shows both rows, the failed one included.
    QCOMPARE(f.window->rows().size(), 2);
    // The count in the question is 1: only a.pdf produced a result, and the missing file's job
    // adds nothing.
    QCOMPARE(f.messages(), QStringList{QStringLiteral("1 result is not saved. Discard it?")});
}

void TestForm1Run::closingResults_deletesHoldingCopies_andEndsTheProgram()
{
    RunFixture f;
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    f.add({"a.pdf"});
    QVERIFY(f.start());
    const QString holding = f.results().mColFiles.first();
    QVERIFY(QFileInfo(holding).isFile());
    // Yes answers the discard question that closing asks, so close() goes through and returns
    // true.
    f.window->platform.answers.enqueue(Platform::Answer::Yes);
    QVERIFY(f.results().close());
    QVERIFY(!QFileInfo::exists(holding));
    // Closing the results window ends the program, through exactly one endProgram call.
    QCOMPARE(f.window->platform.endProgramCalls, 1);
}

void TestForm1Run::emptyList_touchesNothing()
{
    RunFixture f;
    // start() returns true without waiting, because the engine never begins a run.
    QVERIFY(f.start());
    QCOMPARE(f.messages(), QStringList{QStringLiteral("No files added.")});
    // Not even the program's temporary folder is created.
    QVERIFY(!QFileInfo::exists(ProgramTempFolder()));
    QVERIFY(f.window->form->isVisible());
}

void TestForm1Run::preset_isTheShownMethodInLowerCase()
{
    RunFixture f;
    f.window->control<QComboBox>("Combo1")->setCurrentText(QStringLiteral("eBook"));
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    f.add({"a.pdf"});
    QVERIFY(f.start());
    // The shown text eBook becomes /ebook, and the logged line shows it between -dBATCH and the
    // output name reduced.pdf.
    QVERIFY(
        ReadFile(f.gsLog()).contains(" -dBATCH -dPDFSETTINGS=/ebook -sOutputFile=reduced.pdf "));
}

void TestForm1Run::unconfinedRun_saysSoOverTheList()
{
    RunFixture f;
    const QString notice = UnconfinedNotice();
    // An empty notice would make the comparison with the label's text pass for the wrong reason.
    QVERIFY(!notice.isEmpty());
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    f.add({"a.pdf"});
    QVERIFY(f.start());
    const auto* line = f.window->control<QLabel>("Label1");
    QCOMPARE(line->text(), notice);
    // Label1 shows the notice after the run, with no message box.
    QVERIFY(!line->isHidden());
    // The whole notice is shown, on as many lines as it takes.
    QVERIFY(line->height() >= line->heightForWidth(line->width()));
    QVERIFY(f.messages().isEmpty());
}

void TestForm1Run::comingForward_withResultsUp_bringsTheResults()
{
    RunFixture f;
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    f.add({"a.pdf"});
    QVERIFY(f.start());
    QVERIFY(f.results().isVisible());
    // Minimized, so that comeForward() has something to undo.
    f.results().setWindowState(Qt::WindowMinimized);

    // What a second start of the program asks of the first.
    f.window->form->comeForward();
    // The results window is restored, and the main window stays hidden.
    QVERIFY(!(f.results().windowState() & Qt::WindowMinimized));
    QVERIFY(!f.window->form->isVisible());
}

void TestForm1Run::badInput_givesNoResult_data()
{
    // kind picks how bad.pdf is made, gsRuns is the expected number of Ghostscript starts, 0 in
    // every row here, and reason is the start of the stated cause.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("gsRuns");
    QTest::addColumn<QString>("reason");
    QTest::newRow("open password") << "password" << 0 << "needs a password";
    QTest::newRow("zero bytes") << "empty" << 0 << "not a PDF file";
    // A cut file is reported as damaged followed by details, so only the prefix is given.
    QTest::newRow("cut in half") << "cut" << 0 << "damaged: ";
    QTest::newRow("text named .pdf") << "text" << 0 << "not a PDF file";
}

void TestForm1Run::badInput_givesNoResult()
{
    QFETCH(QString, kind);
    QFETCH(int, gsRuns);
    QFETCH(QString, reason);
    RunFixture f;
    // The good file is made in the temp folder, not the inputs folder, so the inputs folder holds
    // bad.pdf alone.
    const QString good = f.temp.path(QStringLiteral("good.pdf"));
    MakePdf(good, 2, true);
    const QString bad = f.input(QStringLiteral("bad.pdf"));
    if (kind == QLatin1String("password")) {
        // An encrypted copy of the good file that opens only with a password.
        MakeEncryptedPdf(good, bad, QStringLiteral("secret"));
    } else if (kind == QLatin1String("cut")) {
        // Keeps the first half of the good file's bytes.
        MakeTruncatedCopy(good, bad, QFileInfo(good).size() / 2);
    } else {
        // The text and empty kinds both use WriteFile, the first with a line of plain text, the
        // second with no bytes.
        WriteFile(bad, kind == QLatin1String("text") ? QByteArray("Shopping list: milk, bread.\n")
                                                     : QByteArray());
    }
    const QByteArray before = digest(bad);
    f.add({"bad.pdf"});
    QVERIFY(f.start());

    QCOMPARE(f.messages(), QStringList{QStringLiteral("Failed to convert pdf files.")});
    // Why is one click away.
    QVERIFY2(
        f.window->platform.messageBoxes[0].details.startsWith(bad + QStringLiteral(": ") + reason),
        qPrintable(f.window->platform.messageBoxes[0].details));
    // No bad kind reaches Ghostscript.
    QCOMPARE(f.gsRuns(), gsRuns);
    QCOMPARE(f.results().resultCount(), 0);
    // The failed job still has a slot in mColFiles, but no file at it.
    QVERIFY(!QFileInfo::exists(f.results().mColFiles.first()));
    QCOMPARE(digest(bad), before);
    // Nothing new is written beside the input.
    QCOMPARE(QDir(f.inputs.path()).entryList(QDir::Files), QStringList{QStringLiteral("bad.pdf")});
    // Nothing is left in the temporary folder.
    QVERIFY(f.privateFolderEntries().isEmpty());
}

void TestForm1Run::awkwardPath_isReducedAndLeftAlone()
{
    RunFixture f;
    // The name holds quotes, a $() and backquotes, an accented letter and non-Latin script; if any
    // shell evaluated it, touch would create a file named PWNED.
    const QString name = QStringLiteral("it's \"my\" $(touch PWNED) `id` Résumé 履歴書.pdf");
    MakePdf(f.input(name), 1);
    const QByteArray before = digest(f.input(name));
    f.add({name});
    QVERIFY(f.start());
    // It is reduced and listed under its exact name.
    QCOMPARE(f.resultRows(), QStringList{name});
    QCOMPARE(digest(f.input(name)), before);
    // No PWNED file appears in the input folder or the program's temporary folder, so no command
    // in the name ran.
    QVERIFY(!QFileInfo::exists(f.input(QStringLiteral("PWNED"))));
    QVERIFY(!QFileInfo::exists(ProgramTempFolder() + QStringLiteral("/PWNED")));
}

void TestForm1Run::ghostscriptMissing_failsEveryJob()
{
    RunFixture f(RunFixture::Runtime::NoGs);
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    MakePdf(f.input(QStringLiteral("b.pdf")), 1);
    f.add({"a.pdf", "b.pdf"});
    QVERIFY(f.start());
    // One message covers both failures.
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Failed to convert pdf files.")});
    // Both jobs still have slots in mColFiles.
    QCOMPARE(f.results().mColFiles.size(), 2);
    // With no result, the results window is not shown and the main window stays up.
    QVERIFY(f.window->form->isVisible());
}

void TestForm1Run::endlessJob_isStoppedAtItsBound()
{
    RunFixture f(RunFixture::Runtime::EndlessGs);
    // One job at a time with a 400 ms bound; the spinning script burns processor time, so it
    // passes its bound quickly.
    f.setLimits(1, 400ms);
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    f.add({"a.pdf"});
    QVERIFY(f.start());
    // The stopped job counts as a failure.
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Failed to convert pdf files.")});
    // The run ends by itself, without Stop being pressed.
    QVERIFY(!f.engine().isRunning());
}

void TestForm1Run::runUnderWay_cannotBeDisturbed()
{
    RunFixture f;
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    MakePdf(f.input(QStringLiteral("b.pdf")), 1);
    f.add({"a.pdf", "b.pdf"});
    // The spy is made before the click, which is not awaited, so the test can act while the run is
    // under way.
    QSignalSpy done(&f.engine(), &ReductionEngine::runFinished);
    f.window->click("PushButton2");
    QVERIFY(f.engine().isRunning());

    // Only "Stop" is left to press; the list and the preset stay as they are.
    auto* start = f.window->control<QPushButton>("PushButton2");
    // The start button turns into Stop and stays enabled.
    QCOMPARE(start->text(), QStringLiteral("&Stop"));
    QVERIFY(start->isEnabled());
    for (const char* name : {"PushButton1", "PushButton3", "PushButton4", "PushButton5"})
        QVERIFY2(!f.window->control<QPushButton>(name)->isEnabled(), name);
    QVERIFY(!f.window->control<QComboBox>("Combo1")->isEnabled());
    // These clicks land on disabled buttons; the checks after the run show that they had no
    // effect.
    f.window->click("PushButton3");
    f.window->click("PushButton4");
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(f.input(QStringLiteral("a.pdf")))});
    // A file dropped onto the list is refused while the run lasts.
    QVERIFY(!f.window->dropOnList(dropped));
    QVERIFY(done.wait(120000));

    QCOMPARE(f.window->rows().size(), 2);
    QCOMPARE(f.results().mColFiles.size(), 2);
    QCOMPARE(f.resultRows(), (QStringList{"a.pdf", "b.pdf"}));
    // No input box was asked for, so the disabled PushButton4 did nothing.
    QVERIFY(f.window->platform.inputBoxes.isEmpty());
    QCOMPARE(start->text(), QStringLiteral("&Start Reducing"));
    QVERIFY(start->isEnabled());
    // After the run the start button and the preset come back.
    QVERIFY(f.window->control<QComboBox>("Combo1")->isEnabled());
}

void TestForm1Run::escape_stopsTheRun_andTheBarNamesTheFile()
{
    RunFixture f(RunFixture::Runtime::EndlessGs);
    // Two jobs at once with the default bounds, so neither is stopped by its bound during the
    // test.
    f.setLimits(2);
    // The % in the name must appear in the bar just as written.
    MakePdf(f.input(QStringLiteral("50%off.pdf")), 1);
    MakePdf(f.input(QStringLiteral("b.pdf")), 1);
    MakePdf(f.input(QStringLiteral("c.pdf")), 1);
    f.add({"50%off.pdf", "b.pdf", "c.pdf"});
    QSignalSpy done(&f.engine(), &ReductionEngine::runFinished);
    f.window->click("PushButton2");
    // Waits until both jobs have started Ghostscript, the log having two lines; c.pdf waits for a
    // free slot.
    QTRY_COMPARE_WITH_TIMEOUT(f.gsRuns(), 2, 30000);
    auto* bar = f.window->control<QProgressBar>("ProgressBar1");
    // Both files under way, the one Ghostscript started last last.
    QVERIFY2(bar->text() == QStringLiteral("Processing 2 of 3: 50%off.pdf, b.pdf · 0:00 elapsed")
                 || bar->text()
                        == QStringLiteral("Processing 1 of 3: b.pdf, 50%off.pdf · 0:00 elapsed"),
             qPrintable(bar->text()));

    // Escape on the main window stops the run.
    QTest::keyClick(f.window->form.get(), Qt::Key_Escape);

    // runFinished has already been emitted once when keyClick returns; nothing is awaited.
    QCOMPARE(done.count(), 1);
    QVERIFY(!f.engine().isRunning());
    // c.pdf never reached Ghostscript.
    QCOMPARE(f.gsRuns(), 2);
    QCOMPARE(bar->text(), QString());
    QCOMPARE(f.window->control<QPushButton>("PushButton2")->text(),
             QStringLiteral("&Start Reducing"));
    // All three rows read stopped, c.pdf too, though it never started.
    for (int row = 1; row <= 3; ++row)
        QCOMPARE(f.window->form->jobList().JobState(row), QStringLiteral("stopped"));
    // Nothing finished, so there is nothing to show and nothing to say.
    QVERIFY(f.window->form->isVisible());
    QVERIFY(f.messages().isEmpty());
    // Removal of the run's files may lag behind the stop, so this waits up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(f.privateFolderEntries().isEmpty(), 10000);
}

void TestForm1Run::progress_movesByPages_andNamesTheFileGhostscriptIsOn()
{
    RunFixture f(RunFixture::Runtime::PagingGs);
    // One job at a time, so the pages come in order, a.pdf then b.pdf.
    f.setLimits(1);
    MakePdf(f.input(QStringLiteral("a.pdf")), 3);
    MakePdf(f.input(QStringLiteral("b.pdf")), 3);
    f.add({"a.pdf", "b.pdf"});
    // The main window is made active, so no attention request is expected at the end.
    QApplication::setActiveWindow(f.window->form.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window->form.get()));
    auto* bar = f.window->control<QProgressBar>("ProgressBar1");
    JobList& rows = f.window->form->jobList();
    // What the bar shows as each page begins; ten seconds pass on each page.
    QList<int> values;
    QStringList texts;
    // Records value and text at each jobProgress, checks that the accessible name matches the
    // text, then moves the fake clock 10 s on, so the next page shows 10 s more.
    connect(&f.engine(), &ReductionEngine::jobProgress, bar, [&] {
        values << bar->value();
        texts << bar->text();
        QCOMPARE(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name), bar->text());
        f.window->platform.clock += 10000;
    });
    // What it shows once Ghostscript is done with each file, and what the
    // rows show as each file ends.
    QStringList checking;
    connect(&f.engine(), &ReductionEngine::jobChecking, bar, [&] { checking << bar->text(); });
    QStringList states;
    connect(&f.engine(), &ReductionEngine::jobFinished, bar,
            [&] { states << rows.JobState(1) + QLatin1Char('|') + rows.JobState(2); });
    // The clock starts at 500000 ms; only differences count, so page 1 shows 0:00.
    f.window->platform.clock = 500000;
    // What an earlier run left on a row goes when the next one starts.
    rows.SetJobState(2, JobOutcome::Failed, QStringLiteral("damaged"));

    QVERIFY(f.start());

    // Six pages in all, each one begun moving the bar by a sixth; a job may
    // go through Ghostscript more than once, and the bar never goes back.
    QVERIFY(values.size() >= 6);
    // The value is in thousandths of six pages: before page 1 none is done, giving 0; before page
    // 2 one of six, 1000/6 = 166; before page 3 two of six, 333.
    QCOMPARE(values.mid(0, 3), (QList<int>{0, 166, 333}));
    for (qsizetype i = 1; i < values.size(); ++i)
        QVERIFY2(values[i] >= values[i - 1] && values[i] < 1000, qPrintable(QString::number(i)));
    // b.pdf's second or third page gives 666 or 833.
    QVERIFY(values.contains(666) || values.contains(833));
    // The time since the start, and from the second page on how long the
    // rest will take at this pace.
    QCOMPARE(texts.mid(0, 3),
             (QStringList{"Processing 1 of 2: a.pdf (page 1 of 3) · 0:00 elapsed",
                          "Processing 1 of 2: a.pdf (page 2 of 3) · 0:10 elapsed · about 0:50 left",
                          "Processing 1 of 2: a.pdf (page 3 of 3) · 0:20 elapsed · about 0:40 left"}));
    // b.pdf's first page also shows an estimate, whose figures are not fixed here, since a.pdf may
    // have passed through Ghostscript more than once.
    QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [](const QString& text) {
        return QRegularExpression(QStringLiteral(
                                      "^Processing 2 of 2: b\\.pdf \\(page 1 of 3\\) · "
                                      "[0-9]:[0-9]{2} elapsed · about [0-9]:[0-9]{2} left$"))
            .match(text)
            .hasMatch();
    }));
    // Once only the last checks run, the bar says so rather than nearly done.
    QVERIFY(checking.size() >= 2);
    // The first check, made after a.pdf's pages, still names a.pdf.
    QVERIFY2(checking.first().startsWith(QStringLiteral("Processing 1 of 2: a.pdf · ")),
             qPrintable(checking.first()));
    // The last check shows only the elapsed time, with no estimate.
    QVERIFY2(QRegularExpression(QStringLiteral("^Checking the last results… · [0-9]:[0-9]{2} elapsed$"))
                 .match(checking.last())
                 .hasMatch(),
             qPrintable(checking.last()));
    // Each row tells how its file ended as soon as it has.
    QCOMPARE(states.size(), 2);
    // After the first job row 1 reads reduced or kept and row 2 is empty; after the second both
    // are filled.
    QVERIFY2(QRegularExpression(QStringLiteral("^(reduced|kept)\\|$")).match(states[0]).hasMatch(),
             qPrintable(states[0]));
    QVERIFY2(QRegularExpression(QStringLiteral("^(reduced|kept)\\|(reduced|kept)$"))
                 .match(states[1])
                 .hasMatch(),
             qPrintable(states[1]));
    QCOMPARE(f.resultRows(), (QStringList{"a.pdf", "b.pdf"}));
    // The bar is back at 0.
    QCOMPARE(bar->value(), 0);
    // The person was there when it ended: nothing calls for attention.
    QVERIFY(f.window->platform.attentionRequests.isEmpty());
}

void TestForm1Run::folderWalk_disablesStartAndThePreset()
{
    RunFixture f;
    // Two files in two subfolders of the inputs folder.
    f.inputs.make({"a/one.pdf", "b/two.pdf"});
    // The answer for the input box PushButton4 opens, then the folder it walks.
    f.window->platform.inputAnswers.enqueue(QStringLiteral("pdf"));
    f.window->platform.chosenFolders.enqueue(f.inputs.path());
    auto* start = f.window->control<QPushButton>("PushButton2");
    auto* presets = f.window->control<QComboBox>("Combo1");

    f.window->click("PushButton4");

    // The walk runs on a worker thread: the window is free, but locked.
    QVERIFY(f.window->session->isFindingFiles());
    QVERIFY(!start->isEnabled());
    QVERIFY(!presets->isEnabled());
    QVERIFY(!f.window->control<QPushButton>("PushButton1")->isEnabled());
    // waitForAdding awaits the walk's end; then both files are listed and the controls come back.
    QVERIFY(f.window->waitForAdding());
    QCOMPARE(f.window->rows().size(), 2);
    QVERIFY(start->isEnabled());
    QVERIFY(presets->isEnabled());
}

void TestForm1Run::badStoredPreset_runsWithDefault_data()
{
    // Each stored value is one the combo cannot use: negative, not a number, or past the last
    // entry.
    QTest::addColumn<QString>("stored");
    QTest::newRow("-1") << "-1";
    QTest::newRow("not a number") << "abc";
    QTest::newRow("out of range") << "99999";
}

void TestForm1Run::badStoredPreset_runsWithDefault()
{
    QFETCH(QString, stored);
    RunFixture f;
    // Writes the value under Combo1 in the window's settings before a new Form1 reads it.
    f.window->settings.preset(QStringLiteral("Combo1"), stored);
    // Started anew, the window finds the stored value.
    f.window->form.reset();
    f.window->form = std::make_unique<Form1>(f.window->platform, *f.window->session);
    auto* presets = f.window->control<QComboBox>("Combo1");
    // The unusable value leaves the combo with no choice.
    QCOMPARE(presets->currentIndex(), -1);
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    f.add({"a.pdf"});

    QVERIFY(f.start());

    // Starting fills in Default, and Ghostscript receives /default.
    QCOMPARE(presets->currentText(), QStringLiteral("Default"));
    QVERIFY(ReadFile(f.gsLog()).contains(" -dPDFSETTINGS=/default "));
    QCOMPARE(f.resultRows(), QStringList{QStringLiteral("a.pdf")});
}

void TestForm1Run::brokenSettingsFile_isToldOnce()
{
    RunFixture f;
    // Replaces the settings file with a directory at the same path, so it can be neither read nor
    // written.
    QFile::remove(f.window->settings.filePath());
    QVERIFY(QDir().mkpath(f.window->settings.filePath()));
    // Clears earlier boxes, so only those of the new form count.
    f.window->platform.messageBoxes.clear();
    f.window->form.reset();
    f.window->form = std::make_unique<Form1>(f.window->platform, *f.window->session);
    // Choices made now cannot be kept either, and are not told again.
    f.window->control<QComboBox>("Combo1")->setCurrentIndex(2);

    // One message only, and it names the settings path.
    QCOMPARE(f.messages().size(), 1);
    QVERIFY(f.messages()[0].contains(f.window->settings.filePath()));
    QVERIFY(f.messages()[0].contains(QStringLiteral("goes on with its defaults")));
}

void TestForm1Run::closingMainWindow_asksBeforeStoppingTheRun_data()
{
    // yes is the answer given to the question that closing asks.
    QTest::addColumn<bool>("yes");
    QTest::newRow("stopped") << true;
    QTest::newRow("goes on") << false;
}

void TestForm1Run::closingMainWindow_asksBeforeStoppingTheRun()
{
    QFETCH(bool, yes);
    RunFixture f(RunFixture::Runtime::EndlessGs);
    // One job at a time with the default 30-minute bound, so the endless first job holds the run
    // open.
    f.setLimits(1);
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    MakePdf(f.input(QStringLiteral("b.pdf")), 1);
    f.add({"a.pdf", "b.pdf"});
    f.window->click("PushButton2");
    // Waits until the first job is in Ghostscript.
    QTRY_COMPARE_WITH_TIMEOUT(f.gsRuns(), 1, 30000);
    // Queued before close(), so the question gets this answer.
    f.window->platform.answers.enqueue(yes ? Platform::Answer::Yes : Platform::Answer::No);

    // close() succeeds only when the answer is Yes.
    QCOMPARE(f.window->form->close(), yes);

    QCOMPARE(f.messages(), QStringList{QStringLiteral("Reducing is still under way. Stop it?")});
    // Enter keeps the run going.
    QCOMPARE(f.window->platform.messageBoxes.first().defaultButton, Platform::Answer::No);
    QCOMPARE(f.window->platform.endProgramCalls, yes ? 1 : 0);
    QCOMPARE(f.engine().isRunning(), !yes);
    if (!yes) {
        QVERIFY(f.window->form->isVisible());
        // After No the run is still going; it is stopped here, else it would last until its
        // 30-minute bound.
        f.engine().stop();
        return;
    }
    QVERIFY(!f.results().isVisible());
    // The second job never started, and nothing is left behind.
    QCOMPARE(f.gsRuns(), 1);
    // Both slots are empty strings: neither job produced a result.
    QCOMPARE(f.results().mColFiles, (QStringList{QString(), QString()}));
    QTRY_VERIFY_WITH_TIMEOUT(f.privateFolderEntries().isEmpty(), 10000);
}

void TestForm1Run::sharedWorkArea_givesWayToAFreshFolder()
{
    RunFixture f;
    // Creates the program's temporary folder ahead of the run.
    QVERIFY(QDir().mkdir(ProgramTempFolder()));
    // As QFileDevice flags, 0x7777 grants read, write and execute to owner, user, group and
    // others.
    QVERIFY(QFile::setPermissions(ProgramTempFolder(), QFileDevice::Permissions(0x7777)));
    MakePdf(f.input(QStringLiteral("a.pdf")), 1);
    f.add({"a.pdf"});
    QVERIFY(f.start());
    // The run proceeds without a message.
    QVERIFY2(f.messages().isEmpty(), qPrintable(f.messages().join('\n')));
    QCOMPARE(f.resultRows(), QStringList{QStringLiteral("a.pdf")});
    // Nothing of the run went where others could have changed it.
    QVERIFY(f.privateFolderEntries().isEmpty());
    // canonicalFilePath resolves links, so the check is on where the holding copy really is: a
    // sibling whose name is the temp folder's path followed by a hyphen.
    const QString holding = QFileInfo(f.results().mColFiles.first()).canonicalFilePath();
    QVERIFY2(holding.startsWith(ProgramTempFolder() + QLatin1Char('-')), qPrintable(holding));
}

void TestForm1Run::documentGhostscriptEnlarges_comesBackAsTheOriginal()
{
    RunFixture f;
    // A manual that Ghostscript's /screen makes larger, already packed as
    // tightly as the lossless rewrite packs it: nothing beats the original.
    const QString input = f.input(QStringLiteral("xfig-howto.pdf"));
    // Runs the squeeze helper once by hand with one rewrite request on standard input, then closes
    // it so the helper ends after answering.
    QProcess helper;
    helper.start(f.squeezeHelper(), {});
    // Rewrites kRealDocument into the input path, so the input is already in the form the run's
    // own rewrite would produce.
    helper.write(HelperProtocol::ToLine({0, HelperProtocol::Rewrite{kRealDocument, input}}));
    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished(60000));
    const std::optional<HelperProtocol::Answer> packed
        = HelperProtocol::AnswerFromLine(helper.readAllStandardOutput());
    // The helper's output must parse as an answer that reports success.
    QVERIFY(packed && packed->ok());
    QFile original(input);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The exact bytes of the input, read before the run.
    const QByteArray bytes = original.readAll();
    f.window->control<QComboBox>("Combo1")->setCurrentText(QStringLiteral("Screen"));
    f.add({"xfig-howto.pdf"});

    QVERIFY(f.start());

    // The only holding copy equals the input byte for byte.
    QCOMPARE(f.holdingContents(), QList<QByteArray>{bytes});
    auto* list = f.resultsControl<QTreeWidget>("ListView1");
    // Columns 1 and 2 show the same text for the one row.
    QCOMPARE(list->topLevelItem(0)->text(2), list->topLevelItem(0)->text(1));
}

void TestForm1Run::photoDocument_comesBackNoLargerThanGhostscriptMadeIt()
{
    RunFixture f;
    const QString input = f.input(QStringLiteral("photos.pdf"));
    MakePdf(input, 2, true);
    const QString alone = f.output.path(QStringLiteral("alone.pdf"));
    QProcess gs;
    // Runs the build's Ghostscript directly with /screen, writing alone.pdf, to get the size
    // Ghostscript alone reaches.
    gs.start(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/ps/gs"),
             {QStringLiteral("-q"), QStringLiteral("-sDEVICE=pdfwrite"),
              QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
              QStringLiteral("-dPDFSETTINGS=/screen"), QStringLiteral("-sOutputFile=") + alone,
              input});
    QVERIFY(gs.waitForFinished(60000));
    f.window->control<QComboBox>("Combo1")->setCurrentText(QStringLiteral("Screen"));
    f.add({"photos.pdf"});

    QVERIFY(f.start());

    const QByteArray kept = f.holdingContents().first();
    QVERIFY(kept.size() > 0);
    // The kept result is non-empty, no larger than alone.pdf and smaller than the input.
    QVERIFY(kept.size() <= QFileInfo(alone).size());
    QVERIFY(kept.size() < QFileInfo(input).size());
}

void TestForm1Run::realDocuments_areNeverSavedLarger()
{
    RunFixture f;
    // Manuals that Ghostscript's /screen makes larger: the one kept with the
    // tests, and two more of the Debian manuals kept beside the project.
    QStringList names = {"xfig-howto.pdf"};
    // The document kept with the tests is present in every case and is copied into the inputs.
    QVERIFY(QFile::copy(kRealDocument, f.input(names.first())));
    const QDir beside(QStringLiteral(TOLLHAVEN_REAL_DOCUMENTS));
    // The other two are used only when their folder exists; otherwise an info line says so and the
    // test goes on with one document.
    if (beside.exists()) {
        for (const char* name : {"R-FAQ.pdf", "zxjafont.pdf"}) {
            names.append(QLatin1String(name));
            QVERIFY(QFile::copy(beside.filePath(names.last()), f.input(names.last())));
        }
    } else {
        qInfo("No real documents at %s: only the one kept with the tests is reduced.",
              qPrintable(beside.path()));
    }
    // Sorted, so the list order and the rows it produces match names.
    names.sort();
    f.window->control<QComboBox>("Combo1")->setCurrentText(QStringLiteral("Screen"));
    f.add(names);

    QVERIFY(f.start());

    QCOMPARE(f.resultRows(), names);
    // No trailing slash this time; the message is the same either way.
    f.resultsControl<QLineEdit>("Text1")->setText(f.output.path());
    QVERIFY(f.save());
    QCOMPARE(f.messages(),
             QStringList{QStringLiteral("Done.\nSaved %1 file(s) in ").arg(names.size())
                         + f.output.path()});
    for (const QString& name : names) {
        const QFileInfo saved(f.output.path(name));
        // Each saved file is no larger than its input and has the same page count.
        QVERIFY2(saved.size() <= QFileInfo(f.input(name)).size(), qPrintable(name));
        QCOMPARE(PageCount(saved.filePath()), PageCount(f.input(name)));
    }
}

void TestForm1Run::slowLosslessRewrite_isAbandoned()
{
    RunFixture f;
    // The helper answers every request but a rewrite, which works without
    // end.
    QFile::remove(f.squeezeHelper());
    // The script reads one line at a time; a line holding "rewrite" makes it spin, and any other
    // line goes to the build's real helper, started anew for that one line.
    f.program.writeExecutable(QStringLiteral("tollhaven-squeeze"),
                              "#!/bin/sh\nwhile IFS= read -r line; do\n"
                              "  case \"$line\" in *'\"rewrite\"'*) while :; do :; done;; esac\n"
                              "  printf '%s\\n' \"$line\" | '" TOLLHAVEN_BUILD_PROGRAM_FOLDER
                              "/tollhaven-squeeze'\ndone\n");
    // The squeeze bound is 2 s and the job bound 30 minutes, so only the rewrite can be abandoned.
    f.setLimits(1, std::chrono::minutes(30), 2s);
    MakePdf(f.input(QStringLiteral("a.pdf")), 1, true);
    f.add({"a.pdf"});
    QElapsedTimer took;
    took.start();
    QVERIFY(f.start());
    // The run ends within a minute.
    QVERIFY(took.elapsed() < 60000);
    QCOMPARE(f.resultRows(), QStringList{QStringLiteral("a.pdf")});
    // The result is still there, with its one page.
    QCOMPARE(PageCount(f.results().mColFiles.first()), 1);
    // Nothing of the abandoned rewrite is left behind: the holding copy alone.
    const QStringList left = FilesBelow(ProgramTempFolder());
    QCOMPARE(left.size(), 1);
    QCOMPARE(QFileInfo(left.first()).fileName(), FileNameOf(f.results().mColFiles.first()));
}

// The person's own settings on top of a preset reach Ghostscript: the 300
// dpi colour scan comes back one grey image at the resolution asked for.
void TestForm1Run::ownSettings_reachGhostscript()
{
    RunFixture f;
    // Copies the scan sample into the inputs.
    QVERIFY(QFile::copy(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/Samples/Scanned-Letter.pdf"),
                        f.input(QStringLiteral("scan.pdf"))));
    f.add({"scan.pdf"});
    OwnSettings own;
    own.preset = QStringLiteral("prepress");
    // The answer the fake own-settings dialog will give.
    own.images = {40, 40, 0, 40, true};
    f.window->platform.ownSettingsAnswers.enqueue(own);
    auto* combo = f.window->control<QComboBox>("Combo1");
    combo->setCurrentIndex(5);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it is
    // emitted by hand to make the window ask for own settings.
    emit combo->activated(5);

    QVERIFY(f.start());

    const QStringList holding = f.results().mColFiles;
    QCOMPARE(holding.size(), 1);
    // The holding copy is named through this process's own descriptor.
    const QString result = f.output.path(QStringLiteral("scan-result.pdf"));
    // Copied to the output folder before it is inspected.
    QVERIFY(QFile::copy(holding[0], result));
    // One image, grey, at 40.
    QCOMPARE(ImagesOf(result), QStringList{"gray 40"});
}

// "Fit under" brings the photo's images down in further Ghostscript runs,
// five at most.
void TestForm1Run::fitUnder_runsGhostscriptAgain_andTheResultFitsOrSaysWhy()
{
    RunFixture f;
    MakePdf(f.input(QStringLiteral("photo.pdf")), 1, true);
    f.add({"photo.pdf"});
    // Check1 turns fitting on, and SpinBox1 asks for 0.1 MB.
    f.window->control<QCheckBox>("Check1")->click();
    f.window->control<QDoubleSpinBox>("SpinBox1")->setValue(0.1);

    QVERIFY(f.start());

    // More than one Ghostscript start, and no more than five.
    QVERIFY2(f.gsRuns() > 1 && f.gsRuns() <= 5, qPrintable(QString::number(f.gsRuns())));
    // value(0) gives a default-built JobResult when there is no first result, rather than failing.
    const JobResult result = f.engine().results().value(0);
    QVERIFY2(result.hasResult(), qPrintable(result.reason));
    // 0.1 × 1048576 = 104857.6, rounded up to 104858.
    const qint64 target = 104858; // 0.1 MB
    // Either the result fits, or its reason is exactly the text TargetMissedReason builds from the
    // target and the size reached.
    QVERIFY2(result.sizeAfter <= target
                 || result.reason == TargetMissedReason(target, result.sizeAfter),
             qPrintable(result.reason));
}

// QTEST_MAIN builds the QApplication and runs every test slot; the moc include supplies the
// Q_OBJECT code for a class defined in this .cpp.
QTEST_MAIN(TestForm1Run)
#include "tst_form1run.moc"
