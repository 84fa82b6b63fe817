// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Twips.h"
#include "reduce/Job.h"
#include "results/Form2.h"
#include "support/FakePlatform.h"
#include "support/FindControl.h"
#include "support/TestFiles.h"
#include "support/TestSettings.h"
#include "support/TreeMaker.h"

#include <QAccessible>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace {

// One finished job as the engine reports it.
struct Ended
{
    // With the defaults a job was reduced from 100 to 60 bytes and has no reason, so a bare path
    // is enough to describe a successful job.
    Ended(QString input_, JobOutcome outcome_ = JobOutcome::Reduced, qint64 before = 100,
          qint64 after = 60, QString reason_ = QString())
        : input(std::move(input_))
        , outcome(outcome_)
        , sizeBefore(before)
        , sizeAfter(after)
        , reason(std::move(reason_))
    {
    }
    QString input;
    JobOutcome outcome;
    qint64 sizeBefore;
    qint64 sizeAfter;
    // For a failed or stopped job this text is shown where the sizes would be; for a kept job it
    // becomes the Saved column's tooltip.
    QString reason;
};

// The results window as a run makes it, beside a stand-in main window.
struct Results
{
    // The form is created last because it needs the platform and the folder path, and the members
    // declared before it are constructed by then.
    Results() { form = std::make_unique<Form2>(platform, folder.path(), &mainWindow); }
    template <typename T>
    T* control(const char* name) const
    {
        // Looks the widget up by its object name; the tests use the names the form gives its
        // controls.
        return FindControl<T>(form.get(), name);
    }
    // Reads what the form wrote under key, so a test can check which setting a change stored.
    QString stored(const QString& key) const { return settings.stored(key); }

    // A run over the jobs, ended in the order given by `order` (job order
    // when empty). A job with a result gets a holding copy that reads
    // "reduced <index>".
    void run(const QList<Ended>& jobs, const QList<int>& order = {})
    {
        QStringList inputs;
        for (const Ended& job : jobs)
            inputs.append(job.input);
        // The form gets every input before any result arrives, so the rows exist in job order no
        // matter which job ends first.
        form->beginRun(inputs);
        for (int k = 0; k < jobs.size(); ++k) {
            // order lists job indexes in the order they end; with {3, 0, 4, 2, 1} job 3 reports
            // first and job 1 last.
            const int i = order.isEmpty() ? k : order.at(k);
            JobResult result;
            result.index = i;
            result.input = jobs.at(i).input;
            result.outcome = jobs.at(i).outcome;
            result.reason = jobs.at(i).reason;
            result.sizeBefore = jobs.at(i).sizeBefore;
            result.sizeAfter = jobs.at(i).sizeAfter;
            // Only a job with a result gets a holding copy. The file's content names the job
            // index, so "b.pdf=reduced 1" in a later listing shows that job 1's copy was the one
            // saved.
            if (result.hasResult())
                result.holding
                    = WriteFile(folder.filePath(QStringLiteral("ocarrick1000000%1.pdf").arg(i)),
                                "reduced " + QByteArray::number(i));
            form->setJobResult(result);
        }
    }
    // Presses "Save Results" and waits for the press to end.
    bool save() const
    {
        // The spy is attached before the click so a save that ends inside click() is still
        // counted; otherwise the wait allows up to 30 seconds.
        QSignalSpy ended(form.get(), &Form2::saveFinished);
        control<QPushButton>("PushButton6")->click();
        return ended.count() == 1 || ended.wait(30000);
    }
    QStringList messages() const
    {
        QStringList texts;
        // The text of each message box the fake was asked to show, oldest first.
        for (const auto& box : platform.messageBoxes)
            texts << box.text;
        return texts;
    }
    QStringList row(int index) const
    {
        // The texts of every column of one top-level row, in column order.
        const QTreeWidgetItem* item = control<QTreeWidget>("ListView1")->topLevelItem(index);
        QStringList texts;
        for (int column = 0; column < item->columnCount(); ++column)
            texts << item->text(column);
        return texts;
    }

    // Declared before the form so the form reads and writes these settings from its constructor
    // on.
    TestSettings settings;
    QTemporaryDir folder;
    FakePlatform platform;
    QWidget mainWindow;
    // Declared last, so it is destroyed first, before the main window and platform it was given.
    std::unique_ptr<Form2> form;
};

// "name=content" for each file in the folder, sorted.
QStringList filesIn(const QString& folder)
{
    // Hidden and system files are listed too, so a leftover temporary file would make the
    // comparison fail; sorting by name gives a stable order.
    QStringList files;
    const QDir dir(folder);
    // Only plain files are listed; a folder named like a result does not show up here.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        files << name + QLatin1Char('=') + QString::fromUtf8(ReadFile(dir.filePath(name)));
    return files;
}

} // namespace

class TestForm2 : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void load_columnsNamingAndTitle();
    void desktopFont_scalesTheWindow();
    void load_withoutSetting_usesDesktopAndStoresIt();
    void load_withSetting_showsIt();
    void typing_storesEachChange();
    void browse_data();
    void browse();
    void rows_oneForEachJob_withWhatCameOfIt();
    void save_failedJob_isSkippedWithoutReport();
    void save_data();
    void save();
    void save_fileAppearingWhileAsked_isKeptAndReported();
    void save_overTheOriginals_asksItsOwnQuestion_data();
    void save_overTheOriginals_asksItsOwnQuestion();
    void save_intoAFolderThatCannotBeWritten_saysSoOnce_data();
    void save_intoAFolderThatCannotBeWritten_saysSoOnce();
    void save_failuresOfSingleFiles_areOneMessage();
    void save_whereNoFolderCanBeMade_copiesNothing_data();
    void save_whereNoFolderCanBeMade_copiesNothing();
    void openFolder_afterSave_opensIt();
    void save_tildeIsTheHomeFolder();
    void leaving_withUnsavedResults_asksOnce_data();
    void leaving_withUnsavedResults_asksOnce();
    void resizing_growsTheListAndKeepsTheButtonsBelow();
    void naming_isRemembered();
};

// Each row gives a control, its parent and its caption, with the position and size in twips
// relative to that parent; controls inside Frame3 and Frame1 are placed within their frame.
void TestForm2::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("ListView1") << "ListView1"
                               << "Form2"
                               << "" << QRect(120, 120, 7800, 2790);
    QTest::newRow("Label1") << "Label1"
                            << "Form2"
                            << "" << QRect(120, 2940, 7800, 300);
    QTest::newRow("Frame3") << "Frame3"
                            << "Form2"
                            << "Output Filename" << QRect(120, 3285, 7800, 1035);
    QTest::newRow("Option1") << "Option1"
                             << "Frame3"
                             << "Save x.pdf as x.pdf" << QRect(240, 300, 2895, 255);
    QTest::newRow("Option2") << "Option2"
                             << "Frame3"
                             << "Save x.pdf as x-reduced.pdf" << QRect(240, 650, 2895, 255);
    QTest::newRow("Frame1") << "Frame1"
                            << "Form2"
                            << "Save File(s) To This Folder" << QRect(120, 4410, 7800, 810);
    QTest::newRow("Text1") << "Text1"
                           << "Frame1"
                           << "" << QRect(240, 300, 6540, 345);
    QTest::newRow("PushButton7") << "PushButton7"
                                 << "Frame1"
                                 << "..." << QRect(6840, 300, 720, 345);
    QTest::newRow("PushButton8") << "PushButton8"
                                 << "Form2"
                                 << "< &Back" << QRect(120, 5355, 3720, 405);
    QTest::newRow("PushButton6") << "PushButton6"
                                 << "Form2"
                                 << "&Save Results" << QRect(3960, 5355, 2040, 405);
    QTest::newRow("PushButton9") << "PushButton9"
                                 << "Form2"
                                 << "&Open Folder" << QRect(6120, 5355, 1800, 405);
}

void TestForm2::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    QFETCH(QRect, twips);
    Results r;
    auto* control = r.control<QWidget>(qPrintable(name));
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // The twips are converted with the same TwipsRect the form uses, so the check tests placement
    // and not the rounding.
    QCOMPARE(control->geometry(), TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    // Only buttons and frames have their caption checked; the text column is empty for the others.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QCOMPARE(button->text(), text);
    if (auto* frame = qobject_cast<QGroupBox*>(control))
        QCOMPARE(frame->title(), text);
    // 536x392 pixels is the window size at the default font; the font test expects exactly 1.5
    // times this.
    QCOMPARE(r.form->size(), QSize(536, 392));
}

void TestForm2::load_columnsNamingAndTitle()
{
    Results r;
    auto* list = r.control<QTreeWidget>("ListView1");
    QCOMPARE(list->columnCount(), 4);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("Preview"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Size Before"));
    QCOMPARE(list->headerItem()->text(2), QStringLiteral("Size After"));
    QCOMPARE(list->headerItem()->text(3), QStringLiteral("Saved"));
    // The Size Before column starts 80 pixels wide.
    QCOMPARE(list->columnWidth(1), 80);
    // Open Folder stays disabled until a save has finished.
    QVERIFY(!r.control<QPushButton>("PushButton9")->isEnabled());
    QVERIFY(r.control<QRadioButton>("Option1")->isChecked());
    QCOMPARE(r.form->windowTitle(), QStringLiteral("Tollhaven"));
    QVERIFY(r.platform.messageBoxes.isEmpty());
}

// Like the main window, the results window grows with the desktop's font.
void TestForm2::desktopFont_scalesTheWindow()
{
    // With the desktop font at 15 points everything comes out 1.5 times its normal size: the
    // window font 9 becomes 13.5, the button font 11.25 becomes 16.875, 536x392 becomes 804x588
    // and the Size Before column 80 becomes 120.
    const QFont desktop = QApplication::font();
    QFont larger = desktop;
    larger.setPointSizeF(15);
    QApplication::setFont(larger);
    // The guard puts the old font back when the test returns, even when a QCOMPARE ends it early,
    // so later tests start from the same font.
    const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
    Results r;
    QCOMPARE(r.form->font().pointSizeF(), 9.0 * 1.5);
    QCOMPARE(r.control<QPushButton>("PushButton6")->font().pointSizeF(), 11.25 * 1.5);
    QCOMPARE(r.form->minimumSize(), QSize(804, 588));
    // The window opens at its minimum size.
    QCOMPARE(r.form->size(), r.form->minimumSize());
    QCOMPARE(r.control<QTreeWidget>("ListView1")->columnWidth(1), 120);
}

void TestForm2::load_withoutSetting_usesDesktopAndStoresIt()
{
    QTemporaryDir home;
    // Pointing HOME and the configuration folder at a temporary folder makes the form find this
    // Desktop folder instead of the user's.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toLocal8Bit());
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Desktop")));
    Results r;
    const QString desktop = home.filePath(QStringLiteral("Desktop/"));
    // The default folder is shown with a trailing separator and written to the settings right
    // away.
    QCOMPARE(r.control<QLineEdit>("Text1")->text(), desktop);
    QCOMPARE(r.stored(QStringLiteral("Output Folder")), desktop);
}

void TestForm2::load_withSetting_showsIt()
{
    TestSettings settings;
    // The setting exists before the form is built, so the constructor reads it; no Results is used
    // here because its form would already have been built.
    settings.preset(QStringLiteral("Output Folder"), QStringLiteral("/srv/out/"));
    QTemporaryDir folder;
    FakePlatform platform;
    QWidget mainWindow;
    Form2 form(platform, folder.path(), &mainWindow);
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(),
             QStringLiteral("/srv/out/"));
}

void TestForm2::typing_storesEachChange()
{
    Results r;
    auto* text = r.control<QLineEdit>("Text1");
    // The field is emptied first so the stored value is exactly what was typed.
    text->clear();
    QTest::keyClicks(text, QStringLiteral("/ho"));
    // Each keystroke stores the text so far; after the three keys the value is "/ho".
    QCOMPARE(r.stored(QStringLiteral("Output Folder")), QStringLiteral("/ho"));
}

void TestForm2::browse_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");
    // A chosen folder is shown with a separator added, "/" is left as it is, and a cancelled
    // dialog leaves the earlier text "/before/" in place.
    QTest::newRow("a folder gets a separator") << "/srv/out"
                                               << "/srv/out/";
    QTest::newRow("the root keeps its own") << "/"
                                            << "/";
    QTest::newRow("cancelled") << ""
                               << "/before/";
}

void TestForm2::browse()
{
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    Results r;
    // The dialog starts from LastFolder, not from the text in the field.
    r.settings.preset(QStringLiteral("LastFolder"), QStringLiteral("/added/from"));
    r.control<QLineEdit>("Text1")->setText(QStringLiteral("/before/"));
    r.platform.chosenFolders.enqueue(chosen);
    r.control<QPushButton>("PushButton7")->click();

    QCOMPARE(r.platform.folderDialogs.size(), 1);
    QCOMPARE(r.platform.folderDialogs[0].title, QStringLiteral("Please select folder:"));
    QCOMPARE(r.platform.folderDialogs[0].startFolder, QStringLiteral("/added/from"));
    QCOMPARE(r.control<QLineEdit>("Text1")->text(), shown);
    QCOMPARE(r.stored(QStringLiteral("Output Folder")), shown);
    // The dialog's raw answer, without the added separator and empty when cancelled, goes under
    // LastFolderDot, while LastFolder is left unchanged.
    QCOMPARE(r.stored(QStringLiteral("LastFolderDot")), chosen);
    QCOMPARE(r.stored(QStringLiteral("LastFolder")), QStringLiteral("/added/from"));
}

void TestForm2::rows_oneForEachJob_withWhatCameOfIt()
{
    Results r;
    const qint64 mb = 1024 * 1024;
    // Sizes are whole megabytes so the shown values are easy to derive: 10 MB down to 6 MB is (10
    // - 6) / 10 = "40 % smaller".
    r.run({{QStringLiteral("/in/a.pdf"), JobOutcome::Reduced, 10 * mb, 6 * mb},
           {QStringLiteral("/in/b.pdf"), JobOutcome::Failed, 0, 0,
            QStringLiteral("needs a password")},
           {QStringLiteral("/in/c.pdf"), JobOutcome::Kept, 2 * mb, 2 * mb,
            QStringLiteral("nothing smaller was possible")},
           {QStringLiteral("/in/d.pdf"), JobOutcome::Failed, 0, 0,
            QStringLiteral("Ghostscript failed (exit 1)")},
           {QStringLiteral("/in/e.pdf"), JobOutcome::Stopped, 0, 0, QStringLiteral("stopped")}},
          {3, 0, 4, 2, 1});

    // In job order whatever order the jobs ended in; a job without a result
    // shows why where its sizes would be.
    QCOMPARE(r.row(0), (QStringList{"/in/a.pdf", "10. MB", "6. MB", "40 % smaller"}));
    QCOMPARE(r.row(1), (QStringList{"/in/b.pdf", "needs a password", "", ""}));
    QCOMPARE(r.row(2), (QStringList{"/in/c.pdf", "2. MB", "2. MB", "kept"}));
    QCOMPARE(r.row(3), (QStringList{"/in/d.pdf", "Ghostscript failed (exit 1)", "", ""}));
    QCOMPARE(r.row(4), (QStringList{"/in/e.pdf", "stopped", "", ""}));
    auto* list = r.control<QTreeWidget>("ListView1");
    QCOMPARE(list->topLevelItem(1)->toolTip(3), QStringLiteral("needs a password"));
    // The whole path on demand, why a result was kept, and a failed job's
    // reason read out as a reason, not under "Size Before".
    QCOMPARE(list->topLevelItem(0)->toolTip(0), QStringLiteral("/in/a.pdf"));
    QCOMPARE(list->topLevelItem(2)->toolTip(3), QStringLiteral("nothing smaller was possible"));
    // The totals count only jobs with sizes: a (10 to 6) and c (2 to 2) give 12 MB to 8 MB, and
    // (12 - 8) / 12 rounds down to 33 %; failed and stopped jobs add nothing to the sizes.
    QCOMPARE(r.control<QLabel>("Label1")->text(),
             QStringLiteral("1 reduced, 1 kept, 2 failed, 1 stopped \u00b7 12. MB \u2192 8. MB "
                            "(33 % smaller)"));
    // Only the reduced and the kept job have holding copies, so there are 2 results.
    QCOMPARE(r.form->resultCount(), 2);
    // The reasons are drawn across the size columns.
    r.form->show();
    // The form is shown so the list can be painted; a failed grab would mean drawing the reasons
    // across the size columns broke.
    QVERIFY(!list->grab().isNull());
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Results"));
    // Row 1, column 1 is announced as a reason rather than as a Size Before value.
    QCOMPARE(table->tableInterface()->cellAt(1, 1)->text(QAccessible::Name),
             QStringLiteral("Reason: needs a password"));
    QCOMPARE(table->tableInterface()->cellAt(2, 3)->text(QAccessible::Description),
             QStringLiteral("nothing smaller was possible"));

    // The next run starts with its own rows and totals.
    r.run({{QStringLiteral("/in/z.pdf"), JobOutcome::Failed, 0, 0, QStringLiteral("is a folder")}});
    QCOMPARE(r.control<QTreeWidget>("ListView1")->topLevelItemCount(), 1);
    QCOMPARE(r.control<QLabel>("Label1")->text(), QStringLiteral("0 reduced, 0 kept, 1 failed"));
    QCOMPARE(r.form->resultCount(), 0);
}

void TestForm2::save_failedJob_isSkippedWithoutReport()
{
    Results r;
    TreeMaker out;
    // Only b.pdf has a holding copy, and it is saved without any message about a.pdf.
    r.run(
        {{QStringLiteral("/in/a.pdf"), JobOutcome::Failed, 0, 0, QStringLiteral("not a PDF file")},
         {QStringLiteral("/in/b.pdf")}});
    QCOMPARE(r.row(0), (QStringList{"/in/a.pdf", "not a PDF file", "", ""}));
    r.control<QLineEdit>("Text1")->setText(out.path());
    QVERIFY(r.save());
    QCOMPARE(r.messages(), QStringList{QStringLiteral("Done.\nSaved 1 file(s) in ") + out.path()});
    QCOMPARE(filesIn(out.path()), QStringList{QStringLiteral("b.pdf=reduced 1")});
}

void TestForm2::save_data()
{
    // Each input becomes a reduced job; several rows ask a question, and yes is the only answer
    // queued.
    QTest::addColumn<QStringList>("inputs");   // each reduced
    QTest::addColumn<bool>("folderThere");     // the output folder exists
    QTest::addColumn<QString>("there");        // a 0600 file in it before, "old"
    QTest::addColumn<bool>("yes");             // the answer to the question asked
    QTest::addColumn<QStringList>("messages"); // %1: the output folder
    QTest::addColumn<QStringList>("files");    // afterwards, "name=content"
    // arg(saved) fills %1 and the second arg turns %2 back into "%1", so done(2) reads "Saved 2
    // file(s) in %1" and the output folder is filled in later by the test.
    const auto done = [](int saved) {
        return QStringLiteral("Done.\nSaved %1 file(s) in %2").arg(saved).arg(QLatin1String("%1"));
    };
    const QString replace = QStringLiteral("1 file(s) already exist in %1. Replace them?");
    const QString create = QStringLiteral("The folder %1 does not exist. Create it?");
    // Two inputs share a name: the second gets " (2)" and the message names the folder part that
    // tells them apart; no question is asked, so the queued answer is never used.
    QTest::newRow("one name from two folders")
        << QStringList{"/in/2023/report.pdf", "/in/2024/report.pdf"} << true << "" << false
        << QStringList{done(2) + "\nreport.pdf from 2024/ saved as report (2).pdf"}
        << QStringList{"report (2).pdf=reduced 1", "report.pdf=reduced 0"};
    // Answering No to the replace question keeps the old a.pdf and saves b.pdf; the summary counts
    // the file left alone.
    QTest::newRow("a file there, not replaced")
        << QStringList{"/in/a.pdf", "/in/b.pdf"} << true << "a.pdf" << false
        << QStringList{replace, done(1) + "\n1 left as they were"}
        << QStringList{"a.pdf=old", "b.pdf=reduced 1"};
    // When the only file to save is kept back, the message says nothing was saved instead of
    // "Done."
    QTest::newRow("the only file there, not replaced: nothing was saved")
        << QStringList{"/in/a.pdf"} << true << "a.pdf" << false
        << QStringList{replace, "Nothing was saved in %1.\n1 left as they were"}
        << QStringList{"a.pdf=old"};
    QTest::newRow("a file there, replaced")
        << QStringList{"/in/a.pdf", "/in/b.pdf"} << true << "a.pdf" << true
        << QStringList{replace, done(2)} << QStringList{"a.pdf=reduced 0", "b.pdf=reduced 1"};
    // A missing folder is only made after a Yes; after a No nothing is written and the user is
    // asked for another folder.
    QTest::newRow("no folder, made")
        << QStringList{"/in/a.pdf"} << false << "" << true << QStringList{create, done(1)}
        << QStringList{"a.pdf=reduced 0"};
    QTest::newRow("no folder, not made")
        << QStringList{"/in/a.pdf"} << false << "" << false
        << QStringList{create, "Folder does not exist. Please select another folder."}
        << QStringList{};
}

void TestForm2::save()
{
    QFETCH(QStringList, inputs);
    QFETCH(bool, folderThere);
    QFETCH(QString, there);
    QFETCH(bool, yes);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, files);
    Results r;
    QList<Ended> jobs;
    for (const QString& input : inputs)
        jobs.append(Ended(input));
    r.run(jobs);
    TreeMaker parent;
    // The output lies two levels below a new temporary folder, so creating it also means creating
    // made/.
    const QString out = parent.path(QStringLiteral("made/out"));
    if (folderThere)
        QVERIFY(QDir().mkpath(out));
    if (!there.isEmpty())
        WriteFile(out + QLatin1Char('/') + there, "old",
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The trailing separator must be accepted; the messages name the folder without it.
    r.control<QLineEdit>("Text1")->setText(out + QLatin1Char('/'));
    r.platform.answers.enqueue(yes ? Platform::Answer::Yes : Platform::Answer::No);

    QVERIFY(r.save());

    QStringList expected;
    for (const QString& message : messages)
        expected << (message.contains(QLatin1String("%1")) ? message.arg(out) : message);
    QCOMPARE(r.messages(), expected);
    // More than one message means a question came first; it offers Yes and No, with No as default
    // for replacing and Ok as default for creating.
    if (messages.size() > 1) {
        QCOMPARE(r.platform.messageBoxes[0].buttons, Platform::Buttons::YesNo);
        // Enter answers what loses nothing.
        QCOMPARE(r.platform.messageBoxes[0].defaultButton,
                 messages[0].endsWith(QLatin1String("Replace them?")) ? Platform::Answer::No
                                                                      : Platform::Answer::Ok);
    }
    QCOMPARE(filesIn(out), files);
    // The folder exists afterwards only if it was there before or the user agreed to create it.
    QCOMPARE(QFileInfo::exists(out), folderThere || yes);
    if (!there.isEmpty()) {
        struct stat info;
        // stat reads the raw permission bits, which QFileInfo does not give directly; masking with
        // 07777 leaves only those bits.
        QVERIFY(::stat(QFile::encodeName(out + QLatin1Char('/') + there).constData(), &info) == 0);
        QCOMPARE(int(info.st_mode & 07777), 0600);
    }
}

void TestForm2::save_fileAppearingWhileAsked_isKeptAndReported()
{
    Results r;
    TreeMaker out;
    r.run({{QStringLiteral("/in/a.pdf")}, {QStringLiteral("/in/b.pdf")}});
    WriteFile(out.path(QStringLiteral("a.pdf")), "old");
    // The callback runs while the replace question is on screen, so b.pdf appears after the files
    // were checked but before anything is copied.
    r.platform.whileAsked = [&] { WriteFile(out.path(QStringLiteral("b.pdf")), "new meanwhile"); };
    r.platform.answers.enqueue(Platform::Answer::Yes);
    r.control<QLineEdit>("Text1")->setText(out.path());
    QVERIFY(r.save());
    // Only what the user was asked about is replaced.
    QCOMPARE(filesIn(out.path()), (QStringList{"a.pdf=reduced 0", "b.pdf=new meanwhile"}));
    QCOMPARE(r.messages().size(), 2);
    QCOMPARE(r.messages()[1], QStringLiteral("Done.\nSaved 1 file(s) in %1\n1 could not be saved:\n"
                                             "b.pdf: appeared while saving and was left as it was")
                                  .arg(out.path()));
}

// With the first naming option and the inputs' own folder as output, each result would land on its
// original, which gets a question of its own.
void TestForm2::save_overTheOriginals_asksItsOwnQuestion_data()
{
    QTest::addColumn<QList<Platform::Answer>>("answers");
    QTest::addColumn<bool>("otherFile"); // a file there that is not an input
    QTest::addColumn<QStringList>("files"); // afterwards, "name=content"
    const QString original = QStringLiteral("a.pdf=original a");
    // With no answer queued the row stands for pressing Enter, which the test expects to act as
    // the default Cancel and to replace nothing.
    QTest::newRow("Enter: nothing replaced")
        << QList<Platform::Answer>{} << false << QStringList{original, "b.pdf=original b"};
    QTest::newRow("replaced when the user says so")
        << QList<Platform::Answer>{Platform::Answer::Yes} << false
        << QStringList{"a.pdf=reduced 0", "b.pdf=reduced 1"};
    // c.pdf in the folder is not an input, since its job came from /elsewhere, so it gets the
    // ordinary replace question; no second answer is queued, and c.pdf keeps its content.
    QTest::newRow("originals replaced, another file asked about on its own")
        << QList<Platform::Answer>{Platform::Answer::Yes} << true
        << QStringList{"a.pdf=reduced 0", "b.pdf=reduced 1", "c.pdf=theirs"};
}

void TestForm2::save_overTheOriginals_asksItsOwnQuestion()
{
    QFETCH(QList<Platform::Answer>, answers);
    QFETCH(bool, otherFile);
    QFETCH(QStringList, files);
    Results r;
    TreeMaker in;
    // WriteFile returns the path it wrote, which here also becomes the job's input.
    const QString a = WriteFile(in.path(QStringLiteral("a.pdf")), "original a");
    const QString b = WriteFile(in.path(QStringLiteral("b.pdf")), "original b");
    QList<Ended> jobs{Ended(a), Ended(b)};
    if (otherFile) {
        WriteFile(in.path(QStringLiteral("c.pdf")), "theirs");
        jobs.append(Ended(QStringLiteral("/elsewhere/c.pdf")));
    }
    r.run(jobs);
    // The default naming keeps each name, into the inputs' own folder.
    QVERIFY(r.control<QRadioButton>("Option1")->isChecked());
    r.control<QLineEdit>("Text1")->setText(in.path());
    // The answers are used in the order they were queued, one per question.
    r.platform.answers.append(answers);

    QVERIFY(r.save());

    const FakePlatform::MessageBoxCall& asked = r.platform.messageBoxes.first();
    QCOMPARE(asked.text, QStringLiteral("2 of these are the original files you reduced. Replace "
                                        "the originals? This cannot be undone."));
    QCOMPARE(asked.buttons, Platform::Buttons::YesCancel);
    QCOMPARE(asked.defaultButton, Platform::Answer::Cancel);
    if (otherFile) {
        QCOMPARE(r.messages()[1],
                 QStringLiteral("1 file(s) already exist in %1. Replace them?").arg(in.path()));
        QCOMPARE(r.platform.messageBoxes[1].defaultButton, Platform::Answer::No);
    }
    if (answers.isEmpty())
        QCOMPARE(r.messages().size(), 1); // cancelled: nothing more said, nothing written
    QCOMPARE(filesIn(in.path()), files);
}

void TestForm2::save_intoAFolderThatCannotBeWritten_saysSoOnce_data()
{
    // Each error code maps to its own explanation; the full disk one gives the space needed: two
    // jobs of 60 bytes each after reduction make 120 bytes.
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("why");
    QTest::newRow("read-only") << EROFS << "it is on a disk that can only be read";
    QTest::newRow("not the user's") << EACCES << "you may not write in it";
    QTest::newRow("full") << ENOSPC << "its disk is full (120 Bytes needed)";
}

void TestForm2::save_intoAFolderThatCannotBeWritten_saysSoOnce()
{
    QFETCH(int, error);
    QFETCH(QString, why);
    Results r;
    TreeMaker out;
    WriteFile(out.path(QStringLiteral("a.pdf")), "old");
    r.run({{QStringLiteral("/in/a.pdf")}, {QStringLiteral("/in/b.pdf")}});
    r.control<QLineEdit>("Text1")->setText(out.path());
    // A folder root may always write in, as the error a user's would give.
    r.platform.folderWriteErrors.insert(out.path(), error);

    // a.pdf already exists, yet no replace question comes first: the unwritable folder is reported
    // before any other step.
    QVERIFY(r.save());

    // One plain message, no question, nothing written.
    QCOMPARE(r.messages(),
             QStringList{QStringLiteral("Nothing was saved: the folder %1 cannot be written, "
                                        "because %2. Please select another folder.")
                             .arg(out.path(), why)});
    // The message box has no icon, so it reads as a plain notice rather than an error.
    QCOMPARE(r.platform.messageBoxes[0].icon, Platform::Icon::None);
    QCOMPARE(filesIn(out.path()), QStringList{QStringLiteral("a.pdf=old")});
}

void TestForm2::save_failuresOfSingleFiles_areOneMessage()
{
    Results r;
    TreeMaker out;
    // Folders where two results would go cannot be replaced by files.
    QVERIFY(QDir().mkpath(out.path(QStringLiteral("a.pdf"))));
    QVERIFY(QDir().mkpath(out.path(QStringLiteral("b.pdf"))));
    r.run({{QStringLiteral("/in/a.pdf")}, {QStringLiteral("/in/b.pdf")}, {QStringLiteral("/in/c.pdf")}});
    r.control<QLineEdit>("Text1")->setText(out.path());
    // The Yes answers the replace question about the two existing names.
    r.platform.answers.enqueue(Platform::Answer::Yes);

    QVERIFY(r.save());

    QCOMPARE(r.messages().size(), 2);
    // Both failures go into one summary after the count of saved files, each with its own reason.
    QCOMPARE(r.messages()[1],
             QStringLiteral("Done.\nSaved 1 file(s) in %1\n2 could not be saved:\n"
                            "a.pdf: %1/a.pdf is a folder, so it was not replaced.\n"
                            "b.pdf: %1/b.pdf is a folder, so it was not replaced.")
                 .arg(out.path()));
    // None of the failures raises a separate "Application Error" box.
    for (const FakePlatform::MessageBoxCall& box : std::as_const(r.platform.messageBoxes))
        QVERIFY(box.title != QStringLiteral("Application Error"));
    QCOMPARE(filesIn(out.path()), QStringList{QStringLiteral("c.pdf=reduced 2")});
}

void TestForm2::save_whereNoFolderCanBeMade_copiesNothing_data()
{
    // %1: a folder holding the file "file.pdf".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString another = QStringLiteral(" Please select another folder.");
    // In each row %1 stands for the form's temporary folder, which holds file.pdf: no text, a file
    // instead of a folder, a folder below a file, and a relative path.
    QTest::newRow("empty") << ""
                           << "Folder does not exist." + another;
    QTest::newRow("a file") << "%1/file.pdf"
                            << "%1/file.pdf is a file, not a folder." + another;
    QTest::newRow("below a file")
        << "%1/file.pdf/out/"
        << "The folder %1/file.pdf/out cannot be made: %1/file.pdf is a file." + another;
    QTest::newRow("relative") << "relative/out/"
                              << "The folder relative/out/ cannot be used: it is not a full path "
                                 "(one that starts with / or ~)."
                                     + another;
}

void TestForm2::save_whereNoFolderCanBeMade_copiesNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    Results r;
    r.run({{QStringLiteral("/in/a.pdf")}});
    const QString file = WriteFile(r.folder.filePath(QStringLiteral("file.pdf")), "mine");
    // replace changes text itself, and the result is what goes into the field.
    r.control<QLineEdit>("Text1")->setText(text.replace(QLatin1String("%1"), r.folder.path()));
    QVERIFY(r.save());
    // Said plainly, never as an error report.
    QCOMPARE(r.messages(), QStringList{message.replace(QLatin1String("%1"), r.folder.path())});
    QCOMPARE(r.platform.messageBoxes[0].icon, Platform::Icon::None);
    // The file named as the folder is left untouched.
    QCOMPARE(ReadFile(file), QByteArray("mine"));
    // The relative path is not created under the test's working folder.
    QVERIFY(!QFileInfo::exists(QStringLiteral("relative")));
}

void TestForm2::openFolder_afterSave_opensIt()
{
    Results r;
    TreeMaker out;
    r.run({{QStringLiteral("/in/a.pdf")}});
    auto* open = r.control<QPushButton>("PushButton9");
    QVERIFY(!open->isEnabled());
    r.control<QLineEdit>("Text1")->setText(out.path() + QLatin1Char('/'));

    // The spy exists before the click so the end of the save cannot be missed.
    QSignalSpy ended(r.form.get(), &Form2::saveFinished);
    r.control<QPushButton>("PushButton6")->click();
    // While the copy is under way, nothing can take the holding copies away.
    QVERIFY(r.form->isSaving());
    QVERIFY(!r.control<QPushButton>("PushButton8")->isEnabled());
    QVERIFY(!r.control<QPushButton>("PushButton6")->isEnabled());
    QCOMPARE(r.form->mousePointer().value(), MousePointer::Busy);
    QVERIFY(ended.wait(30000));
    QCOMPARE(r.messages(), QStringList{QStringLiteral("Done.\nSaved 1 file(s) in ") + out.path()});
    QVERIFY(r.control<QPushButton>("PushButton8")->isEnabled());
    QCOMPARE(r.form->mousePointer().value(), MousePointer::Default);

    // It opens the folder saved to, even once the text names another.
    QVERIFY(open->isEnabled());
    // The folder opened is the one saved to, even though the field now names another.
    r.control<QLineEdit>("Text1")->setText(QStringLiteral("/elsewhere/"));
    open->click();
    QCOMPARE(r.platform.openedUrls, QList<QUrl>{QUrl::fromLocalFile(out.path())});

    // A new run turns Open Folder off again until its results are saved.
    r.run({{QStringLiteral("/in/b.pdf")}});
    QVERIFY(!open->isEnabled());
}

void TestForm2::save_tildeIsTheHomeFolder()
{
    QTemporaryDir home;
    const QByteArray homeBefore = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // The guard puts HOME back when the test returns, so later tests use the real home folder.
    const auto restore = qScopeGuard([&] { qputenv("HOME", homeBefore); });
    Results r;
    r.run({{QStringLiteral("/in/a.pdf")}});
    r.control<QLineEdit>("Text1")->setText(QStringLiteral("~/Reduced/"));
    r.platform.answers.enqueue(Platform::Answer::Yes);
    QVERIFY(r.save());
    const QString made = home.filePath(QStringLiteral("Reduced"));
    // "~/" is expanded to HOME in the question and in the summary, without the trailing separator.
    QCOMPARE(r.messages(),
             (QStringList{QStringLiteral("The folder %1 does not exist. Create it?").arg(made),
                          QStringLiteral("Done.\nSaved 1 file(s) in %1").arg(made)}));
    QCOMPARE(filesIn(made), QStringList{QStringLiteral("a.pdf=reduced 0")});
    // The text stays as typed.
    QCOMPARE(r.stored(QStringLiteral("Output Folder")), QStringLiteral("~/Reduced/"));
}

void TestForm2::leaving_withUnsavedResults_asksOnce_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("savedFirst");
    QTest::addColumn<bool>("yes");
    // Three ways of leaving, each tried after discarding, after keeping, and after a save; the
    // answer queued for the last case is never asked for.
    for (const char* way : {"close", "< Back", "Escape"}) {
        QTest::addRow("%s, discarded", way) << way << false << true;
        QTest::addRow("%s, kept", way) << way << false << false;
        QTest::addRow("%s after saving", way) << way << true << false;
    }
}

void TestForm2::leaving_withUnsavedResults_asksOnce()
{
    QFETCH(QString, way);
    QFETCH(bool, savedFirst);
    QFETCH(bool, yes);
    Results r;
    // Two results; the failed job has nothing to lose.
    r.run({{QStringLiteral("/in/a.pdf")},
           {QStringLiteral("/in/b.pdf"), JobOutcome::Failed, 0, 0, QStringLiteral("damaged")},
           {QStringLiteral("/in/c.pdf"), JobOutcome::Kept, 10, 10}});
    // The holding copies are indexed by job, so entries 0 and 2 are the ones that exist.
    const QStringList holding = r.form->mColFiles;
    r.form->show();
    TreeMaker out;
    if (savedFirst) {
        r.control<QLineEdit>("Text1")->setText(out.path());
        QVERIFY(r.save());
        // The save's own messages are dropped so only what leaving shows is checked.
        r.platform.messageBoxes.clear();
    }
    r.platform.answers.enqueue(yes ? Platform::Answer::Yes : Platform::Answer::No);

    if (way == QLatin1String("close"))
        r.form->close();
    else if (way == QLatin1String("< Back"))
        r.control<QPushButton>("PushButton8")->click();
    else
        QTest::keyClick(r.control<QTreeWidget>("ListView1"), Qt::Key_Escape);

    // The results stay only when there was no save and the answer was No; then the holding copies
    // remain and the form stays visible.
    const bool kept = !savedFirst && !yes;
    QCOMPARE(r.messages(),
             savedFirst ? QStringList()
                        : QStringList{QStringLiteral("2 results are not saved. Discard them?")});
    if (!savedFirst) {
        QCOMPARE(r.platform.messageBoxes[0].buttons, Platform::Buttons::YesNo);
        // Enter keeps them.
        QCOMPARE(r.platform.messageBoxes[0].defaultButton, Platform::Answer::No);
    }
    // After a save or a Yes the holding copies are deleted as the form is left.
    QCOMPARE(QFileInfo::exists(holding[0]), kept);
    QCOMPARE(QFileInfo::exists(holding[2]), kept);
    QCOMPARE(r.form->isVisible(), kept);
    const bool closing = way == QLatin1String("close");
    // Closing the window ends the program once; Back or Escape returns to the main window instead.
    QCOMPARE(r.platform.endProgramCalls, closing && !kept ? 1 : 0);
    QCOMPARE(r.mainWindow.isVisible(), !closing && !kept);
}

void TestForm2::resizing_growsTheListAndKeepsTheButtonsBelow()
{
    Results r;
    r.form->show();
    auto* list = r.control<QTreeWidget>("ListView1");
    const QRect listBefore = list->geometry();
    const int fileColumnBefore = list->columnWidth(0);
    const QRect saveBefore = r.control<QPushButton>("PushButton6")->geometry();
    const QRect browseBefore = r.control<QPushButton>("PushButton7")->geometry();
    // The window starts at its minimum size.
    const QSize smallest = r.form->size();
    QCOMPARE(r.form->minimumSize(), smallest);

    // All extra width goes to the list and its first column, and all extra height to the list; the
    // controls below it move down by 200.
    r.form->resize(smallest + QSize(300, 200));

    QCOMPARE(list->geometry(), listBefore.adjusted(0, 0, 300, 200));
    QCOMPARE(list->columnWidth(0), fileColumnBefore + 300);
    QCOMPARE(r.control<QPushButton>("PushButton6")->geometry(), saveBefore.translated(300, 200));
    QCOMPARE(r.control<QPushButton>("PushButton8")->y(), saveBefore.y() + 200);
    // The browse button moves right only, next to its text field, which grows by the 300 extra
    // pixels.
    QCOMPARE(r.control<QPushButton>("PushButton7")->geometry(), browseBefore.translated(300, 0));
    QCOMPARE(r.control<QLineEdit>("Text1")->width(), TwipsRect(0, 0, 6540, 0).width() + 300);

    // A size below the minimum is held at the minimum, and the list returns to its first geometry.
    r.form->resize(100, 100);
    QCOMPARE(r.form->size(), smallest);
    QCOMPARE(list->geometry(), listBefore);
}

void TestForm2::naming_isRemembered()
{
    Results r;
    r.control<QRadioButton>("Option2")->click();
    // The second naming option is stored as "1" and the first as "0".
    QCOMPARE(r.stored(QStringLiteral("Output Filename")), QStringLiteral("1"));
    // A new form reads the stored choice when it is built, so it opens with Option2 checked.
    Form2 again(r.platform, r.folder.path(), &r.mainWindow);
    QVERIFY(again.findChild<QRadioButton*>(QStringLiteral("Option2"))->isChecked());
    r.control<QRadioButton>("Option1")->click();
    QCOMPARE(r.stored(QStringLiteral("Output Filename")), QStringLiteral("0"));
}

// These tests show real widgets, so they need a full application rather than the windowless one
// the two other tests use.
QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
