// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/JobList.h"
#include "joblist/SampleFiles.h"
#include "platform/ShownName.h"
#include "settings/SettingsStore.h"
#include "support/MainWindowFixture.h"
#include "support/TreeMaker.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Window = MainWindowFixture;

// The exact text of the question asked after every sample load. Tests compare the whole string, so
// any change to its wording must be made here as well.
const QString kSampleQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");

// Gives the status line's text only while the label would be visible inside the form. A hidden
// label that still holds old text therefore reads as empty, and the tests take an empty result to
// mean no line is shown.
QString lineShown(const Window& w)
{
    auto* line = w.control<QLabel>("Label1");
    return line->isVisibleTo(w.form.get()) ? line->text() : QString();
}

// Copies the build's sample files into a program folder of its own.
void copyBuiltSamples(const TreeMaker& program)
{
    // The Samples folder has to exist before QFile::copy can write into it. QFile::copy also fails
    // when the target already exists, so every TreeMaker passed in must be a fresh folder.
    QVERIFY(QDir().mkpath(program.path(QStringLiteral("Samples"))));
    // The source folder is fixed at build time through TOLLHAVEN_BUILD_PROGRAM_FOLDER. Only
    // regular files are copied (QDir::Files), not subfolders.
    const QDir built(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/Samples"));
    for (const QString& name : built.entryList(QDir::Files))
        QVERIFY(QFile::copy(built.filePath(name), program.path(QStringLiteral("Samples/") + name)));
}

// Builds drag data that carries one local file URL per path. The caller owns the returned object,
// which the tests keep in a std::unique_ptr.
QMimeData* filesData(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

} // namespace

// Tests how files reach the job list: the file dialog, drops, start paths, searches that overlap,
// and the sample button. They also check the status line and message boxes each way leaves behind.
class TestForm1Adding : public QObject
{
    Q_OBJECT

private slots:
    void addFiles_data();
    void addFiles();
    void addFiles_tooMany();
    void addFiles_cancelled_addsAndShowsNothing();
    void addFiles_dialogOpensWhereFilesWereLastPicked();
    void drop_file_addsItAsItIs();
    void drop_twoFolders_addsEachTreeOnce();
    void drop_nonFileData_isRefused();
    void addingAgain_addsNothingNew_data();
    void addingAgain_addsNothingNew();
    void drop_tellsWhatItLeftOutInOneLine();
    void startPaths_fillTheList();
    void pathsHandedOverWhileSearching_areAddedAfter();
    void samples_skipsDeletedAndListedFilesAndAlwaysAsks();
    void samples_yes_opensTheSampleFolder();
    void samples_emptySampleFolderAtStartUp();
    void startUp_capturesTheBuiltSamplesOnce();
    void samples_foundAfterTheProgramFolderIsCopied();
    void samples_withoutSampleFolder_saySo();
};

// Each row gives what the file dialog returns and the list expected afterwards. Picked paths
// follow the row already present, in the order picked and unsorted, and "/docs//one.pdf" is kept
// with its double slash.
void TestForm1Adding::addFiles_data()
{
    QTest::addColumn<QStringList>("picked");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("one file") << QStringList{"/docs//one.pdf"}
                              << QStringList{"/existing.pdf", "/docs//one.pdf"};
    QTest::newRow("three files") << QStringList{"/docs/c.pdf", "/docs/a.pdf", "/docs/b.pdf"}
                                 << QStringList{"/existing.pdf", "/docs/c.pdf", "/docs/a.pdf",
                                                "/docs/b.pdf"};
    QTest::newRow("root folder") << QStringList{"/a.pdf", "/b.pdf"}
                                 << QStringList{"/existing.pdf", "/a.pdf", "/b.pdf"};
}

void TestForm1Adding::addFiles()
{
    QFETCH(QStringList, picked);
    QFETCH(QStringList, rows);
    Window w;
    // A row listed beforehand shows that picked files are appended after existing rows rather than
    // replacing them.
    w.form->jobList().AddJob(QStringLiteral("/existing.pdf"));
    // The fake platform hands this list to the next file dialog, which clicking PushButton1 opens.
    w.platform.pickedFiles.enqueue(picked);
    w.click("PushButton1");

    QCOMPARE(w.platform.fileDialogs.size(), 1);
    QCOMPARE(w.platform.fileDialogs[0].title,
             QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    QCOMPARE(w.platform.fileDialogs[0].filter, QStringLiteral("PDF Files (*.pdf)"));
    QCOMPARE(w.rows(), rows);
    // When every picked file is new, no message box appears and no status line is shown.
    QVERIFY(w.platform.messageBoxes.isEmpty());

    QCOMPARE(lineShown(w), QString());
}

void TestForm1Adding::addFiles_tooMany()
{
    // Folder "/docs" and 300 names of 99 characters, each after a NUL: 30,005.
    QStringList picked;
    for (int i = 0; i < 300; ++i)
        picked << QStringLiteral("/docs/%1.pdf").arg(i, 95, 10, QLatin1Char('0'));
    Window w;
    w.platform.pickedFiles.enqueue(picked);
    w.click("PushButton1");
    // When the pick is too long, nothing at all is added, not even the files that would have fit.
    QCOMPARE(w.form->jobList().JobCount(), 0);
    QCOMPARE(w.platform.messageBoxes.size(), 1);
    const auto& box = w.platform.messageBoxes.first();
    QCOMPARE(box.text, QStringLiteral("You've selected too many files to add.\r\rPlease try adding "
                                      "via the \"Add All\" button."));
    QCOMPARE(box.title, QStringLiteral("Tollhaven"));
    QCOMPARE(box.buttons, Platform::Buttons::Ok);
    QCOMPARE(box.icon, Platform::Icon::None);

    // One file fewer fits (29,905 characters).
    picked.removeLast();
    w.platform.pickedFiles.enqueue(picked);
    w.click("PushButton1");
    QCOMPARE(w.form->jobList().JobCount(), 299);
    // The same window is reused, and the box count stays at 1, so the shorter pick adds its 299
    // files without a new message.
    QCOMPARE(w.platform.messageBoxes.size(), 1);
}

void TestForm1Adding::addFiles_cancelled_addsAndShowsNothing()
{
    Window w;
    // No pick is queued, so the dialog opens and comes back empty. The list, the messages and the
    // stored LastFileFolder must all stay untouched.
    w.click("PushButton1");
    QCOMPARE(w.platform.fileDialogs.size(), 1);
    QCOMPARE(w.form->jobList().JobCount(), 0);
    QVERIFY(w.platform.messageBoxes.isEmpty());
    QCOMPARE(w.stored(QStringLiteral("LastFileFolder")), QString());
}

// Only the first click has a pick queued. The second dialog starts in the folder of that pick,
// /docs/2024 (a.pdf's path without its name), and the same folder is stored as LastFileFolder. The
// first dialog starts with no folder because nothing was stored yet.
void TestForm1Adding::addFiles_dialogOpensWhereFilesWereLastPicked()
{
    Window w;
    w.platform.pickedFiles.enqueue({QStringLiteral("/docs/2024/a.pdf")});
    w.click("PushButton1");
    w.click("PushButton1");
    QCOMPARE(w.platform.fileDialogs.size(), 2);
    QCOMPARE(w.platform.fileDialogs[0].startFolder, QString());
    QCOMPARE(w.platform.fileDialogs[1].startFolder, QStringLiteral("/docs/2024"));
    QCOMPARE(w.stored(QStringLiteral("LastFileFolder")), QStringLiteral("/docs/2024"));
}

void TestForm1Adding::drop_file_addsItAsItIs()
{
    TreeMaker tree;
    const QString text = tree.make({"notes.txt"});
    Window w;
    // The list takes drops, but never lets its own rows be dragged out.
    auto* list = w.control<QTreeWidget>("ListView1");
    QVERIFY(list->viewport()->acceptDrops());
    QVERIFY(!list->dragEnabled());
    // Neither the extension nor the file's existence is looked at.
    const QString gone = tree.path(QStringLiteral("gone.pdf"));
    const std::unique_ptr<QMimeData> data(filesData({text, gone}));
    // dropOnList reports whether the list accepted the drop, and both paths come back as rows in
    // the order dropped.
    QVERIFY(w.dropOnList(*data));
    QCOMPARE(w.rows(), (QStringList{text, gone}));
    // The pointer must be back to Default once the drop has been handled.
    QCOMPARE(w.form->mousePointer().value(), MousePointer::Default);
    QVERIFY(w.platform.messageBoxes.isEmpty());
}

void TestForm1Adding::drop_twoFolders_addsEachTreeOnce()
{
    TreeMaker tree;
    // Mixes lock-style names ("~lock.pdf", "~$d.doc") with other files at several depths. The
    // result shows those two left out, every other file kept whatever its extension, and one.pdf
    // placed between the two folders' files, as it was dropped.
    tree.make({"one/a.pdf", "one/~lock.pdf", "one/sub/b.txt", "two/c.doc", "two/~$d.doc",
               "two/deep/er/e", "one.pdf"});
    Window w;
    const std::unique_ptr<QMimeData> data(
        filesData({tree.path("one"), tree.path("one.pdf"), tree.path("two")}));
    QVERIFY(w.dropOnList(*data));
    QStringList relative;
    // Cuts the tree's root and the separator after it, so rows compare as relative paths.
    for (const QString& row : w.rows())
        relative << row.mid(tree.path().size() + 1);
    QCOMPARE(relative,
             (QStringList{"one/a.pdf", "one/sub/b.txt", "one.pdf", "two/c.doc", "two/deep/er/e"}));
    QVERIFY(w.platform.messageBoxes.isEmpty());
}

// Plain text that holds a path and a web URL are both refused. Only local file URLs are taken.
void TestForm1Adding::drop_nonFileData_isRefused()
{
    Window w;
    QMimeData text;
    text.setText(QStringLiteral("/some/file.pdf"));
    QVERIFY(!w.dropOnList(text));
    QMimeData link;
    link.setUrls({QUrl(QStringLiteral("https://example.org/file.pdf"))});
    QVERIFY(!w.dropOnList(link));
    QCOMPARE(w.form->jobList().JobCount(), 0);
}

// Each way of adding runs twice over the same three files. The second run must add nothing and
// report all three in the status line, except the sample load, which shows no line.
void TestForm1Adding::addingAgain_addsNothingNew_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("line");
    const QString twice = QStringLiteral("Added 0 files; 3 skipped: already in the list.");
    QTest::newRow("file dialog") << "dialog" << twice;
    QTest::newRow("dropped files") << "drop files" << twice;
    QTest::newRow("dropped folder") << "drop folder" << twice;
    QTest::newRow("Add All with *.pdf") << "add all" << twice;
    QTest::newRow("start paths") << "start" << twice;
    // Samples already listed are passed over without a word, as ever.
    QTest::newRow("samples") << "samples"
                             << "";
}

void TestForm1Adding::addingAgain_addsNothingNew()
{
    QFETCH(QString, way);
    QFETCH(QString, line);
    TreeMaker tree;
    tree.make({"Samples/a.pdf", "Samples/b.pdf", "Samples/c.pdf"});
    const QString folder = tree.path(QStringLiteral("Samples"));
    const QStringList files{folder + "/a.pdf", folder + "/b.pdf", folder + "/c.pdf"};
    // The tree serves as the program folder, so its Samples folder is what PushButton5 loads and
    // what the other ways add directly.
    Window w(tree.path());
    // "drop folder" drops the Samples folder itself. "add all" answers *.pdf and picks that
    // folder. "start" hands it to openPaths as a start path. Any other way clicks the sample
    // button.
    const auto add = [&] {
        if (way == QLatin1String("dialog")) {
            w.platform.pickedFiles.enqueue(files);
            w.click("PushButton1");
        } else if (way.startsWith(QLatin1String("drop"))) {
            const std::unique_ptr<QMimeData> data(
                filesData(way == QLatin1String("drop files") ? files : QStringList{folder}));
            QVERIFY(w.dropOnList(*data));
        } else if (way == QLatin1String("add all")) {
            w.platform.inputAnswers.enqueue(QStringLiteral("*.pdf"));
            w.platform.chosenFolders.enqueue(folder);
            w.click("PushButton4");
            // Folder searches finish later than the click, so rows are checked only after
            // waitForAdding succeeds.
            QVERIFY(w.waitForAdding());
        } else if (way == QLatin1String("start")) {
            w.form->openPaths({folder});
            QVERIFY(w.waitForAdding());
        } else {
            w.click("PushButton5");
        }
    };
    add();
    QCOMPARE(w.rows(), files);
    QCOMPARE(lineShown(w), QString());
    add();
    QCOMPARE(w.rows(), files);
    QCOMPARE(lineShown(w), line);
    // The line goes when the list next loses rows.
    w.click("PushButton3");
    QCOMPARE(lineShown(w), QString());
    // The sample way counts two boxes because each sample load asks the folder question. The other
    // ways show no box.
    QCOMPARE(w.platform.messageBoxes.size(), way == QLatin1String("samples") ? 2 : 0);
}

void TestForm1Adding::drop_tellsWhatItLeftOutInOneLine()
{
    TreeMaker tree;
    tree.make({"docs/a.pdf", "docs/sub/b.pdf"});
    // A name whose bytes are not UTF-8 could not be opened again as text.
    const QByteArray odd = QFile::encodeName(tree.path("docs/sub")) + "/r\xe9sum\xe9.pdf";
    // The file is created through POSIX open on the raw bytes, since a QString path could not
    // carry them. If open fails, close(-1) returns -1 and the check fails.
    QVERIFY(::close(::open(odd.constData(), O_CREAT | O_WRONLY, 0600)) == 0);
    // The temporary folder's own clean-up cannot name it.
    const auto removeOdd = qScopeGuard([&odd] { ::unlink(odd.constData()); });
    Window w;
    // docs/a.pdf is listed beforehand so that the folder drop counts it as already in the list.
    w.form->jobList().AddJob(tree.path("docs/a.pdf"));
    const std::unique_ptr<QMimeData> data(filesData({tree.path("docs")}));
    QVERIFY(w.dropOnList(*data));

    // Only sub/b.pdf is new. a.pdf keeps its place and the odd name is not added.
    QCOMPARE(w.rows(), (QStringList{tree.path("docs/a.pdf"), tree.path("docs/sub/b.pdf")}));
    // The name the walk found is shown by its bytes, so that the user can find
    // the file, as the command line shows it.
    QCOMPARE(lineShown(w), QStringLiteral("Added 1 file; 1 skipped: already in the list; 1 "
                                          "skipped: name is not valid text. Left out: ")
                               + ShownName(odd));
    // A name dropped on its own comes as the text of its address.
    const QString shown = QFile::decodeName(odd);
    // The same name dropped on its own, as a file manager sends its bytes.
    QMimeData oddData;
    // The URL is built from the percent-encoded bytes with '/' left as is, so the raw bytes reach
    // the drop handler unchanged.
    oddData.setUrls({QUrl::fromEncoded("file://" + odd.toPercentEncoding("/"))});
    QVERIFY(w.dropOnList(oddData));
    // Nothing is added by this drop; the list still holds its two rows.
    QCOMPARE(w.rows().size(), 2);
    QCOMPARE(lineShown(w),
             QStringLiteral("Added 0 files; 1 skipped: name is not valid text. Left out: ")
                 + shown);
    QVERIFY(w.platform.messageBoxes.isEmpty());
    // Removing a row takes the line away.
    w.control<QTreeWidget>("ListView1")->topLevelItem(0)->setSelected(true);
    // Removing through the job list itself, not only the clear button, takes the line away.
    w.form->jobList().RemoveSelectedJob();
    QCOMPARE(lineShown(w), QString());
}

void TestForm1Adding::startPaths_fillTheList()
{
    TreeMaker tree;
    tree.make({"one.pdf", "two.txt", "folder/b.pdf", "folder/~lock.pdf", "folder/notes.txt",
               "folder/deeper/c.PDF"});
    // The current folder is switched to the tree so that the relative "one.pdf" resolves inside
    // it. The scope guard restores it even when a failing check returns early.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tree.path()));
    const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
    Window w;
    // A file given by a relative path counts from the current folder; any
    // file is taken as it is, a folder is searched for PDF files.
    w.form->openPaths({QStringLiteral("one.pdf"), tree.path("two.txt"), tree.path("folder"),
                       tree.path("missing.pdf")});
    QVERIFY(w.waitForAdding());

    // two.txt is added although it is not a PDF, because it was given as a file. In the folder,
    // c.PDF is found regardless of letter case, while notes.txt and ~lock.pdf are left out.
    // missing.pdf is the one counted as not found, which gives 4 added.
    QCOMPARE(w.rows(), (QStringList{tree.path("one.pdf"), tree.path("two.txt"),
                                    tree.path("folder/b.pdf"), tree.path("folder/deeper/c.PDF")}));
    QCOMPARE(lineShown(w), QStringLiteral("Added 4 files; 1 skipped: not found."));
    QVERIFY(w.platform.messageBoxes.isEmpty());
    QCOMPARE(w.form->mousePointer().value(), MousePointer::Default);
}

void TestForm1Adding::pathsHandedOverWhileSearching_areAddedAfter()
{
    TreeMaker tree;
    tree.make({"first/a.pdf", "second/b.pdf"});
    Window w;
    w.form->openPaths({tree.path("first")});
    // A second start hands its files over while the first search runs.
    w.form->openPaths({tree.path("second")});

    // Polls for up to 60,000 ms while events are processed, because the second folder's rows
    // arrive only after the first search. The order checks that they are appended after it.
    QTRY_COMPARE_WITH_TIMEOUT(
        w.rows(), (QStringList{tree.path("first/a.pdf"), tree.path("second/b.pdf")}), 60000);
    QVERIFY(w.waitForAdding());
    QVERIFY(w.platform.messageBoxes.isEmpty());
}

void TestForm1Adding::samples_skipsDeletedAndListedFilesAndAlwaysAsks()
{
    TreeMaker program;
    const QString kept = program.make({"Samples/kept.pdf"});
    const QString deleted = program.path(QStringLiteral("Samples/deleted.pdf"));
    Window w(program.path());
    // The stored sample list is the two paths joined by '|' and encoded with kSampleListKey.
    // deleted.pdf was never created, so loading passes over it.
    w.settings.preset(SettingsStore::Key::Snapshot,
                      EncodeText(deleted + QLatin1Char('|') + kept, kSampleListKey));
    // A row that differs only in letter case does not count as the sample.
    w.form->jobList().AddJob(kept.toUpper());

    w.click("PushButton5");
    // The upper-case row stays, and kept is appended after it because the comparison is
    // case-sensitive.
    QCOMPARE(w.rows(), (QStringList{kept.toUpper(), kept}));
    QCOMPARE(w.platform.messageBoxes.size(), 1);
    const auto& box = w.platform.messageBoxes.first();
    QCOMPARE(box.text, kSampleQuestion);
    QCOMPARE(box.title, QStringLiteral("Tollhaven"));
    QCOMPARE(box.buttons, Platform::Buttons::YesNo);
    QCOMPARE(box.icon, Platform::Icon::None);

    // The second click adds nothing, since kept is already listed, yet it still asks the question.
    w.click("PushButton5");
    QCOMPARE(w.rows(), (QStringList{kept.toUpper(), kept}));
    QCOMPARE(w.platform.messageBoxes.size(), 2);
    QCOMPARE(w.platform.messageBoxes[1].text, kSampleQuestion);
    // With no Yes answer queued, no folder is opened.
    QVERIFY(w.platform.openedUrls.isEmpty());
}

void TestForm1Adding::samples_yes_opensTheSampleFolder()
{
    TreeMaker program;
    program.make({"Samples/a.pdf"});
    Window w(program.path());
    w.platform.answers.enqueue(Platform::Answer::Yes);
    w.click("PushButton5");
    QCOMPARE(w.rows(), QStringList{program.path(QStringLiteral("Samples/a.pdf"))});
    // Answering Yes opens the Samples folder as a file URL, with its trailing slash.
    QCOMPARE(w.platform.openedUrls,
             QList<QUrl>{QUrl::fromLocalFile(program.path(QStringLiteral("Samples/")))});
}

void TestForm1Adding::samples_emptySampleFolderAtStartUp()
{
    TreeMaker program;
    program.make({"Samples/"});
    Window w(program.path());
    // The key must exist after start-up even though the captured list is empty. Reading the
    // settings file directly tells an empty stored value apart from a missing key.
    QVERIFY(QSettings(w.settings.filePath(), QSettings::IniFormat)
                .contains(QStringLiteral("Tollhaven/Snapshot")));
    QCOMPARE(w.stored(SettingsStore::Key::Snapshot), QString());

    // Samples that appear later are not loaded: the list is what was captured.
    program.make({"Samples/late.pdf"});
    w.click("PushButton5");
    QCOMPARE(w.form->jobList().JobCount(), 0);
    // The question is asked even when no sample was loaded.
    QCOMPARE(w.platform.messageBoxes.size(), 1);
    QCOMPARE(w.platform.messageBoxes[0].text, kSampleQuestion);
}

void TestForm1Adding::startUp_capturesTheBuiltSamplesOnce()
{
    const QString samples = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/Samples/");
    const QStringList built{samples + "Annual-Report.pdf", samples + "Brochure.pdf",
                            samples + "Scanned-Letter.pdf"};
    Window first(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER));
    QVERIFY(first.platform.messageBoxes.isEmpty());
    const QString stored = first.stored(SettingsStore::Key::Snapshot);
    // The captured list holds the three built samples in this order, joined by '|' and encoded
    // with kSampleListKey.
    QCOMPARE(DecodeText(stored, kSampleListKey), built.join(QLatin1Char('|')));
    first.click("PushButton5");
    QCOMPARE(first.rows(), built);
    // Each built sample must be larger than 100 * 1024 = 102,400 bytes. The path is given as the
    // failure message.
    for (const QString& path : built)
        QVERIFY2(QFileInfo(path).size() > 100 * 1024, qPrintable(path));

    // A list once captured is kept at the next start.
    first.settings.preset(SettingsStore::Key::Snapshot, EncodeText(built[1], kSampleListKey));
    FakePlatform platform;
    Session secondSession(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER));
    Form1 second(platform, secondSession);
    // Starting a second form over the same program folder leaves the preset single-entry list in
    // place, so start-up does not capture again once a list is stored.
    QCOMPARE(DecodeText(first.stored(SettingsStore::Key::Snapshot), kSampleListKey), built[1]);
}

void TestForm1Adding::samples_foundAfterTheProgramFolderIsCopied()
{
    TestSettings settings;
    FakePlatform platform;
    // Starts the program from the folder; `stored`, when given, is the sample
    // list stored once the window is up.
    const auto samplesLoaded = [&](const QString& programFolder, const QString& stored) {
        Session formSession(programFolder);
        Form1 form(platform, formSession);
        // The preset comes after the form is built, so it replaces whatever start-up captured
        // before the click reads it.
        if (!stored.isEmpty())
            settings.preset(SettingsStore::Key::Snapshot, EncodeText(stored, kSampleListKey));
        form.findChild<QPushButton*>(QStringLiteral("PushButton5"))->click();
        QStringList rows;
        // JobText is indexed from 1 up to and including JobCount.
        for (int i = 1; i <= form.jobList().JobCount(); ++i)
            rows << form.jobList().JobText(i);
        return rows;
    };
    // Lists the three built sample names under a given program folder, in the order loading is
    // expected to give them.
    const auto own = [](const TreeMaker& program) {
        QStringList paths;
        for (const char* name : {"Annual-Report.pdf", "Brochure.pdf", "Scanned-Letter.pdf"})
            paths << program.path(QStringLiteral("Samples/") + QLatin1String(name));
        return paths;
    };
    TreeMaker first;
    copyBuiltSamples(first);
    QCOMPARE(samplesLoaded(first.path(), QString()), own(first));

    // A copy in another folder loads its own samples, though the first
    // copy's are still there.
    TreeMaker copy;
    copyBuiltSamples(copy);
    QCOMPARE(samplesLoaded(copy.path(), QString()), own(copy));

    // The folder moved while the program ran: the list is captured again at
    // the click.
    TreeMaker moved;
    copyBuiltSamples(moved);
    // The stored list names a file under the other copy's Samples folder, yet the rows expected
    // are this moved folder's own three.
    QCOMPARE(samplesLoaded(moved.path(), copy.path(QStringLiteral("Samples/Brochure.pdf"))),
             own(moved));
}

void TestForm1Adding::samples_withoutSampleFolder_saySo()
{
    TreeMaker program;
    Window w(program.path());
    // With no Samples folder, one message names the missing folder's full path, nothing is added
    // and nothing is opened.
    w.click("PushButton5");
    QCOMPARE(w.form->jobList().JobCount(), 0);
    QCOMPARE(w.platform.messageBoxes.size(), 1);
    QCOMPARE(w.platform.messageBoxes[0].text,
             QStringLiteral("No sample files were found: the folder %1 is missing.")
                 .arg(program.path(QStringLiteral("Samples"))));
    QVERIFY(w.platform.openedUrls.isEmpty());
}

QTEST_MAIN(TestForm1Adding)
#include "tst_form1adding.moc"
