// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppTitle.h"
#include "app/CommandLine.h"
#include "app/RandomWebVisit.h"
#include "platform/TerminationSignals.h"
#include "support/FakePlatform.h"
#include "support/TerminationSignalRows.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// The built program's path comes from a build-time macro; the display tests start this real
// executable as a child process.
const QString kProgram = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/tollhaven");

} // namespace

// Checks the title rule, the chance of a web visit, command-line parsing, how the built program
// answers without a display, and how termination signals reach the event loop.
class TestAppShell : public QObject
{
    Q_OBJECT

private slots:
    void titleRule_data();
    void titleRule();
    void setAppTitle_keepsTheOneWordProductName();
    void webVisit_opensOnlyOnSeven_data();
    void webVisit_opensOnlyOnSeven();
    void webVisit_withEmptyAddress_neverOpens();
    void commandLine_data();
    void commandLine();
    void program_answersWithoutADisplay_data();
    void program_answersWithoutADisplay();
    void terminationSignals_arriveOnTheEventLoop_data();
    void terminationSignals_arriveOnTheEventLoop();
};

void TestAppShell::titleRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    // The rule drops the last word once whenever there is a space, then keeps dropping words while
    // the name is over 40 characters; for the long row, 56 characters become 45, then 36.
    QTest::newRow("one word has no cut point") << "Tollhaven"
                                               << "Tollhaven";
    QTest::newRow("short name still loses its last word") << "Tollhaven PDF Reducer"
                                                          << "Tollhaven PDF";
    QTest::newRow("cut until 40 or shorter")
        << "Tollhaven Batch PDF Size Reducer For Everyone Everywhere"
        << "Tollhaven Batch PDF Size Reducer For";
    // Cutting " Extra" leaves exactly 40 characters, which is short enough, so cutting stops
    // there.
    QTest::newRow("exactly 40 after one cut") << "Tollhaven Batch PDF Size Reducer Program Extra"
                                              << "Tollhaven Batch PDF Size Reducer Program";
    // After one cut no space is left, so the 49-character name stays although it is over 40.
    QTest::newRow("runs out of spaces") << "Tollhavenbatchpdfsizereducerforeveryoneeverywhere x"
                                        << "Tollhavenbatchpdfsizereducerforeveryoneeverywhere";
}

void TestAppShell::titleRule()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(TitleFromProductName(name), title);
}

void TestAppShell::setAppTitle_keepsTheOneWordProductName()
{
    // The program's product name is a single word, so there is no space to cut at and the title is
    // the whole name.
    SetAppTitle();
    QCOMPARE(AppTitle(), QStringLiteral("Tollhaven"));
}

void TestAppShell::webVisit_opensOnlyOnSeven_data()
{
    // The row names give each draw as n: 0.0599 gives n = 6 and 0.061 gives n = 7, so n goes up by
    // one for each hundredth of the draw, and only n = 7 opens the address.
    QTest::addColumn<double>("draw");
    QTest::addColumn<bool>("opens");
    QTest::newRow("n = 1") << 0.0 << false;
    QTest::newRow("n = 6") << 0.0599 << false;
    QTest::newRow("n = 7, low") << 0.061 << true;
    QTest::newRow("n = 7, high") << 0.0699 << true;
    QTest::newRow("n = 8") << 0.071 << false;
    QTest::newRow("n = 100") << 0.9999 << false;
}

void TestAppShell::webVisit_opensOnlyOnSeven()
{
    QFETCH(double, draw);
    QFETCH(bool, opens);
    FakePlatform platform;
    // The fake platform hands out queued values as its random draws, so this row's draw is the one
    // RandomWebVisit sees.
    platform.randomValues.enqueue(draw);
    QCOMPARE(RandomWebVisit(platform, QStringLiteral("https://maker.example/")), opens);
    // Only an opening visit records a URL, and then exactly one.
    QCOMPARE(platform.openedUrls.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(platform.openedUrls.first(), QUrl(QStringLiteral("https://maker.example/")));
}

void TestAppShell::webVisit_withEmptyAddress_neverOpens()
{
    FakePlatform platform;
    // 0.065 is inside the n = 7 band, so only the empty address keeps the visit from opening.
    platform.randomValues.enqueue(0.065);
    QVERIFY(!RandomWebVisit(platform, QString()));
    QVERIFY(platform.openedUrls.isEmpty());
}

void TestAppShell::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("text");
    using Action = CommandLine::Action;
    QTest::newRow("nothing") << QStringList{"tollhaven"} << int(Action::Start) << QStringList{}
                             << "";
    QTest::newRow("files and folders")
        << QStringList{"tollhaven", "a.pdf", "/docs", "b c.pdf"} << int(Action::Start)
        << QStringList{"a.pdf", "/docs", "b c.pdf"} << "";
    // "--" ends option parsing, so "-x.pdf" after it is taken as a path and not as the unknown
    // option x.
    QTest::newRow("a file named like an option, after --")
        << QStringList{"tollhaven", "--", "-x.pdf"} << int(Action::Start) << QStringList{"-x.pdf"}
        << "";
    QTest::newRow("--help") << QStringList{"tollhaven", "--help"} << int(Action::Help)
                            << QStringList{} << "Usage: tollhaven";
    // Help wins even with a path after it, and the path is not kept.
    QTest::newRow("-h") << QStringList{"tollhaven", "-h", "a.pdf"} << int(Action::Help)
                        << QStringList{} << "Usage: tollhaven";
    QTest::newRow("--version") << QStringList{"tollhaven", "--version"} << int(Action::Version)
                               << QStringList{} << "tollhaven 0.1.0\n";
    // The option is named without its dashes, and paths after an unknown option are dropped.
    QTest::newRow("unknown long option")
        << QStringList{"tollhaven", "--shrink", "a.pdf"} << int(Action::Error) << QStringList{}
        << "tollhaven: Unknown option 'shrink'. Try 'tollhaven --help'.\n";
    QTest::newRow("unknown short option")
        << QStringList{"tollhaven", "-q"} << int(Action::Error) << QStringList{}
        << "tollhaven: Unknown option 'q'. Try 'tollhaven --help'.\n";
}

void TestAppShell::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, paths);
    QFETCH(QString, text);
    const CommandLine command = ParseCommandLine(arguments);
    QCOMPARE(int(command.action), action);
    QCOMPARE(command.paths, paths);
    // Only the beginning of the text is compared, so the help rows match on the usage line's start
    // and the rest may change.
    QCOMPARE(command.text.left(text.size()), text);
    // An error is exactly one line ending in a newline.
    if (command.action == CommandLine::Action::Error)
        QCOMPARE(command.text.count(QLatin1Char('\n')), 1);
}

void TestAppShell::program_answersWithoutADisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // The display column is empty where no DISPLAY is set; exit code 0 is for help and version, 2
    // for a bad option, 1 when the window cannot open.
    QTest::newRow("--help") << ""
                            << "--help" << 0 << "Usage: tollhaven [OPTION]... [FILE|FOLDER]...\n"
                            << "";
    QTest::newRow("--version") << ""
                               << "--version" << 0 << "tollhaven 0.1.0\n"
                               << "";
    QTest::newRow("unknown option")
        << ""
        << "--bogus" << 2 << ""
        << "tollhaven: Unknown option 'bogus'. Try 'tollhaven --help'.\n";
    QTest::newRow("no display")
        << ""
        << "a.pdf" << 1 << ""
        << "tollhaven: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY "
           "is set); tollhaven-cli works without one\n";
    // ":97" is given as DISPLAY but the row expects the display not to open, and only the
    // message's start up to the colon is fixed.
    QTest::newRow("a display nobody serves") << ":97"
                                             << "a.pdf" << 1 << ""
                                             << "tollhaven: cannot open the display: ";
}

void TestAppShell::program_answersWithoutADisplay()
{
    QFETCH(QString, display);
    QFETCH(QString, argument);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // No display and no platform to stand in for one: the window could not open.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QTemporaryDir temp;
    // TEMP points at a fresh folder that QTemporaryDir removes when the test ends.
    environment.insert(QStringLiteral("TEMP"), temp.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(kProgram, {argument});
    // Up to 60 seconds; a false return means the child never ended or never started.
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString printed = QString::fromLocal8Bit(program.readAllStandardOutput());
    QCOMPARE(printed.left(out.size()), out);
    // left(0) of any output is empty, so this line is what makes the rows with no expected output
    // fail if anything was printed.
    QCOMPARE(printed.isEmpty(), out.isEmpty());
    // Whatever went wrong is said in one line.
    const QString complained = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(complained.left(err.size()), err);
    // One newline when a complaint is expected, none otherwise.
    QCOMPARE(complained.count(QLatin1Char('\n')), err.isEmpty() ? 0 : 1);
}

void TestAppShell::terminationSignals_arriveOnTheEventLoop_data()
{
    // The rows come from a shared helper and carry a signalNumber column.
    AddTerminationSignalRows();
}

void TestAppShell::terminationSignals_arriveOnTheEventLoop()
{
    QFETCH(int, signalNumber);
    TerminationSignals termination;
    QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
    // Nothing has arrived before a signal is raised.
    QCOMPARE(termination.arrived(), 0);

    // raise() sends the signal to this process; 0 means it was sent.
    QCOMPARE(::raise(signalNumber), 0);
    // Nothing happens inside the handler: the news waits for the event loop.
    QCOMPARE(requested.count(), 0);
    // wait() runs the event loop for up to ten seconds until the signal is emitted.
    QVERIFY(requested.wait(10000));
    QCOMPARE(requested.count(), 1);
    // The emitted argument and arrived() both give the number of the signal that was raised.
    QCOMPARE(requested.first().first().toInt(), signalNumber);
    QCOMPARE(termination.arrived(), signalNumber);
}

QTEST_GUILESS_MAIN(TestAppShell)
#include "tst_appshell.moc"
