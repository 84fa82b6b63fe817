// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Form1.h"
#include "joblist/JobList.h"
#include "support/MainWindowFixture.h"
#include "platform/QtPlatform.h"
#include "support/TreeMaker.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Window = MainWindowFixture;

// Rows relative to the tree, in list order.
QStringList relativeRows(const TreeMaker& tree, const QStringList& rows)
{
    // Cuts each row by the root's length plus one separator character, so every row passed in is
    // expected to lie under the tree.
    QStringList relative;
    for (const QString& row : rows)
        relative << row.mid(tree.path().size() + 1);
    return relative;
}

} // namespace

// Tests the form's other commands: clearing, the compression method and its own-settings dialog,
// the options, the hint, how questions answer Enter, and adding a folder by extension.
class TestForm1Commands : public QObject
{
    Q_OBJECT

private slots:
    void clearList();
    void clearList_whileBusy_doesNothing();
    void compressionMethod_storedOnEverySelection();
    void compressionMethod_restoredAtNextStart();
    void ownSettings_askedWhenPicked_keptOrCancelled();
    void options_storeStatesAndDisableTheList();
    void hint();
    void questions_enterGivesTheSafeAnswer_data();
    void questions_enterGivesTheSafeAnswer();
    void addFolder_asksAndRemembers();
    void addFolder_addsMatchingFilesLevelByLevel();
    void addFolder_extensions_data();
    void addFolder_extensions();
    void addFolder_skipsLockFilesAndOrdinaryHiddenFiles();
    void addFolder_cancelledQuestion_changesNothing();
    void addFolder_cancelledDialog_keepsTheExtension();
};

void TestForm1Commands::clearList()
{
    Window w;
    w.form->jobList().AddJobs({"/a.pdf", "/b.pdf"});
    // Clearing empties the list without asking any question.
    w.click("PushButton3");
    QCOMPARE(w.form->jobList().JobCount(), 0);
    QVERIFY(w.platform.messageBoxes.isEmpty());
}

void TestForm1Commands::clearList_whileBusy_doesNothing()
{
    Window w;
    w.form->jobList().AddJobs({"/a.pdf", "/b.pdf"});
    // While the pointer shows Busy, the clear button does nothing and both rows stay.
    w.form->mousePointer().set(MousePointer::Busy);
    w.click("PushButton3");
    QCOMPARE(w.form->jobList().JobCount(), 2);
}

void TestForm1Commands::compressionMethod_storedOnEverySelection()
{
    Window w;
    // The selection start-up makes is stored too.
    QCOMPARE(w.stored(QStringLiteral("Combo1")), QStringLiteral("0"));
    auto* combo = w.control<QComboBox>("Combo1");
    // Changing the index from code stores it too. The value is the index as text, not the method's
    // name.
    combo->setCurrentIndex(2);
    QCOMPARE(w.stored(QStringLiteral("Combo1")), QStringLiteral("2"));
    combo->setCurrentIndex(4);
    QCOMPARE(w.stored(QStringLiteral("Combo1")), QStringLiteral("4"));
}

void TestForm1Commands::compressionMethod_restoredAtNextStart()
{
    TestSettings settings;
    QTemporaryDir folder;
    FakePlatform platform;
    {
        Session firstSession(folder.path());
        Form1 first(platform, firstSession);
        first.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(4);
    }
    Session secondSession(folder.path());
    Form1 second(platform, secondSession);
    QCOMPARE(second.findChild<QComboBox*>(QStringLiteral("Combo1"))->currentText(),
             QStringLiteral("Prepress"));
    QVERIFY(platform.messageBoxes.isEmpty());
}

void TestForm1Commands::ownSettings_askedWhenPicked_keptOrCancelled()
{
    Window w;
    auto* combo = w.control<QComboBox>("Combo1");
    // setCurrentIndex does not emit activated, which Qt sends only for user picks, so the lambda
    // emits it by hand to make the form react as it does to a user choice.
    const auto pick = [combo](int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    };
    pick(2);
    // Picking index 2 opens no own-settings dialog.
    QVERIFY(w.platform.ownSettingsShown.isEmpty());
    OwnSettings chosen;
    chosen.preset = QStringLiteral("screen");
    chosen.images = {150, 150, 0, 70, true};
    // Queued as the dialog's answer for the next time index 5 is picked.
    w.platform.ownSettingsAnswers.enqueue(chosen);

    pick(5);

    QCOMPARE(w.platform.ownSettingsShown.size(), 1);
    // The first opening shows the "default" preset with no image values, since nothing was chosen
    // before.
    QCOMPARE(w.platform.ownSettingsShown[0].preset, QStringLiteral("default"));
    QVERIFY(w.platform.ownSettingsShown[0].images.isEmpty());
    QCOMPARE(w.stored(QStringLiteral("Combo1")), QStringLiteral("5"));
    QCOMPARE(w.stored(QStringLiteral("OwnPreset")), QStringLiteral("screen"));
    QCOMPARE(w.stored(QStringLiteral("OwnImages")),
             QStringLiteral("colour=150;grey=150;jpeg=70;grey-only"));

    // Picked again, it opens with what was chosen; cancelled, the list goes
    // back to the last preset and what was chosen stays.
    pick(1);
    // No answer is queued for this second opening, so the dialog is cancelled.
    pick(5);
    QCOMPARE(w.platform.ownSettingsShown.size(), 2);
    QCOMPARE(w.platform.ownSettingsShown[1].preset, QStringLiteral("screen"));
    QVERIFY(w.platform.ownSettingsShown[1].images == chosen.images);
    // The list falls back to index 1, the preset picked just before, and that index is stored.
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(w.stored(QStringLiteral("Combo1")), QStringLiteral("1"));
    QCOMPARE(w.stored(QStringLiteral("OwnImages")),
             QStringLiteral("colour=150;grey=150;jpeg=70;grey-only"));
}

void TestForm1Commands::options_storeStatesAndDisableTheList()
{
    Window w;
    auto* combo = w.control<QComboBox>("Combo1");
    combo->setCurrentIndex(1);
    // Never read back, so nothing is stored for them at start-up.
    QVERIFY(w.stored(QStringLiteral("Option1")).isEmpty());

    // Choosing Option1 disables the method list but leaves "Screen" shown. Each click stores both
    // options as the strings "True" and "False".
    w.control<QRadioButton>("Option1")->click();
    QVERIFY(!combo->isEnabled());
    QCOMPARE(combo->currentText(), QStringLiteral("Screen"));
    QCOMPARE(w.stored(QStringLiteral("Option1")), QStringLiteral("True"));
    QCOMPARE(w.stored(QStringLiteral("Option2")), QStringLiteral("False"));

    w.control<QRadioButton>("Option2")->click();
    QVERIFY(combo->isEnabled());
    QCOMPARE(w.stored(QStringLiteral("Option1")), QStringLiteral("False"));
    QCOMPARE(w.stored(QStringLiteral("Option2")), QStringLiteral("True"));
}

void TestForm1Commands::hint()
{
    Window w;
    // The hint is one OK box with no icon, describing the five methods in list order.
    w.click("PushButton6");
    QCOMPARE(w.platform.messageBoxes.size(), 1);
    const auto& box = w.platform.messageBoxes.first();
    // Each method, and what it does to the images, as its tool tip says.
    QCOMPARE(box.text,
             QStringLiteral("What each compression method does to the images:\n\n"
                            "Default: Keeps most images as they are: the document looks the same "
                            "and often shrinks least.\n"
                            "Screen: Brings images down to 72 dpi: the smallest files, for reading "
                            "on screen and sending by e-mail.\n"
                            "eBook: Brings images down to 150 dpi: small files that read well on "
                            "screen and print acceptably.\n"
                            "Printer: Brings images down to 300 dpi: for printing on an office "
                            "printer.\n"
                            "Prepress: Brings images down to 300 dpi and keeps their colour as it "
                            "is: for professional print; the largest files."));
    QCOMPARE(box.title, QStringLiteral("Tollhaven"));
    QCOMPARE(box.buttons, Platform::Buttons::Ok);
    QCOMPARE(box.icon, Platform::Icon::None);
}

void TestForm1Commands::questions_enterGivesTheSafeAnswer_data()
{
    QTest::addColumn<bool>("question");
    // "Stop the run?", "Throw the results away?": Enter keeps what there is
    // where No is the default asked for.
    QTest::newRow("yes or no") << true;
    QTest::newRow("a message") << false;
}

// Uses the real QtPlatform and a real QMessageBox. A 10 ms timer presses Return on whatever modal
// box is active; it keeps firing inside the box's own event loop. The result must equal the
// default answer passed last: No for a Yes/No question, Ok for a message.
void TestForm1Commands::questions_enterGivesTheSafeAnswer()
{
    QFETCH(bool, question);
    const Platform::Buttons buttons = question ? Platform::Buttons::YesNo : Platform::Buttons::Ok;
    const Platform::Answer answer = question ? Platform::Answer::No : Platform::Answer::Ok;
    // The box the program shows, answered by Enter as soon as it is up.
    QtPlatform platform;
    QWidget owner;
    // The owner is shown so the box has a visible parent to open over.
    owner.show();
    QTimer enter;
    enter.setInterval(10);
    connect(&enter, &QTimer::timeout, &owner, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            QTest::keyClick(box, Qt::Key_Return);
    });
    enter.start();

    QCOMPARE(platform.messageBox(&owner, QStringLiteral("Throw them away?"),
                                 QStringLiteral("Tollhaven"), buttons, Platform::Icon::None,
                                 QString(), answer),
             answer);
}

void TestForm1Commands::addFolder_asksAndRemembers()
{
    TreeMaker tree;
    Window w;
    // The folder dialog must start at the preset LastFolder.
    w.settings.preset(QStringLiteral("LastFolder"), QStringLiteral("/somewhere/earlier"));
    w.platform.inputAnswers.enqueue(QStringLiteral("txt"));
    // A trailing '/' is added to check that it is stripped before the folder is stored.
    w.platform.chosenFolders.enqueue(tree.path() + QLatin1Char('/'));
    w.click("PushButton4");
    QVERIFY(w.waitForAdding());

    QCOMPARE(w.platform.inputBoxes.size(), 1);
    QCOMPARE(w.platform.inputBoxes[0].prompt,
             QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                            "files, doc for all doc files, etc.)"));
    QCOMPARE(w.platform.inputBoxes[0].title, QStringLiteral("Tollhaven"));
    // With no extension stored yet, the question offers "pdf".
    QCOMPARE(w.platform.inputBoxes[0].preset, QStringLiteral("pdf"));
    QCOMPARE(w.platform.folderDialogs.size(), 1);
    QCOMPARE(w.platform.folderDialogs[0].title, QStringLiteral("Please select folder:"));
    QCOMPARE(w.platform.folderDialogs[0].startFolder, QStringLiteral("/somewhere/earlier"));

    QCOMPARE(w.stored(QStringLiteral("Extension")), QStringLiteral("txt"));
    // Kept without the trailing separator the dialog gave.
    QCOMPARE(w.stored(QStringLiteral("LastFolder")), tree.path());
    QCOMPARE(w.form->mousePointer().value(), MousePointer::Default);

    // The next question offers the last answer.
    w.click("PushButton4");
    QVERIFY(w.waitForAdding());
    QCOMPARE(w.platform.inputBoxes[1].preset, QStringLiteral("txt"));
}

void TestForm1Commands::addFolder_addsMatchingFilesLevelByLevel()
{
    TreeMaker tree;
    tree.make(
        {"top.pdf", "notes.txt", "a/a.pdf", "a/deeper/deep.pdf", "b/b.pdf", "b/b.doc", "empty/"});
    Window w;
    // The existing row stays first, and found files are appended after it.
    w.form->jobList().AddJob(QStringLiteral("/already/there.pdf"));
    w.platform.inputAnswers.enqueue(QStringLiteral("pdf"));
    w.platform.chosenFolders.enqueue(tree.path());
    w.click("PushButton4");
    QVERIFY(w.waitForAdding());

    const QStringList rows = w.rows();
    QCOMPARE(rows.first(), QStringLiteral("/already/there.pdf"));
    // Files are taken level by level: top.pdf, then a/a.pdf and b/b.pdf one level down, then
    // a/deeper/deep.pdf. notes.txt and b.doc do not match, and the empty folder adds nothing.
    QCOMPARE(relativeRows(tree, rows.mid(1)),
             (QStringList{"top.pdf", "a/a.pdf", "b/b.pdf", "a/deeper/deep.pdf"}));
    QVERIFY(w.platform.messageBoxes.isEmpty());
}

void TestForm1Commands::addFolder_extensions_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("added");
    // x..pdf matches "pdf" despite its double dot, while noext matches only the all-files answers.
    const QStringList pdfs{"a.pdf", "b.PDF", "x..pdf"};
    const QStringList all{"a.pdf", "b.PDF", "c.txt", "noext", "x..pdf"};
    // The stored extension drops a leading "." or "*." and keeps the case typed, while matching
    // ignores case. "*.*" is stored as "*".
    QTest::newRow("pdf") << "pdf"
                         << "pdf" << pdfs;
    QTest::newRow("letter case ignored") << "PDF"
                                         << "PDF" << pdfs;
    QTest::newRow("leading dot") << ".pdf"
                                 << "pdf" << pdfs;
    QTest::newRow("as a pattern") << "*.pdf"
                                  << "pdf" << pdfs;
    QTest::newRow("all files") << "*"
                               << "*" << all;
    QTest::newRow("all files as a pattern") << "*.*"
                                            << "*" << all;
    QTest::newRow("nothing matches") << "doc"
                                     << "doc" << QStringList{};
}

void TestForm1Commands::addFolder_extensions()
{
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(QStringList, added);
    TreeMaker tree;
    tree.make({"a.pdf", "b.PDF", "c.txt", "noext", "x..pdf"});
    Window w;
    w.platform.inputAnswers.enqueue(answer);
    w.platform.chosenFolders.enqueue(tree.path());
    w.click("PushButton4");
    QVERIFY(w.waitForAdding());

    QStringList rows = relativeRows(tree, w.rows());
    // Sorted because this test checks which files are added, not their order.
    rows.sort();
    QCOMPARE(rows, added);
    QCOMPARE(w.stored(QStringLiteral("Extension")), stored);
}

void TestForm1Commands::addFolder_skipsLockFilesAndOrdinaryHiddenFiles()
{
    TreeMaker tree;
    tree.make({"~lock.pdf", "sub/~$draft.pdf", "keep~me.pdf", ".hidden.pdf", ".readonly.pdf",
               ".dotfolder/inside.pdf"});
    // Makes .readonly.pdf read-only for its owner. The expected rows keep it while leaving out
    // .hidden.pdf, and also keep files inside a dot folder. Names starting with "~" or "~$" are
    // left out, but a "~" inside a name is kept.
    QVERIFY(
        QFile::setPermissions(tree.path(QStringLiteral(".readonly.pdf")), QFileDevice::ReadOwner));
    Window w;
    w.platform.inputAnswers.enqueue(QStringLiteral("pdf"));
    w.platform.chosenFolders.enqueue(tree.path());
    w.click("PushButton4");
    QVERIFY(w.waitForAdding());

    QStringList rows = relativeRows(tree, w.rows());
    rows.sort();
    QCOMPARE(rows, (QStringList{".dotfolder/inside.pdf", ".readonly.pdf", "keep~me.pdf"}));
}

void TestForm1Commands::addFolder_cancelledQuestion_changesNothing()
{
    Window w;
    w.settings.preset(QStringLiteral("Extension"), QStringLiteral("doc"));
    // With no answer queued, the extension question is cancelled. No folder dialog follows, and
    // the stored "doc" stays.
    w.click("PushButton4");
    QCOMPARE(w.platform.inputBoxes.size(), 1);
    QVERIFY(w.platform.folderDialogs.isEmpty());
    QCOMPARE(w.stored(QStringLiteral("Extension")), QStringLiteral("doc"));
    QCOMPARE(w.form->jobList().JobCount(), 0);
}

void TestForm1Commands::addFolder_cancelledDialog_keepsTheExtension()
{
    Window w;
    w.settings.preset(QStringLiteral("LastFolder"), QStringLiteral("/before"));
    w.platform.inputAnswers.enqueue(QStringLiteral("txt"));
    // The extension is stored as soon as it is answered, even though the folder dialog is then
    // cancelled. LastFolder keeps "/before", and the pointer returns to Default.
    w.click("PushButton4");
    QCOMPARE(w.platform.folderDialogs.size(), 1);
    QCOMPARE(w.stored(QStringLiteral("Extension")), QStringLiteral("txt"));
    QCOMPARE(w.stored(QStringLiteral("LastFolder")), QStringLiteral("/before"));
    QCOMPARE(w.form->jobList().JobCount(), 0);
    QCOMPARE(w.form->mousePointer().value(), MousePointer::Default);
}

QTEST_MAIN(TestForm1Commands)
#include "tst_form1commands.moc"
