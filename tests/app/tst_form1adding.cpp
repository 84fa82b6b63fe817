// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsStore.h"
#include "joblist/JobList.h"
#include "joblist/SampleFiles.h"
#include "support/MainWindowFixture.h"
#include "support/TreeMaker.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <QtTest>

namespace {

using Window = MainWindowFixture;

// The full text the sample button's message box must show; each test compares it whole, so the
// form's wording and this copy change together.
const QString kSampleQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");

} // namespace

// Runs the main window through its fixture and a fake platform, clicking the sample button
// ("PushButton5") and reading the rows, the message boxes and the opened links it records.
class TestForm1Adding : public QObject
{
    Q_OBJECT

private slots:
    void samples_skipsDeletedAndListedFilesAndAlwaysAsks();
    void samples_yes_opensTheSampleFolder();
    void samples_emptySampleFolderAtStartUp();
    void startUp_capturesTheBuiltSamplesOnce();
};

// The stored list names a file that was never made and one that exists; only the existing one
// becomes a row, and an upper-cased copy already in the list does not stop it being added.
void TestForm1Adding::samples_skipsDeletedAndListedFilesAndAlwaysAsks()
{
    TreeMaker program;
    const QString kept = program.make({"Samples/kept.pdf"});
    const QString deleted = program.path(QStringLiteral("Samples/deleted.pdf"));
    Window w(program.path());
    // The stored list is the sample paths joined by '|' and encoded with kSampleListKey, as the
    // start-up capture stores it.
    w.settings.preset(SettingsStore::Key::Snapshot,
                      EncodeText(deleted + QLatin1Char('|') + kept, kSampleListKey));
    // A row that differs only in letter case does not count as the sample.
    w.form->jobList().AddJob(kept.toUpper());

    w.click("PushButton5");
    QCOMPARE(w.rows(), (QStringList{kept.toUpper(), kept}));
    QCOMPARE(w.platform.messageBoxes.size(), 1);
    const auto& box = w.platform.messageBoxes.first();
    QCOMPARE(box.text, kSampleQuestion);
    QCOMPARE(box.title, QStringLiteral("Tollhaven"));
    QCOMPARE(box.buttons, Platform::Buttons::YesNo);
    QCOMPARE(box.icon, Platform::Icon::None);

    // A second click adds nothing, since the sample is already a row, yet the question is still
    // asked again.
    w.click("PushButton5");
    QCOMPARE(w.rows(), (QStringList{kept.toUpper(), kept}));
    QCOMPARE(w.platform.messageBoxes.size(), 2);
    QCOMPARE(w.platform.messageBoxes[1].text, kSampleQuestion);
    // No answer was queued for the box, and nothing is opened without a Yes.
    QVERIFY(w.platform.openedUrls.isEmpty());
}

void TestForm1Adding::samples_yes_opensTheSampleFolder()
{
    TreeMaker program;
    program.make({"Samples/a.pdf"});
    Window w(program.path());
    // The fake platform answers the next message box with Yes.
    w.platform.answers.enqueue(Platform::Answer::Yes);
    w.click("PushButton5");
    QCOMPARE(w.rows(), QStringList{program.path(QStringLiteral("Samples/a.pdf"))});
    // The folder is opened as a file URL ending in a slash.
    QCOMPARE(w.platform.openedUrls,
             QList<QUrl>{QUrl::fromLocalFile(program.path(QStringLiteral("Samples/")))});
}

void TestForm1Adding::samples_emptySampleFolderAtStartUp()
{
    TreeMaker program;
    program.make({"Samples/"});
    Window w(program.path());
    // The key exists in the settings file even though its value is empty: an empty sample folder
    // still counts as a captured list.
    QVERIFY(QSettings(w.settings.filePath(), QSettings::IniFormat)
                .contains(QStringLiteral("Tollhaven/Snapshot")));
    QCOMPARE(w.stored(SettingsStore::Key::Snapshot), QString());

    // Samples that appear later are not loaded: the list is what was captured.
    program.make({"Samples/late.pdf"});
    w.click("PushButton5");
    // Nothing is added, but the question is still asked once.
    QCOMPARE(w.form->jobList().JobCount(), 0);
    QCOMPARE(w.platform.messageBoxes.size(), 1);
    QCOMPARE(w.platform.messageBoxes[0].text, kSampleQuestion);
}

void TestForm1Adding::startUp_capturesTheBuiltSamplesOnce()
{
    // The build's own program folder, holding the three built samples in this order.
    const QString samples = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/Samples/");
    const QStringList built{samples + "Annual-Report.pdf", samples + "Brochure.pdf",
                            samples + "Scanned-Letter.pdf"};
    Window first(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER));
    // Starting up captures the list without showing any message box.
    QVERIFY(first.platform.messageBoxes.isEmpty());
    const QString stored = first.stored(SettingsStore::Key::Snapshot);
    QCOMPARE(DecodeText(stored, kSampleListKey), built.join(QLatin1Char('|')));
    first.click("PushButton5");
    QCOMPARE(first.rows(), built);
    // Each built sample is over 100 KiB, so a placeholder file would fail here.
    for (const QString& path : built)
        QVERIFY2(QFileInfo(path).size() > 100 * 1024, qPrintable(path));

    // A list once captured is kept at the next start.
    first.settings.preset(SettingsStore::Key::Snapshot, EncodeText(built[1], kSampleListKey));
    FakePlatform platform;
    Form1 second(platform, QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER));
    // The value checked is the one preset just above; had the list been captured again it would
    // name all three built samples.
    QCOMPARE(DecodeText(first.stored(SettingsStore::Key::Snapshot), kSampleListKey), built[1]);
}

// QTEST_MAIN makes the application object that the window's widgets need.
QTEST_MAIN(TestForm1Adding)
#include "tst_form1adding.moc"
