// SPDX-License-Identifier: GPL-3.0-or-later
// Installs the build into a temporary DESTDIR, checks what the desktop reads
// with its own validators, and starts the installed program.
#include "joblist/SampleFiles.h"
#include "support/CorePdf.h"
#include "support/RunTool.h"
#include "support/TerminationSignalRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Base name of the installed launcher, file manager entry and metainfo files; the tests add
// ".desktop", ".Reduce.desktop" or ".metainfo.xml" to it.
const QString kAppId = QStringLiteral("example.brackwater.Tollhaven");

// The keys of one group of a desktop entry, the main one unless named.
QHash<QString, QString> desktopEntry(const QString& path,
                                     const QString& group = QStringLiteral("Desktop Entry"))
{
    QFile file(path);
    QHash<QString, QString> keys;
    // An unreadable file gives an empty hash, so every value() taken from it is an empty string
    // and the callers' comparisons fail instead of stopping the run.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    // Lines are used as they are, with no trimming, so a space around '=' becomes part of the key
    // or the value and the comparisons would no longer match.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) {
            // Every group header resets the state, so keys of later groups never reach the group
            // asked for. Asking for "Desktop Action screen" turns inGroup on at that header and
            // off again at the next '['.
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        // A line with no '=' gives -1 and one that starts with '=' gives 0; both fail the test
        // below, as do comment lines. A repeated key keeps its last value, because insert replaces
        // the earlier one.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

// Their order matters: the Actions key must list exactly these words in this order.
const QStringList kPresetWords{QStringLiteral("default"), QStringLiteral("screen"),
                               QStringLiteral("ebook"), QStringLiteral("printer"),
                               QStringLiteral("prepress")};
// The command shared by the reduce entry's own Exec and by every preset action; the callers add
// the preset option and " -- %F" after it.
const QString kBesideEachFile = QStringLiteral("tollhaven-cli --beside --notify");

// One action a preset, each running the command line on the chosen files
// with that preset.
void checkPresetActions(const QString& path)
{
    // With these five words the expected value is "default;screen;ebook;printer;prepress;". join
    // leaves off the last ';', so it is added here as the list form of desktop entries needs.
    QCOMPARE(desktopEntry(path).value(QStringLiteral("Actions")),
             kPresetWords.join(QLatin1Char(';')) + ';');
    // Each action lives in a group named "Desktop Action <word>", and its Exec must be, for
    // example, "tollhaven-cli --beside --notify --preset=ebook -- %F". The "--" comes before the
    // files, so a file name that starts with '-' is not read as an option.
    for (const QString& word : kPresetWords)
        QCOMPARE(desktopEntry(path, QStringLiteral("Desktop Action ") + word)
                     .value(QStringLiteral("Exec")),
                 kBesideEachFile + QStringLiteral(" --preset=%1 -- %F").arg(word));
}

} // namespace

// All tests read one installation, made once by initTestCase in m_destDir. QtTest calls each _data
// slot before the slot of the same name and runs that slot once per row.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layout_data();
    void layout();
    void desktopEntry_isValidAndOpensPdfFiles();
    void reduceEntry_isValidAndOffersEachPreset();
    void dolphinMenu_offersEachPreset();
    void nautilusScript_reducesBesideAndNotifies();
    void metainfo_isValid();
    void icons_areTheScalableOneAndItsPictures_data();
    void icons_areTheScalableOneAndItsPictures();
    void manPage_readsWithoutWarnings_data();
    void manPage_readsWithoutWarnings();
    void installedCommandLine_speaksGerman();
    void installedProgram_startsAndEndsOnASignal_data();
    void installedProgram_startsAndEndsOnASignal();

private:
    // Maps a path under the /usr prefix to where it lies in the staged copy, e.g. "bin/tollhaven"
    // to "<temporary folder>/usr/bin/tollhaven".
    QString installed(const QString& relative) const
    {
        return m_prefix + QLatin1Char('/') + relative;
    }

    // Removed together with the test object, so the installation lasts through every test
    // function.
    QTemporaryDir m_destDir;
    QString m_prefix;
};

void TestInstall::initTestCase()
{
    // If initTestCase fails, QtTest runs no later test function, so nothing is checked without an
    // installation.
    QVERIFY(m_destDir.isValid());
    // cmake gets /usr as its prefix and DESTDIR moves the files under the temporary folder. Paths
    // written into the installed files therefore still say /usr, while the files themselves land
    // in <temporary folder>/usr.
    m_prefix = m_destDir.path() + QStringLiteral("/usr");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), m_destDir.path());
    const ToolRun install
        = RunTool(QStringLiteral(TOLLHAVEN_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER),
                   QStringLiteral("--prefix"), QStringLiteral("/usr")},
                  environment);
    // The tool's output becomes the failure message, so a broken install shows why it broke.
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

void TestInstall::layout_data()
{
    QTest::addColumn<QString>("path");
    // True only for the two programs and the Nautilus script. layout() compares for equality, so a
    // data file that carries an execute bit fails too.
    QTest::addColumn<bool>("executable");
    QTest::newRow("program") << "bin/tollhaven" << true;
    QTest::newRow("squeeze helper") << "lib/tollhaven/tollhaven-squeeze" << true;
    QTest::newRow("style sheet") << "lib/tollhaven/x/o.cjs" << false;
    QTest::newRow("hand pointer") << "lib/tollhaven/HAND-M.CUR" << false;
    QTest::newRow("drag pointer") << "lib/tollhaven/drag.ico" << false;
    QTest::newRow("German translation") << "lib/tollhaven/translations/tollhaven_de.qm" << false;
    // Each sample row is named after its file.
    for (const char* sample : {"Annual-Report.pdf", "Brochure.pdf", "Scanned-Letter.pdf"})
        QTest::newRow(sample) << QStringLiteral("lib/tollhaven/Samples/") + QLatin1String(sample)
                              << false;
    QTest::newRow("launcher entry") << "share/applications/" + kAppId + ".desktop" << false;
    QTest::newRow("metainfo") << "share/metainfo/" + kAppId + ".metainfo.xml" << false;
    QTest::newRow("man page") << "share/man/man1/tollhaven.1" << false;
    QTest::newRow("file manager's entry")
        << "share/applications/" + kAppId + ".Reduce.desktop" << false;
    QTest::newRow("Dolphin's menu") << "share/kio/servicemenus/tollhaven-reduce.desktop" << false;
    QTest::newRow("Nautilus script")
        << "share/tollhaven/nautilus-scripts/Reduce with Tollhaven/eBook" << true;
    QTest::newRow("command line's man page") << "share/man/man1/tollhaven-cli.1" << false;
}

void TestInstall::layout()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    // The path must name a regular file with content; a folder or an empty file fails.
    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    QVERIFY(file.size() > 0);
    QCOMPARE(file.isExecutable(), executable);
    // The installed program uses the system's Ghostscript.
    QVERIFY(!QFileInfo::exists(installed(QStringLiteral("lib/tollhaven/ps"))));
}

void TestInstall::desktopEntry_isValidAndOpensPdfFiles()
{
    const QString path = installed("share/applications/" + kAppId + ".desktop");
    const ToolRun check = RunTool(QStringLiteral("desktop-file-validate"), {path});
    // A zero exit status alone is not enough: any output that contains "error" fails as well,
    // while other messages are let through. The reduce entry below is held to a stricter rule.
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    QVERIFY2(!check.output.contains(QStringLiteral("error")), qPrintable(check.output));

    const QHash<QString, QString> keys = desktopEntry(path);
    QCOMPARE(keys.value(QStringLiteral("Name")), QStringLiteral("Tollhaven"));
    QCOMPARE(keys.value(QStringLiteral("GenericName")), QStringLiteral("PDF Reducer"));
    QVERIFY(!keys.value(QStringLiteral("Comment")).isEmpty());
    // %F lets the launcher pass several chosen files to one program start.
    QCOMPARE(keys.value(QStringLiteral("Exec")), QStringLiteral("tollhaven %F"));
    QCOMPARE(keys.value(QStringLiteral("Icon")), QStringLiteral("tollhaven"));
    // One main category, or menus list it twice.
    QCOMPARE(keys.value(QStringLiteral("Categories")), QStringLiteral("Office;"));
    // Docks match the window to its launcher by the window's class, which
    // is the program's name.
    QCOMPARE(keys.value(QStringLiteral("StartupWMClass")), QStringLiteral("tollhaven"));
    // Lists in desktop entries end with ';', so the value must match "application/pdf;" exactly.
    QCOMPARE(keys.value(QStringLiteral("MimeType")), QStringLiteral("application/pdf;"));
}

void TestInstall::reduceEntry_isValidAndOffersEachPreset()
{
    const QString path = installed("share/applications/" + kAppId + ".Reduce.desktop");
    const ToolRun check = RunTool(QStringLiteral("desktop-file-validate"), {path});
    // Stricter than the main launcher: any message at all, even a warning, fails.
    QVERIFY2(check.exitCode == 0 && check.output.isEmpty(), qPrintable(check.output));

    const QHash<QString, QString> keys = desktopEntry(path);
    QCOMPARE(keys.value(QStringLiteral("Name")), QStringLiteral("Reduce with Tollhaven"));
    QCOMPARE(keys.value(QStringLiteral("MimeType")), QStringLiteral("application/pdf;"));
    // Offered for PDF files, never as a program of its own in the menus.
    QCOMPARE(keys.value(QStringLiteral("NoDisplay")), QStringLiteral("true"));
    // Without a preset option, the entry's own command runs with no --preset at all.
    QCOMPARE(keys.value(QStringLiteral("Exec")), kBesideEachFile + QStringLiteral(" -- %F"));
    checkPresetActions(path);
}

void TestInstall::dolphinMenu_offersEachPreset()
{
    const QString path = installed(QStringLiteral("share/kio/servicemenus/tollhaven-reduce.desktop"));
    const QHash<QString, QString> keys = desktopEntry(path);
    // desktop-file-validate is not run on this file; only its keys are compared. Type=Service and
    // X-KDE-Submenu put the preset actions in a submenu of that name.
    QCOMPARE(keys.value(QStringLiteral("Type")), QStringLiteral("Service"));
    QCOMPARE(keys.value(QStringLiteral("MimeType")), QStringLiteral("application/pdf;"));
    QCOMPARE(keys.value(QStringLiteral("X-KDE-Submenu")), QStringLiteral("Reduce with Tollhaven"));
    checkPresetActions(path);
}

// What the file manager does: runs the installed script on the chosen files.
void TestInstall::nautilusScript_reducesBesideAndNotifies()
{
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("Chosen files"));
    QVERIFY(QDir().mkpath(folder));
    // A name a shell or an option reader could take for something else.
    const QString input = folder + QStringLiteral("/-n $(x) report.pdf");
    MakePlainPdf(input, 2);
    // The desktop's notifier, faked: it writes down what it is asked to say.
    const QString fakes = scratch.filePath(QStringLiteral("fakes"));
    QVERIFY(QDir().mkpath(fakes));
    const QString said = scratch.filePath(QStringLiteral("said"));
    // The fake prints each of its arguments on its own line into the file named by $SAID, so the
    // test can compare the arguments one by one. '>' overwrites the file, so only the last call is
    // kept.
    QFile notifier(fakes + QStringLiteral("/notify-send"));
    QVERIFY(notifier.open(QIODevice::WriteOnly));
    notifier.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$SAID\"\n");
    notifier.close();
    // Without the owner's execute bit, the fake could not be started as a command.
    QVERIFY(notifier.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The installed programs come first and the fakes second, so a bare command name resolves to
    // them before any system copy; the rest is a minimal system path.
    environment.insert(QStringLiteral("PATH"), installed(QStringLiteral("bin")) + ':' + fakes
                                                   + QStringLiteral(":/usr/bin:/bin"));
    environment.insert(QStringLiteral("SAID"), said);
    // TEMP points into the scratch folder, which is removed when the test ends.
    environment.insert(QStringLiteral("TEMP"), scratch.path());

    // The chosen file is the single argument, as a file manager passes it.
    const ToolRun run = RunTool(
        installed(QStringLiteral("share/tollhaven/nautilus-scripts/Reduce with Tollhaven/Screen")),
        {input}, environment);

    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    // The output sits beside the input and keeps the input's name whole; that shows the "$(x)" was
    // not expanded and the "-n" was not taken as an option.
    QVERIFY2(QFileInfo(folder + QStringLiteral("/-n $(x) report-reduced.pdf")).isFile(),
             qPrintable(run.output));
    QFile notice(said);
    QVERIFY(notice.open(QIODevice::ReadOnly));
    // Every argument ends in a newline, so the split leaves an empty last element. At least five
    // elements means lines.at(4) can be read.
    const QStringList lines = QString::fromUtf8(notice.readAll()).split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 5, qPrintable(lines.join('|')));
    // Two options, then "--" so that the summary can never be read as an option, then the title.
    QCOMPARE(lines.mid(0, 4), (QStringList{QStringLiteral("--app-name=Tollhaven"),
                                           QStringLiteral("--icon=tollhaven"), QStringLiteral("--"),
                                           QStringLiteral("Tollhaven")}));
    // The time after "in " varies from run to run, so only the counts before it are compared.
    QVERIFY2(lines.at(4).startsWith(QStringLiteral("Reduced 1, kept 0 as they were, failed 0, "
                                                   "skipped 0 of 1 files in ")),
             qPrintable(lines.join('|')));
}

void TestInstall::metainfo_isValid()
{
    const QString path = installed("share/metainfo/" + kAppId + ".metainfo.xml");
    // --no-net keeps the validator to checks it can make without the network.
    const ToolRun check = RunTool(QStringLiteral("appstreamcli"),
                                  {QStringLiteral("validate"), QStringLiteral("--no-net"), path});
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    // Plain text searches: the attributes must appear with exactly this spelling, order and
    // quoting.
    QVERIFY(xml.contains("<description>"));
    QVERIFY(xml.contains("<screenshot type=\"default\">"));
    QVERIFY(xml.contains("<launchable type=\"desktop-id\">" + kAppId.toUtf8() + ".desktop<"));
    // TOLLHAVEN_VERSION is a string literal joined to this one when the code is compiled, so the
    // metainfo must name the release of this very build.
    QVERIFY(xml.contains("<release version=\"" TOLLHAVEN_VERSION "\""));
}

void TestInstall::icons_areTheScalableOneAndItsPictures_data()
{
    QTest::addColumn<int>("size");
    // One row for each fixed-size picture installed beside the scalable icon.
    for (int size : {16, 32, 48, 64, 128, 256})
        QTest::addRow("%d px", size) << size;
}

void TestInstall::icons_areTheScalableOneAndItsPictures()
{
    QFETCH(int, size);
    QFile svg(installed(QStringLiteral("share/icons/hicolor/scalable/apps/tollhaven.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    // The scalable icon is checked again in every row; only the PNG depends on the row's size.
    QVERIFY(svg.readAll().contains("<svg"));
    const QImage png(
        installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/tollhaven.png").arg(size)));
    // A missing or unreadable PNG gives a null image, whose size does not match, so the test fails
    // here before any pixel is read.
    QCOMPARE(png.size(), QSize(size, size));
    // Drawn: see-through at the corner, the page's colour inside.
    QCOMPARE(qAlpha(png.pixel(0, 0)), 0);
    // The probe point scales by integer division: (80, 200) at 256 px, (5, 12) at 16 px. A QColor
    // made from a QRgb drops the alpha, so only red, green and blue must match exactly.
    QCOMPARE(QColor(png.pixel(size * 80 / 256, size * 200 / 256)), QColor(0xfa, 0xfa, 0xf7));
}

void TestInstall::manPage_readsWithoutWarnings_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("window") << "tollhaven.1";
    QTest::newRow("command line") << "tollhaven-cli.1";
}

void TestInstall::manPage_readsWithoutWarnings()
{
    QFETCH(QString, page);
    // -man reads the page with the man macros, -ww turns on every warning, and -z throws away the
    // formatted text, so the expected output is empty.
    const ToolRun check
        = RunTool(QStringLiteral("groff"),
                  {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"),
                   installed(QStringLiteral("share/man/man1/") + page)});
    QCOMPARE(check.exitCode, 0);
    QCOMPARE(check.output, QString());
}

void TestInstall::installedCommandLine_speaksGerman()
{
    // The installed program finds its translation in the installed layout.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing these leaves LANGUAGE as the only language the environment names, whatever locale
    // the machine running the test uses.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
    const ToolRun help
        = RunTool(installed(QStringLiteral("bin/tollhaven-cli")), {QStringLiteral("--help")},
                  environment);
    QCOMPARE(help.exitCode, 0);
    // The help must start with the German translation of its usage line.
    QVERIFY2(help.output.startsWith(QLatin1String("Aufruf: tollhaven-cli")),
             qPrintable(help.output));
}

void TestInstall::installedProgram_startsAndEndsOnASignal_data()
{
    // Supplies the rows and the signalNumber column fetched below.
    AddTerminationSignalRows();
}

void TestInstall::installedProgram_startsAndEndsOnASignal()
{
    QFETCH(int, signalNumber);
    // The settings, temporary files and session of this run all go into one folder, which is
    // removed at the end of the test.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the window program start without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program's settings go into home/config, and the test reads them back below.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("TEMP"), home.path());
    // A session of its own: another copy of the program running for another
    // test would otherwise be this one's first instance.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    // The program's output goes straight to the test's own output, so no pipe is left to fill up
    // while the test waits.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(installed(QStringLiteral("bin/tollhaven")), {});
    QVERIFY(program.waitForStarted());

    // The main window's start-up stores the compression method last; by then
    // the program answers signals.
    const QString settingsFile = home.filePath(QStringLiteral("config/Brackwater/Tollhaven.ini"));
    // A new QSettings for each read opens the file again, so it sees what the other process has
    // written since the last look.
    const auto stored = [&settingsFile](const char* key) {
        return QSettings(settingsFile, QSettings::IniFormat)
            .value(QStringLiteral("Tollhaven/") + QLatin1String(key))
            .toString();
    };
    // Polls for up to 60 seconds. An early exit of the program also ends the wait, and the next
    // line then fails on the state instead of on a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(program.state() != QProcess::Running || !stored("Combo1").isEmpty(),
                             60000);
    QCOMPARE(program.state(), QProcess::Running);
    // The samples were found through the installed layout.
    QCOMPARE(DecodeText(stored("Snapshot"), kSampleListKey).split(QLatin1Char('|')).first(),
             installed(QStringLiteral("lib/tollhaven/Samples/Annual-Report.pdf")));

    // kill returns 0 once the signal has been delivered to the process.
    QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
    QVERIFY(program.waitForFinished(30000));
    // A process ended by a signal it does not handle counts as CrashExit, so a normal exit with
    // code 0 shows that the program caught the signal and shut down by itself.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// The test needs no GUI; the window program runs in a process of its own.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
