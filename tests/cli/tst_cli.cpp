// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalText.h"
#include "reduce/ProgramFiles.h"
#include "reduce/TargetSearch.h"
#include "support/CorePdf.h"
#include "support/FakeProgramFolder.h"
#include "support/FeaturePdf.h"
#include "support/RunTool.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// How long a run or a wait may take, three minutes; a run that takes longer comes back as a
// Finished with exit code -1 and nothing read.
constexpr int kRunLimitMs = 180000;
// The tollhaven-cli of the build, run with the real Ghostscript wherever a test gives no program
// of its own.
const QString kBuiltCli = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/tollhaven-cli");
// Ghostscript's stand-in where only how results are saved matters: qpdf
// packing the document's objects into streams gives the same document, a
// little smaller, in a moment.
const QByteArray kQuickGhostscript = "exec qpdf --object-streams=generate \"$input\" \"$output\"";

// Every file below the folder, relative to it, sorted.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // Hidden files are listed too, so a stray dot file left behind also breaks the comparisons.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size() + 1);
    files.sort();
    return files;
}

// exitCode stays -1 when the run timed out or ended by a signal; out and err are empty on a
// timeout.
struct Finished
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Inputs and outputs in one temporary folder, the program's own temporary
// folder (TEMP) in another.
struct CliFixture
{
    // TEMP points to a folder of the fixture's own, so leftInTemp can see what the program left
    // behind.
    CliFixture() { env.insert(QStringLiteral("TEMP"), temp.path()); }

    void start(QProcess& process, const QStringList& arguments,
               const QString& program = kBuiltCli) const
    {
        process.setProcessEnvironment(env);
        // Relative paths in the arguments are taken from the folder of inputs and outputs.
        process.setWorkingDirectory(files.path());
        process.start(program, arguments);
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    }

    Finished run(const QStringList& arguments, const QString& program = kBuiltCli,
                 const QByteArray& input = QByteArray()) const
    {
        QProcess process;
        start(process, arguments, program);
        // Standard input is closed after the input is written, so a program reading a list from it
        // sees the end of the list.
        process.write(input);
        process.closeWriteChannel();
        Finished finished;
        if (!process.waitForFinished(kRunLimitMs))
            return finished;
        // A crash counts as -1 like a timeout, so a test expecting exit code 0 or 1 fails either
        // way.
        finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        finished.out = process.readAllStandardOutput();
        finished.err = process.readAllStandardError();
        return finished;
    }

    QString path(const QString& relative) const { return files.path(relative); }
    // Makes the parent folders first; the default page is A4 in points.
    void pdf(const QString& relative, int pages, double width = 595, double height = 842) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        MakePlainPdf(path(relative), pages, width, height);
    }
    // A program folder of the test's own, with a copy of tollhaven-cli beside
    // a Ghostscript that runs the shell lines first (in the slot folder, on
    // $input) and then the real one. "@FILES@" in them names the folder of
    // inputs and outputs, "@LOGS@" one they can leave notes in: the run is
    // unconfined for them. Returns the copy.
    QString fakeProgram(const QByteArray& lines)
    {
        // Set in the fixture's environment, so it holds for every later run of this fixture.
        env.insert(QLatin1String(Unconfined::kVariable), QStringLiteral("1"));
        // Copied first, since replace changes the array it is called on.
        program.setGsLines(QByteArray(lines)
                               .replace("@FILES@", QFile::encodeName(files.path()))
                               .replace("@LOGS@", QFile::encodeName(logs.path())));
        return program.copyCli();
    }
    // A program folder whose Ghostscript is the quick stand-in, confined as
    // the real one is. Returns the copy of tollhaven-cli.
    QString quickProgram() const
    {
        program.setGsLines(kQuickGhostscript);
        return program.copyCli();
    }

    // What the program leaves in its private temporary folder: nothing once
    // it ends.
    QStringList leftInTemp() const
    {
        // The program's private folder is named after the effective user id; when it is missing,
        // the list holds one entry, so the comparison with an empty list still fails.
        const QString folder = temp.path(QStringLiteral("tollhaven-%1").arg(::geteuid()));
        if (!QFileInfo(folder).isDir())
            return {QStringLiteral("no private folder")};
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    TreeMaker temp;
    TreeMaker files;
    FakeProgramFolder program;
    TreeMaker logs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};

QList<QJsonObject> jsonLines(const QByteArray& out)
{
    // Blank lines are skipped; a line that is not an object is warned about yet still appended as
    // an empty object, so line counts still see it.
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            qWarning("not a JSON object: %s", line.constData());
        objects.append(document.object());
    }
    return objects;
}

} // namespace

// Runs tollhaven-cli as a separate process against files made in a temporary folder, checking its
// exit code, its standard output and error, and the files it leaves.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void folderWithSubfolders_intoOutputFolder_data();
    void folderWithSubfolders_intoOutputFolder();
    void inPlace_keepsTheModeOfA0640File();
    void newOutput_ofA0600Input_isPrivateToo();
    void anotherUsersLink_inASharedFolder_isLeftAlone();
    void anotherUsersLink_belowTheOutputFolder_isNotFollowed();
    void inPlace_anotherUsersFile_isLeftAloneWithAReason();
    void walkLeavingFilesOut_namesThem_andExitsWithOne();
    void ghostscriptOutputLarger_theInputComesBack();
    void existingOutput_isReplacedOnlyWithOverwrite();
    void damagedAndLockedFiles_fail_whileTheRestAreReduced();
    void json_matchesTheFilesWritten();
    void json_namesTheRecipe_andWhatWasGivenBack_data();
    void json_namesTheRecipe_andWhatWasGivenBack();
    void changeDuringTheRun_isNeverLost_data();
    void changeDuringTheRun_isNeverLost();
    void readerThatGoesAway_doesNotEndTheRun();
    void usage_data();
    void usage();
    void stopSignal_endsGhostscript_leavesNoPartialFile_data();
    void stopSignal_endsGhostscript_leavesNoPartialFile();
    void filesFrom_takesANulListFromStandardInput();
    void dryRun_listsWhatWouldBeDone_writesNothing_data();
    void dryRun_listsWhatWouldBeDone_writesNothing();
    void dryRun_inJson_oneObjectPerFile();
    void dryRun_failsWhatTheRunWouldFail();
    void noGhostscript_saysHowToInstallIt_data();
    void noGhostscript_saysHowToInstallIt();
    void skipExisting_secondRunExitsZeroAndWritesNothing();
    void keepTimes_data();
    void keepTimes();
    void hardLinks_areReducedOnce_data();
    void hardLinks_areReducedOnce();
    void inPlace_throughASymbolicLink_replacesWhatItLeadsTo();
    void minSaving_keepsTheInput_data();
    void minSaving_keepsTheInput();
    void inPlace_keepsExtendedAttributes();
    void terminalProgress_fitsANarrowTerminal();
    void ownImageSettings_reachGhostscript();
    void targetSize_boundsTheRuns_andSaysWhy_data();
    void targetSize_boundsTheRuns_andSaysWhy();
};

void TestCli::folderWithSubfolders_intoOutputFolder_data()
{
    // Each row gives the naming options and the sorted outputs expected below out/new.
    QTest::addColumn<QStringList>("naming");
    QTest::addColumn<QStringList>("outputs");
    QTest::newRow("suffix by default")
        << QStringList{}
        << QStringList{"a-reduced.pdf", "loose-reduced.pdf", "sub/b-reduced.pdf",
                       "sub/deeper/c-reduced.PDF"};
    QTest::newRow("own suffix") << QStringList{"--suffix", "_small"}
                                << QStringList{"a_small.pdf", "loose_small.pdf", "sub/b_small.pdf",
                                               "sub/deeper/c_small.PDF"};
    QTest::newRow("same name") << QStringList{
        "--same-name"} << QStringList{"a.pdf", "loose.pdf", "sub/b.pdf", "sub/deeper/c.PDF"};
}

// A folder given keeps its subfolders below the output folder, while a single file given lands at
// its top; the text file is not a PDF and is not counted, and the ".PDF" case is kept.
void TestCli::folderWithSubfolders_intoOutputFolder()
{
    QFETCH(QStringList, naming);
    QFETCH(QStringList, outputs);
    CliFixture f;
    f.pdf("in/a.pdf", 1);
    f.pdf("in/sub/b.pdf", 2);
    f.pdf("in/sub/deeper/c.PDF", 3);
    f.pdf("elsewhere/loose.pdf", 2);
    WriteFile(f.path("in/notes.txt"), "not a PDF");
    const QByteArray before = ReadFile(f.path("in/sub/b.pdf"));

    // out/new does not exist yet: the run has to make both levels.
    const Finished run = f.run(
        QStringList{"-o", "out/new", "--jobs", "2", "in", "elsewhere/loose.pdf"} + naming,
        f.quickProgram());

    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY(run.out.isEmpty());
    QCOMPARE(filesBelow(f.path("out/new")), outputs);
    // Page counts follow the sorted outputs: a 1, loose 2, b 2, c 3.
    const QList<int> pages{1, 2, 2, 3};
    for (int i = 0; i < outputs.size(); ++i)
        QCOMPARE(PageCount(f.path("out/new/" + outputs[i])), pages[i]);
    QCOMPARE(ReadFile(f.path("in/sub/b.pdf")), before);
    // Four files counted: the text file is not among them.
    QVERIFY(run.err.contains("of 4 files"));
    QCOMPARE(f.leftInTemp(), QStringList());
}

void TestCli::inPlace_keepsTheModeOfA0640File()
{
    CliFixture f;
    // A mode no umask gives a new file.
    const QString file = f.path("shared.pdf");
    f.pdf("shared.pdf", 3);
    // A mode that differs from what a new file gets, so keeping it shows the mode was carried
    // over.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
    const qint64 sizeBefore = QFileInfo(file).size();
    const int pagesBefore = PageCount(file);

    const Finished run
        = f.run({"--in-place", "--json", "-j", "4", "shared.pdf"}, f.quickProgram());

    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QList<QJsonObject> lines = jsonLines(run.out);
    // One object for the file and one for the summary.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0]["status"].toString(), QStringLiteral("reduced"));
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(file).constData(), &info) == 0);
    // Masked with 07777 so the permission, setuid, setgid and sticky bits are compared, not the
    // file type.
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QVERIFY(QFileInfo(file).size() < sizeBefore);
    QCOMPARE(PageCount(file), pagesBefore);
    // Nothing else beside the result: no partial or temporary file is left in the folder.
    QCOMPARE(filesBelow(f.path("")), QStringList{"shared.pdf"});
}

void TestCli::newOutput_ofA0600Input_isPrivateToo()
{
    CliFixture f;
    f.pdf("private.pdf", 1);
    // A private input must give an output that no one else can read either.
    QVERIFY(::chmod(QFile::encodeName(f.path("private.pdf")).constData(), 0600) == 0);

    const Finished run = f.run({"-o", "out", "private.pdf"}, f.quickProgram());

    QVERIFY2(run.exitCode == 0, run.err.constData());
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(f.path("out/private-reduced.pdf")).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
}

void TestCli::anotherUsersLink_inASharedFolder_isLeftAlone()
{
    // Only the superuser can hand a link to another user with lchown.
    if (::geteuid() != 0)
        QSKIP("needs the superuser to make a link of another user");
    const uid_t other = OtherUser();
    QVERIFY2(other != uid_t(-1), "no other user could be made");
    CliFixture f;
    f.pdf("paper.pdf", 1);
    // A folder every user may write in, as a shared output folder is, where
    // another user has put a link in the way of the result.
    const QString shared = f.path("shared");
    QVERIFY(QDir().mkpath(shared));
    // World-writable and sticky, as a shared output folder is.
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    const QString victim = WriteFile(f.path("victim.txt"), "the user's own file\n");
    const QString link = f.path("shared/paper-reduced.pdf");
    // The link stands where the result goes, leading to the user's own file; replacing through it
    // would overwrite that file.
    QVERIFY(QFile::link(victim, link));
    QVERIFY(::lchown(QFile::encodeName(link).constData(), other, other) == 0);

    const Finished run = f.run({"-o", "shared", "--overwrite", "paper.pdf"}, f.quickProgram());

    // One file not done, so the run exits with 1.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("so it was left alone"), run.err.constData());
    QCOMPARE(ReadFile(victim), QByteArray("the user's own file\n"));
    // The link itself is still there, neither replaced nor followed.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(f.leftInTemp(), QStringList());
}

void TestCli::anotherUsersLink_belowTheOutputFolder_isNotFollowed()
{
    if (::geteuid() != 0)
        QSKIP("needs the superuser to make a link of another user");
    const uid_t other = OtherUser();
    QVERIFY2(other != uid_t(-1), "no other user could be made");
    CliFixture f;
    f.pdf("in/sub/paper.pdf", 1);
    // out/sub leads to the user's own documents, put there by someone else.
    const QString documents = f.path("Documents");
    QVERIFY(QDir().mkpath(documents));
    const QString victim = WriteFile(f.path("Documents/paper-reduced.pdf"), "the user's own\n");
    QVERIFY(QDir().mkpath(f.path("out")));
    // in/sub/paper.pdf would have its result written through out/sub, which leads into the user's
    // documents.
    const QString link = f.path("out/sub");
    QVERIFY(QFile::link(documents, link));
    QVERIFY(::lchown(QFile::encodeName(link).constData(), other, other) == 0);

    const Finished run = f.run({"-o", "out", "--overwrite", "in"}, f.quickProgram());

    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("is a link that another user could have made"),
             run.err.constData());
    QCOMPARE(ReadFile(victim), QByteArray("the user's own\n"));
    // Nothing new appeared in the folder the link leads to.
    QCOMPARE(filesBelow(documents), QStringList{"paper-reduced.pdf"});
}

void TestCli::inPlace_anotherUsersFile_isLeftAloneWithAReason()
{
    if (::geteuid() != 0)
        QSKIP("needs the superuser to make a file of another user");
    const uid_t other = OtherUser();
    QVERIFY2(other != uid_t(-1), "no other user could be made");
    CliFixture f;
    f.pdf("shared/theirs.pdf", 3);
    f.pdf("shared/mine.pdf", 3);
    const QByteArray theirs = QFile::encodeName(f.path("shared/theirs.pdf"));
    QVERIFY(::chown(theirs.constData(), other, other) == 0);
    // Readable by the runner, so only its owner keeps it from being reduced.
    QVERIFY(::chmod(theirs.constData(), 0644) == 0);
    const QByteArray before = ReadFile(f.path("shared/theirs.pdf"));

    const Finished run = f.run({"--in-place", "shared"}, f.quickProgram());

    // One left out: not everything was done, as the status says.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("theirs.pdf: belongs to another user; left as it is"),
             run.err.constData());
    QCOMPARE(ReadFile(f.path("shared/theirs.pdf")), before);
    struct stat info;
    QVERIFY(::stat(theirs.constData(), &info) == 0);
    // Owner and mode stay as they were, not only the content.
    QCOMPARE(info.st_uid, other);
    QCOMPARE(info.st_mode & 07777, mode_t(0644));
}

void TestCli::walkLeavingFilesOut_namesThem_andExitsWithOne()
{
    CliFixture f;
    f.pdf("in/a.pdf", 1);
    // The folder's name holds "?", so the whole folder is left out and reported with a trailing
    // slash.
    f.pdf("in/what?/b.pdf", 1);
    f.pdf(QString::fromLatin1("in/tab\there/c.pdf"), 1);

    const Finished run = f.run({"-o", "out", "in"}, f.quickProgram());

    QCOMPARE(run.exitCode, 1);
    // Only the file whose path has neither name is reduced.
    QCOMPARE(filesBelow(f.path("out")), QStringList{"a-reduced.pdf"});
    // Two left out: the folder with "?" and the folder with a tab.
    QVERIFY2(run.err.contains("Left out of the walk: 2 files or folders.\n"), run.err.constData());
    QVERIFY2(run.err.contains("  in/what?/: name holds \"?\" or a control character\n"),
             run.err.constData());
    // Shown escaped: a control character never reaches the terminal as it is.
    QVERIFY2(run.err.contains("  in/tab\\there/: "), run.err.constData());
}

void TestCli::ghostscriptOutputLarger_theInputComesBack()
{
    CliFixture f;
    f.pdf("a.pdf", 2);
    const qint64 before = QFileInfo(f.path("a.pdf")).size();
    // Ghostscript that writes its output without compression, so that it is
    // larger than its input.
    const QString cli = f.fakeProgram(
        "'" TOLLHAVEN_BUILD_PROGRAM_FOLDER "/ps/gs' -q -dSAFER -sDEVICE=pdfwrite -dNOPAUSE "
        "-dBATCH -dCompressPages=false -dCompressFonts=false -dCompressStreams=false "
        "-dEmbedAllFonts=true -sOutputFile=\"$output\" \"$input\" || exit 1\n"
        "wc -c < \"$output\" > '@LOGS@/gs.size'\n"
        "exit 0");

    // With --no-squeeze the run has only Ghostscript's output to compare with the input.
    const Finished run = f.run({"-o", "out", "--no-squeeze", "--json", "a.pdf"}, cli);

    QVERIFY2(run.exitCode == 0, run.err.constData());
    // The size Ghostscript's output had, logged by the fake program, shows it was larger than the
    // input.
    QVERIFY(ReadFile(f.logs.path(QStringLiteral("gs.size"))).trimmed().toLongLong() > before);
    QCOMPARE(jsonLines(run.out).first()["status"].toString(), QStringLiteral("kept"));
    // Kept: the output is a byte-for-byte copy of the input.
    QCOMPARE(ReadFile(f.path("out/a-reduced.pdf")), ReadFile(f.path("a.pdf")));
}

void TestCli::existingOutput_isReplacedOnlyWithOverwrite()
{
    CliFixture f;
    f.pdf("a.pdf", 2);
    f.pdf("b.pdf", 1);
    QDir().mkpath(f.path("out"));
    WriteFile(f.path("out/a-reduced.pdf"), "an earlier result");

    const QString cli = f.quickProgram();
    // Without --overwrite, a.pdf fails but b.pdf is still reduced, and the run exits with 1.
    const Finished kept = f.run({"-o", "out", "a.pdf", "b.pdf"}, cli);

    QCOMPARE(kept.exitCode, 1);
    QVERIFY2(kept.err.contains("a.pdf: out/a-reduced.pdf exists; use --overwrite to replace it"),
             kept.err.constData());
    QCOMPARE(ReadFile(f.path("out/a-reduced.pdf")), QByteArray("an earlier result"));
    QCOMPARE(PageCount(f.path("out/b-reduced.pdf")), 1);

    const Finished replaced = f.run({"-o", "out", "--overwrite", "a.pdf", "b.pdf"}, cli);

    QVERIFY2(replaced.exitCode == 0, replaced.err.constData());
    QCOMPARE(PageCount(f.path("out/a-reduced.pdf")), 2);
    // After the overwrite only the two results are in the folder.
    QCOMPARE(filesBelow(f.path("out")), (QStringList{"a-reduced.pdf", "b-reduced.pdf"}));
}

void TestCli::damagedAndLockedFiles_fail_whileTheRestAreReduced()
{
    CliFixture f;
    f.pdf("in/good.pdf", 3);
    f.pdf("in/fine.pdf", 1);
    // The encrypted copy and the truncated one are made from good.pdf, the truncated one cut to a
    // third of its size.
    MakeEncryptedPdf(f.path("in/good.pdf"), f.path("in/locked.pdf"), QStringLiteral("secret"));
    MakeTruncatedCopy(f.path("in/good.pdf"), f.path("in/cut.pdf"),
                      QFileInfo(f.path("in/good.pdf")).size() / 3);
    const QByteArray locked = ReadFile(f.path("in/locked.pdf"));
    const QByteArray cut = ReadFile(f.path("in/cut.pdf"));

    // The real Ghostscript is used here: no program is given.
    const Finished run = f.run({"-o", "out", "in"});

    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("failed   in/locked.pdf: needs a password\n"), run.err.constData());
    QVERIFY2(run.err.contains("failed   in/cut.pdf: damaged"), run.err.constData());
    // The list of failures at the end names the damaged file again.
    QVERIFY(run.err.contains("Failed:\n  in/cut.pdf: damaged"));
    QCOMPARE(filesBelow(f.path("out")), (QStringList{"fine-reduced.pdf", "good-reduced.pdf"}));
    QCOMPARE(PageCount(f.path("out/good-reduced.pdf")), 3);
    // Failed inputs are left byte for byte as they were.
    QCOMPARE(ReadFile(f.path("in/locked.pdf")), locked);
    QCOMPARE(ReadFile(f.path("in/cut.pdf")), cut);
    QCOMPARE(f.leftInTemp(), QStringList());
}

void TestCli::json_matchesTheFilesWritten()
{
    CliFixture f;
    f.pdf("in/one.pdf", 1);
    f.pdf("in/two.pdf", 2);
    MakeEncryptedPdf(f.path("in/two.pdf"), f.path("in/locked.pdf"), QStringLiteral("secret"));

    const Finished run = f.run({"--json", "-q", "-o", "out", "in"});

    QCOMPARE(run.exitCode, 1);
    const QList<QJsonObject> lines = jsonLines(run.out);
    // Three file objects and the summary last.
    QCOMPARE(lines.size(), 4);
    qint64 before = 0;
    qint64 after = 0;
    QStringList written;
    for (const QJsonObject& file : lines.mid(0, 3)) {
        QCOMPARE(file["type"].toString(), QStringLiteral("file"));
        const QString input = file["input"].toString();
        // bytes_before matches the input's size on disk for every file, the failed one included.
        QCOMPARE(file["bytes_before"].toInteger(), QFileInfo(f.path(input)).size());
        QVERIFY(file["seconds"].toDouble() >= 0);
        if (input == QLatin1String("in/locked.pdf")) {
            QCOMPARE(file["status"].toString(), QStringLiteral("failed"));
            QCOMPARE(file["reason"].toString(), QStringLiteral("needs a password"));
            QVERIFY(file["output"].isNull());
            QVERIFY(file["bytes_after"].isNull());
            continue;
        }
        const QString status = file["status"].toString();
        QVERIFY2(status == QLatin1String("reduced") || status == QLatin1String("kept"),
                 qPrintable(status));
        const QString output = file["output"].toString();
        written << output;
        QCOMPARE(file["bytes_after"].toInteger(), QFileInfo(f.path(output)).size());
        before += file["bytes_before"].toInteger();
        after += file["bytes_after"].toInteger();
    }
    written.sort();
    QCOMPARE(written, (QStringList{"out/one-reduced.pdf", "out/two-reduced.pdf"}));
    QCOMPARE(filesBelow(f.path("out")), (QStringList{"one-reduced.pdf", "two-reduced.pdf"}));
    const QJsonObject summary = lines.last();
    QCOMPARE(summary["type"].toString(), QStringLiteral("summary"));
    QCOMPARE(summary["files"].toInt(), 3);
    // Each written file is reduced or kept, and both count here.
    QCOMPARE(summary["reduced"].toInt() + summary["kept"].toInt(), 2);
    QCOMPARE(summary["failed"].toInt(), 1);
    QCOMPARE(summary["bytes_before"].toInteger(), before);
    QCOMPARE(summary["bytes_after"].toInteger(), after);
    QCOMPARE(summary["exit_status"].toInt(), 1);
    // Quiet: only the failure is told.
    QCOMPARE(run.err, QByteArray("Failed:\n  in/locked.pdf: needs a password\n"));
}

void TestCli::json_namesTheRecipe_andWhatWasGivenBack_data()
{
    // The recipe and restored columns are JSON values, null where no result was made.
    QTest::addColumn<QString>("document"); // "sample", "features" or "none" (not a PDF)
    QTest::addColumn<QJsonValue>("recipe");
    QTest::addColumn<QJsonValue>("restored");
    QTest::newRow("Ghostscript's output given back what it dropped")
        << "sample" << QJsonValue(QStringLiteral("Ghostscript rewritten"))
        << QJsonValue(QJsonArray{QStringLiteral("document information")});
    // Nothing of Ghostscript's wins on so small a file.
    QTest::newRow("the input's lossless rewrite")
        << "features" << QJsonValue(QStringLiteral("input rewritten")) << QJsonValue(QJsonArray());
    QTest::newRow("no result, no recipe")
        << "none" << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null);
}

void TestCli::json_namesTheRecipe_andWhatWasGivenBack()
{
    QFETCH(QString, document);
    CliFixture f;
    if (document == QLatin1String("sample"))
        QVERIFY(QFile::copy(
            QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/Samples/Annual-Report.pdf"),
            f.path("a.pdf")));
    else if (document == QLatin1String("features"))
        MakeFeaturePdf(f.path("a.pdf"));
    else
        WriteFile(f.path("a.pdf"), "not a PDF");

    // The real Ghostscript runs, since the recipe depends on what its output is.
    const Finished run = f.run({"--json", "-q", "-o", "out", "a.pdf"});

    const QJsonObject file = jsonLines(run.out).value(0);
    QTEST(file["recipe"], "recipe");
    QTEST(file["restored"], "restored");
}

void TestCli::changeDuringTheRun_isNeverLost_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<QByteArray>("problem");
    // Appending changes the input's size while it is reduced.
    QTest::newRow("input edited while it is reduced in place")
        << QStringList{"--in-place", "a.pdf"} << QByteArray("echo '%edited' >> '@FILES@/a.pdf'")
        << "a.pdf" << QByteArray("%edited\n")
        << QByteArray("a.pdf: changed during the run; left as it is");
    // Its last bytes rewritten, size and modification time as they were.
    const QByteArray sameSizeEdit
        = "t=$(mktemp)\n"
          "touch -r '@FILES@/%1' \"$t\"\n"
          "printf '%%edited\\n' | dd of='@FILES@/%1' bs=1 conv=notrunc status=none "
          "seek=$(($(stat -c %s '@FILES@/%1') - 8))\n"
          "touch -r \"$t\" '@FILES@/%1'\n"
          "rm -f \"$t\"";
    // "%edited\n" is eight bytes, so seeking to the size minus eight overwrites the last eight
    // bytes in place; "%%" is printf's percent sign, and the temporary file holds the old time for
    // touch -r to put back.
    QTest::newRow("same-size edit with its time put back")
        << QStringList{"--in-place", "a.pdf"} << QByteArray(sameSizeEdit).replace("%1", "a.pdf")
        << "a.pdf" << QByteArray("%edited\n")
        << QByteArray("a.pdf: changed during the run; left as it is");
    // victim.pdf is a copy with the same times, then edited the same way, and a.pdf becomes a link
    // to it; the result must not reach victim.pdf through the link.
    QTest::newRow("swapped for a link to a file that looks the same")
        << QStringList{"--in-place", "a.pdf"}
        << "cp -p '@FILES@/a.pdf' '@FILES@/victim.pdf'\n"
               + QByteArray(sameSizeEdit).replace("%1", "victim.pdf")
               + "\nln -sf victim.pdf '@FILES@/a.pdf'"
        << "victim.pdf" << QByteArray("%edited\n")
        << QByteArray("a.pdf: changed during the run; left as it is");
    // The output appears while Ghostscript runs; the result must not replace it.
    QTest::newRow("output made by someone else meanwhile")
        << QStringList{"-o", "out", "a.pdf"}
        << QByteArray("echo mine > '@FILES@/out/a-reduced.pdf'") << "out/a-reduced.pdf"
        << QByteArray("mine\n")
        << QByteArray("a.pdf: out/a-reduced.pdf exists; use --overwrite to replace it");
}

void TestCli::changeDuringTheRun_isNeverLost()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, lines);
    QFETCH(QString, file);
    QFETCH(QByteArray, ending);
    QFETCH(QByteArray, problem);
    CliFixture f;
    f.pdf("a.pdf", 3);
    const QString cli = f.fakeProgram(lines + '\n' + kQuickGhostscript);

    const Finished run = f.run(arguments, cli);

    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(problem), run.err.constData());
    // The change made during the run is still in the file, so nothing the run wrote replaced it.
    QVERIFY(ReadFile(f.path(file)).endsWith(ending));
    QCOMPARE(f.leftInTemp(), QStringList());
}

void TestCli::readerThatGoesAway_doesNotEndTheRun()
{
    CliFixture f;
    f.pdf("a.pdf", 1);
    f.pdf("b.pdf", 2);
    QProcess shell;
    // The reader is gone before the first line comes. Qt ignores SIGPIPE once
    // it has started a process, so the writes fail and the run goes on: it
    // must never end with its Ghostscript processes left running.
    f.start(shell,
            {"-c", "\"$0\" \"$@\" | true; exit \"${PIPESTATUS[0]}\"", kBuiltCli, "--json", "-o",
             "out", "a.pdf", "b.pdf"},
            QStringLiteral("/bin/bash"));

    QVERIFY(shell.waitForFinished(kRunLimitMs));

    // Exit 0 and both results written, though every write to standard output failed.
    QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
    QCOMPARE(filesBelow(f.path("out")), (QStringList{"a-reduced.pdf", "b-reduced.pdf"}));
    QCOMPARE(f.leftInTemp(), QStringList());
}

void TestCli::usage_data()
{
    // Usage errors exit with 2 and say so on standard error; --help and -V exit with 0.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    const QByteArray seeHelp = " (see 'tollhaven-cli --help')\n";
    QTest::newRow("nothing") << QStringList{} << 2 << QByteArray()
                             << "tollhaven-cli: no PATH given" + seeHelp;
    QTest::newRow("unknown option")
        << QStringList{"--fast", "-o", "out", "a.pdf"} << 2 << QByteArray()
        << "tollhaven-cli: unknown option '--fast'" + seeHelp;
    QTest::newRow("no output mode")
        << QStringList{"a.pdf"} << 2 << QByteArray()
        << "tollhaven-cli: say where results go: -o DIR, --beside, or --in-place" + seeHelp;
    QTest::newRow("both output modes")
        << QStringList{"--in-place", "-o", "out", "a.pdf"} << 2 << QByteArray()
        << "tollhaven-cli: -o and --in-place exclude each other" + seeHelp;
    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("Usage: tollhaven-cli ")
                          << QByteArray();
    QTest::newRow("version") << QStringList{"-V"} << 0 << QByteArray("tollhaven-cli ")
                             << QByteArray();
}

void TestCli::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, out);
    CliFixture f;

    const Finished run = f.run(arguments);

    QTEST(run.exitCode, "exitCode");
    // Standard output must start with the expected text; an empty expected text means it must be
    // empty.
    QVERIFY2(run.out.startsWith(out) && (!out.isEmpty() || run.out.isEmpty()), run.out.constData());
    QTEST(run.err, "err");
    // A usage error makes no folder and no file.
    QCOMPARE(filesBelow(f.path("")), QStringList());
}

void TestCli::stopSignal_endsGhostscript_leavesNoPartialFile_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    // Each exit code is 128 plus the signal's number, as a shell reports it.
    QTest::newRow("Ctrl-C") << int(SIGINT) << 130;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 129;
}

void TestCli::stopSignal_endsGhostscript_leavesNoPartialFile()
{
    QFETCH(int, signal);
    CliFixture f;
    // The first Ghostscript to start, whichever file it has, ends; every
    // later one hangs.
    const QString cli = f.fakeProgram("echo $$ >> '@LOGS@/gs.pids'\n"
                                      "mkdir '@LOGS@/first' 2>/dev/null || exec sleep 300\n"
                                      + kQuickGhostscript);
    // Four inputs for two jobs, so one is still waiting when the signal comes.
    for (const char* name : {"in/a.pdf", "in/b.pdf", "in/c.pdf", "in/d.pdf"})
        f.pdf(name, 2);
    QProcess process;
    f.start(process, {"-o", "out", "--jobs", "2", "in"}, cli);
    const QString pids = f.logs.path(QStringLiteral("gs.pids"));
    // Three started: the first, which ends, the one hanging beside it, and the one that took the
    // first's place.
    QTRY_VERIFY_WITH_TIMEOUT(ReadFile(pids).count('\n') == 3, kRunLimitMs);
    // The first's result is saved before the signal is sent.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(f.path("out")).entryList(QDir::Files).size() == 1, kRunLimitMs);
    const QStringList saved = QDir(f.path("out")).entryList(QDir::Files);

    QVERIFY(::kill(pid_t(process.processId()), signal) == 0);

    QVERIFY(process.waitForFinished(kRunLimitMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QTEST(process.exitCode(), "exitCode");
    const QByteArray err = process.readAllStandardError();
    // The fourth never started, so three of four are not done.
    QVERIFY2(err.contains("Stopped: 3 of 4 files not done.\n"), err.constData());
    // Each recorded process id is that of the sleep, since exec keeps the process id; each must be
    // gone within ten seconds.
    for (const QByteArray& pid : ReadFile(pids).trimmed().split('\n'))
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessAlive(QString::fromLatin1(pid)), 10000);
    // Only the result saved before the signal is there: no partial file was added.
    QCOMPARE(filesBelow(f.path("out")), saved);
    QCOMPARE(PageCount(f.path("out/" + saved.first())), 2);
    QCOMPARE(f.leftInTemp(), QStringList());
}

void TestCli::filesFrom_takesANulListFromStandardInput()
{
    CliFixture f;
    f.pdf("in/a b.pdf", 1);
    f.pdf("in/two\nlines.pdf", 1);
    f.pdf("in/not listed.pdf", 1);
    // As `find in -name '* *' -print0` and a second find would write them.
    const QByteArray list
        = QFile::encodeName(f.path("in/a b.pdf")) + '\0' + "in/two\nlines.pdf" + '\0';
    // "-" reads the list from standard input, which run fills with list.
    const Finished run = f.run({"--files-from", "-", "-0", "-o", "out"}, kBuiltCli, list);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // The file that is not listed is left out.
    QCOMPARE(filesBelow(f.path("out")), QStringList({"a b-reduced.pdf", "two\nlines-reduced.pdf"}));
    // The name with a line end reaches the terminal escaped.
    QVERIFY2(!run.err.contains("two\nlines"), run.err.constData());
}

void TestCli::dryRun_listsWhatWouldBeDone_writesNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("listed");
    // The existing result makes b.pdf a skip, so the dry run exits with 1.
    QTest::newRow("into a folder")
        << QStringList{"-n", "-o", "out", "in"} << 1
        << "reduce  in/a.pdf -> out/a-reduced.pdf\n"
           "skip    in/b.pdf: out/b-reduced.pdf exists; use --overwrite to replace it\n";
    // With --skip-existing the existing result counts as done and the exit code is 0.
    QTest::newRow("an earlier run's result")
        << QStringList{"-n", "--skip-existing", "-o", "out", "in"} << 0
        << "reduce  in/a.pdf -> out/a-reduced.pdf\n"
           "done    in/b.pdf: out/b-reduced.pdf exists already\n";
    QTest::newRow("into a new folder") << QStringList{"-n", "-o", "new", "in"} << 0
                                       << "reduce  in/a.pdf -> new/a-reduced.pdf\n"
                                          "reduce  in/b.pdf -> new/b-reduced.pdf\n";
    QTest::newRow("in place") << QStringList{"--dry-run", "--in-place", "in"} << 0
                              << "reduce  in/a.pdf in place\n"
                                 "reduce  in/b.pdf in place\n";
}

void TestCli::dryRun_listsWhatWouldBeDone_writesNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, listed);
    CliFixture f;
    f.pdf("in/a.pdf", 1);
    f.pdf("in/b.pdf", 1);
    // Only the output folder's existing result is there: the dry run makes
    // no folder and no file.
    QDir().mkpath(f.path("out"));
    WriteFile(f.path("out/b-reduced.pdf"), "an earlier result");
    // Everything in the files folder before the run, to show the dry run left it unchanged.
    const QStringList before = filesBelow(f.files.path());
    const QByteArray a = ReadFile(f.path("in/a.pdf"));

    const Finished run = f.run(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(run.out), listed);
    QCOMPARE(filesBelow(f.files.path()), before);
    // The dry run did not make the output folder either.
    QVERIFY(!QFileInfo::exists(f.path("new")));
    QCOMPARE(ReadFile(f.path("in/a.pdf")), a);
    QCOMPARE(f.leftInTemp(), QStringList());
}

void TestCli::dryRun_inJson_oneObjectPerFile()
{
    CliFixture f;
    f.pdf("in/a.pdf", 1);
    f.pdf("in/b.pdf", 1);
    QDir().mkpath(f.path("out"));
    WriteFile(f.path("out/b-reduced.pdf"), "an earlier result");

    const Finished run = f.run({"--dry-run", "--json", "-o", "out", "in"});
    QCOMPARE(run.exitCode, 1);
    const QList<QJsonObject> files = jsonLines(run.out);
    QCOMPARE(files.size(), 2);
    QCOMPARE(files[0]["input"].toString(), QStringLiteral("in/a.pdf"));
    QCOMPARE(files[0]["output"].toString(), QStringLiteral("out/a-reduced.pdf"));
    QCOMPARE(files[0]["action"].toString(), QStringLiteral("reduce"));
    QVERIFY(files[0]["reason"].isNull());
    QCOMPARE(files[1]["action"].toString(), QStringLiteral("skip"));
    // A skipped file has no output, only a reason.
    QVERIFY(files[1]["output"].isNull());
    QCOMPARE(files[1]["reason"].toString(),
             QStringLiteral("out/b-reduced.pdf exists; use --overwrite to replace it"));
    QCOMPARE(filesBelow(f.path("out")), QStringList{"b-reduced.pdf"});
}

void TestCli::dryRun_failsWhatTheRunWouldFail()
{
    CliFixture f;
    f.pdf("in/a.pdf", 2);
    WriteFile(f.path("in/notes.pdf"), "plain text under a PDF's name");
    // The header is looked for in the first kilobyte only.
    WriteFile(f.path("in/late.pdf"), QByteArray(2048, ' ') + ReadFile(f.path("in/a.pdf")));
    MakeEncryptedPdf(f.path("in/a.pdf"), f.path("in/locked.pdf"), QStringLiteral("secret"));

    const Finished dry = f.run({"--dry-run", "-o", "out", "in"});
    QCOMPARE(dry.exitCode, 1);
    const QStringList failing{"in/late.pdf: not a PDF file", "in/locked.pdf: needs a password",
                              "in/notes.pdf: not a PDF file"};
    // Failures are listed in name order after the file to reduce.
    QCOMPARE(QString::fromUtf8(dry.out), "reduce  in/a.pdf -> out/a-reduced.pdf\n"
                                         "fail    "
                                             + failing.join("\nfail    ") + "\n");
    // No output folder appears, though a.pdf would be reduced.
    QVERIFY(!QFileInfo::exists(f.path("out")));
    QCOMPARE(f.leftInTemp(), QStringList());

    // The run fails the same files for the same reasons.
    const Finished run = f.run({"-o", "out", "in"});
    QCOMPARE(run.exitCode, 1);
    for (const QString& failure : failing)
        QVERIFY2(run.err.contains("failed   " + failure.toUtf8() + "\n"), run.err.constData());
    QCOMPARE(filesBelow(f.path("out")), QStringList{"a-reduced.pdf"});
}

void TestCli::noGhostscript_saysHowToInstallIt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("run") << QStringList{"-o", "out", "a.pdf"};
    QTest::newRow("dry run") << QStringList{"--dry-run", "-o", "out", "a.pdf"};
}

void TestCli::noGhostscript_saysHowToInstallIt()
{
    QFETCH(QStringList, arguments);
    CliFixture f;
    f.pdf("a.pdf", 1);
    // A copy of tollhaven-cli without the fake Ghostscript lines; the bundled folder is then
    // removed.
    const QString cli = f.program.copyCli();
    QVERIFY(QDir(f.program.path("ps")).removeRecursively());
    // No gs on the PATH either.
    f.env.insert(QStringLiteral("PATH"), f.logs.path());

    const Finished run = f.run(arguments, cli);
    QCOMPARE(run.exitCode, 1);
    // The whole of standard error is the message, nothing else.
    QCOMPARE(QString::fromUtf8(run.err), "tollhaven-cli: " + NoGhostscriptMessage() + "\n");
    // Lines of their own, not an escaped "\n".
    QVERIFY(NoGhostscriptMessage().contains("\n\nInstall it"));
    // No backslash anywhere on standard error.
    QVERIFY(!run.err.contains('\\'));
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFileInfo::exists(f.path("out")));
}

void TestCli::skipExisting_secondRunExitsZeroAndWritesNothing()
{
    CliFixture f;
    f.pdf("in/a.pdf", 1);
    f.pdf("in/b.pdf", 2);
    const QString cli = f.quickProgram();
    const Finished first = f.run({"-o", "out", "in"}, cli);
    QVERIFY2(first.exitCode == 0, first.err.constData());
    const QFileInfo a(f.path("out/a-reduced.pdf"));
    const QDateTime written = a.lastModified();
    const QByteArray bytes = ReadFile(a.filePath());
    // What a cron job sees the next night: nothing new, nothing failed.
    QCOMPARE(f.run({"-o", "out", "in"}, cli).exitCode, 1);
    // With --skip-existing both existing results count as done, and the run exits with 0.
    const Finished second = f.run({"--skip-existing", "--json", "-o", "out", "in"}, cli);
    QVERIFY2(second.exitCode == 0, second.err.constData());
    QCOMPARE(jsonLines(second.out).first()["status"].toString(), QStringLiteral("exists"));
    // The summary counts the two existing results.
    QCOMPARE(jsonLines(second.out).last()["existing"].toInt(), 2);
    QVERIFY2(second.err.contains("Done by an earlier run: 2 files"), second.err.constData());
    // Neither the time nor the content of the result changed: it was not written again.
    QCOMPARE(QFileInfo(a.filePath()).lastModified(), written);
    QCOMPARE(ReadFile(a.filePath()), bytes);
    QCOMPARE(filesBelow(f.path("out")), QStringList({"a-reduced.pdf", "b-reduced.pdf"}));
}

void TestCli::keepTimes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("result");
    QTest::newRow("into a folder")
        << QStringList{"--keep-times", "-o", "out", "a.pdf"} << "out/a-reduced.pdf";
    QTest::newRow("in place") << QStringList{"--keep-times", "--in-place", "a.pdf"} << "a.pdf";
}

void TestCli::keepTimes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, result);
    CliFixture f;
    f.pdf("a.pdf", 3);
    const qint64 size = QFileInfo(f.path("a.pdf")).size();
    // A time with milliseconds, so the comparison also checks they are kept.
    const QDateTime then = QDateTime::fromString("2001-02-03T04:05:06.789Z", Qt::ISODateWithMs);
    QFile input(f.path("a.pdf"));
    QVERIFY(input.open(QIODevice::ReadWrite));
    QVERIFY(input.setFileTime(then, QFileDevice::FileModificationTime));
    input.close();

    const Finished run = f.run(arguments, f.quickProgram());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // The result is smaller, so it was written anew and its time set back.
    QVERIFY(QFileInfo(f.path(result)).size() < size);
    QCOMPARE(QFileInfo(f.path(result)).lastModified(), then);
}

void TestCli::hardLinks_areReducedOnce_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("ghostscriptRuns");
    QTest::addColumn<QStringList>("reducedFiles");
    QTest::addColumn<QStringList>("unchangedFiles");
    QTest::addColumn<QByteArray>("problem");
    QTest::addColumn<QString>("link"); // where s.pdf, a symbolic link, leads; empty: no s.pdf
    // Both names of the one file get a result from a single Ghostscript run, and the input stays
    // as it was.
    QTest::newRow("into a folder: both names get the one result")
        << QStringList{"-o", "out", "a.pdf", "b.pdf"} << 0 << 1
        << QStringList{"out/a-reduced.pdf", "out/b-reduced.pdf"}
        << QStringList{"a.pdf", "b.pdf", "c.pdf"} << QByteArray() << QString();
    // In place with only two of the three names: the file is refused and Ghostscript never runs.
    QTest::newRow("in place: a file with other links is left alone")
        << QStringList{"--in-place", "a.pdf", "b.pdf"} << 1 << 0 << QStringList{}
        << QStringList{"a.pdf", "b.pdf", "c.pdf"}
        << QByteArray("a.pdf: has other hard links; use --break-links to replace it all the same")
        << QString();
    // Every name given: the file is reduced once, and all three names still share it.
    QTest::newRow("in place, every name given: one file still")
        << QStringList{"--in-place", "a.pdf", "b.pdf", "c.pdf"} << 0 << 1
        << QStringList{"a.pdf", "b.pdf", "c.pdf"} << QStringList{} << QByteArray() << QString();
    // A symbolic link names the file it leads to, and stays a link: the name
    // it leads to keeps the old content.
    QTest::newRow("in place, the last name given through a symbolic link")
        << QStringList{"--in-place", "a.pdf", "b.pdf", "s.pdf"} << 1 << 1
        << QStringList{"a.pdf", "b.pdf"} << QStringList{"c.pdf"}
        << QByteArray("s.pdf: a symbolic link to another name of a.pdf; left as it is") << "c.pdf";
    // The symbolic link names a.pdf again, so c.pdf is still a missing name and the file is
    // refused.
    QTest::newRow("in place, a symbolic link to a name given counts once: one name is missing")
        << QStringList{"--in-place", "a.pdf", "b.pdf", "s.pdf"} << 1 << 0 << QStringList{}
        << QStringList{"a.pdf", "b.pdf", "c.pdf"} << QByteArray("a.pdf: has other hard links")
        << "a.pdf";
    // With --break-links, a.pdf and b.pdf become one new file and c.pdf keeps the old content.
    QTest::newRow("in place, links broken: the names given stay one file")
        << QStringList{"--in-place", "--break-links", "a.pdf", "b.pdf"} << 0 << 1
        << QStringList{"a.pdf", "b.pdf"} << QStringList{"c.pdf"} << QByteArray() << QString();
}

void TestCli::hardLinks_areReducedOnce()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(int, ghostscriptRuns);
    QFETCH(QStringList, reducedFiles);
    QFETCH(QStringList, unchangedFiles);
    QFETCH(QByteArray, problem);
    QFETCH(QString, link);
    CliFixture f;
    f.pdf("a.pdf", 3);
    // b.pdf and c.pdf are other names of a.pdf.
    for (const char* name : {"b.pdf", "c.pdf"})
        QVERIFY(::link(QFile::encodeName(f.path("a.pdf")).constData(),
                       QFile::encodeName(f.path(name)).constData())
                == 0);
    if (!link.isEmpty())
        QVERIFY(QFile::link(link, f.path("s.pdf")));
    const QByteArray input = ReadFile(f.path("a.pdf"));
    // Each Ghostscript run adds one line to the log, so the lines count the runs.
    const QString cli = f.fakeProgram("echo run >> '@LOGS@/gs.runs'\n" + kQuickGhostscript);

    const Finished run = f.run(arguments, cli);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(problem), run.err.constData());
    QCOMPARE(int(ReadFile(f.logs.path(QStringLiteral("gs.runs"))).count('\n')), ghostscriptRuns);
    for (const QString& name : unchangedFiles)
        QCOMPARE(ReadFile(f.path(name)), input);
    // The inode of a name; zero if stat fails.
    const auto inode = [&f](const QString& name) {
        struct stat info = {};
        ::stat(QFile::encodeName(f.path(name)).constData(), &info);
        return info.st_ino;
    };
    for (const QString& name : reducedFiles) {
        QVERIFY2(ReadFile(f.path(name)).size() < input.size(), qPrintable(name));
        // Reduced in place, the names given still share one inode: they remain links to each
        // other.
        if (arguments.contains("--in-place"))
            QCOMPARE(inode(name), inode(reducedFiles.first()));
    }
    QVERIFY(link.isEmpty() || QFileInfo(f.path("s.pdf")).isSymLink());
}

void TestCli::inPlace_throughASymbolicLink_replacesWhatItLeadsTo()
{
    CliFixture f;
    f.pdf("a.pdf", 3);
    const qint64 size = QFileInfo(f.path("a.pdf")).size();
    QVERIFY(QFile::link(QStringLiteral("a.pdf"), f.path("s.pdf")));

    // The link is the only name given: no other name keeps the old content.
    const Finished run = f.run({"--in-place", "s.pdf"}, f.quickProgram());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // The link stays a link, and the file it leads to is the one reduced.
    QVERIFY(QFileInfo(f.path("s.pdf")).isSymLink());
    QVERIFY(QFileInfo(f.path("a.pdf")).size() < size);
}

void TestCli::minSaving_keepsTheInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("result");
    // The option is taken both with the value apart and with "=".
    QTest::newRow("into a folder")
        << QStringList{"--min-saving", "99.5", "-o", "out", "a.pdf"} << "out/a-reduced.pdf";
    QTest::newRow("in place") << QStringList{"--min-saving=99.5", "--in-place", "a.pdf"} << "a.pdf";
}

void TestCli::minSaving_keepsTheInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, result);
    CliFixture f;
    f.pdf("a.pdf", 3);
    const QByteArray input = ReadFile(f.path("a.pdf"));
    // An old time, which a file written again would lose.
    QFile old(f.path("a.pdf"));
    QVERIFY(old.open(QIODevice::ReadWrite));
    QVERIFY(old.setFileTime(QDateTime::fromSecsSinceEpoch(981173106),
                            QFileDevice::FileModificationTime));
    old.close();
    const auto state = [&f] {
        struct stat info = {};
        ::stat(QFile::encodeName(f.path("a.pdf")).constData(), &info);
        // Inode and modification seconds; a file replaced by a new one would change at least one
        // of them.
        return std::pair{info.st_ino, info.st_mtim.tv_sec};
    };
    const auto before = state();

    const Finished run = f.run(arguments + QStringList{"--json"}, f.quickProgram());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QJsonObject file = jsonLines(run.out).first();
    QCOMPARE(file["status"].toString(), QStringLiteral("kept"));
    QVERIFY2(file["reason"].toString().contains("less than the 99.5 % asked for"),
             qPrintable(file["reason"].toString()));
    QCOMPARE(ReadFile(f.path(result)), input);
    // Kept in place, it is not even written again.
    QVERIFY(state() == before);
}

void TestCli::inPlace_keepsExtendedAttributes()
{
    CliFixture f;
    f.pdf("a.pdf", 3);
    const QByteArray file = QFile::encodeName(f.path("a.pdf"));
    // Nine bytes: "scanner 3" without a terminating NUL.
    if (::setxattr(file.constData(), "user.origin", "scanner 3", 9, 0) != 0)
        QSKIP("the temporary folder's file system keeps no user attributes");
    const qint64 size = QFileInfo(f.path("a.pdf")).size();

    const Finished run = f.run({"--in-place", "a.pdf"}, f.quickProgram());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY(QFileInfo(f.path("a.pdf")).size() < size);
    char value[32] = {};
    // getxattr returns the value's length; the zeroed buffer makes the nine bytes a terminated
    // string.
    QCOMPARE(::getxattr(file.constData(), "user.origin", value, sizeof value), ssize_t(9));
    QCOMPARE(QByteArray(value), QByteArray("scanner 3"));
}

void TestCli::terminalProgress_fitsANarrowTerminal()
{
    CliFixture f;
    // Japanese takes two columns a character; the escape sequence would
    // clear the screen.
    f.pdf("in/二〇二六年の請求書\x1b[2J.pdf", 3);
    QProcess terminal;
    // A terminal 40 columns wide, as `script` gives one.
    f.start(terminal,
            {"-qec", "stty cols 40 rows 10; exec '" + kBuiltCli + "' -j 1 -o out in", "/dev/null"},
            QStringLiteral("script"));
    QVERIFY(terminal.waitForFinished(kRunLimitMs));
    QCOMPARE(terminal.exitCode(), 0);
    QByteArray shown = terminal.readAllStandardOutput();
    // Erase-to-end-of-line codes are the program's own; any other escape left means the name's
    // escape reached the terminal.
    shown.replace("\x1b[K", "");
    QVERIFY2(!shown.contains('\x1b'), shown.constData());
    // Each drawing of the progress line starts with a carriage return.
    const QRegularExpression progress("^(\\[[#.]+\\] )?\\d+ of 1  ");
    int lines = 0;
    bool pageShown = false;
    for (const QByteArray& segment : shown.split('\r')) {
        const QString text = QString::fromUtf8(segment);
        if (!progress.match(text).hasMatch())
            continue;
        ++lines;
        // Under 40 display columns, so the line never wraps on this terminal.
        QVERIFY2(DisplayColumns(text) < 40, segment.constData());
        // At least one drawing must show how far into the three pages the run is.
        pageShown = pageShown || text.contains(QRegularExpression("  page \\d of 3"));
    }
    QVERIFY(lines > 0);
    QVERIFY2(pageShown, shown.constData());
}

void TestCli::ownImageSettings_reachGhostscript()
{
    CliFixture f;
    QVERIFY(QFile::copy(
        QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/Samples/Scanned-Letter.pdf"),
        f.path("scan.pdf")));
    // ImagesOf gives each image's colour and resolution; the scan starts as RGB at 300.
    QCOMPARE(ImagesOf(f.path("scan.pdf")), QStringList{"rgb 300"});

    // Prepress alone keeps the scan's resolution and colour.
    const Finished run
        = f.run({"-p", "prepress", "--dpi=40", "--grey", "--jpeg-quality=40", "-o", "out",
                 "scan.pdf"});

    QVERIFY2(run.exitCode == 0, run.err.constData());
    // The settings given reached Ghostscript: grey at 40.
    QCOMPARE(ImagesOf(f.path("out/scan-reduced.pdf")), QStringList{"gray 40"});
}

void TestCli::targetSize_boundsTheRuns_andSaysWhy_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("runs");
    QTest::addColumn<bool>("fits");
    // One run when the first result already fits.
    QTest::newRow("fits after the first run") << "1G" << 1 << true;
    // The stand-in makes the same size every time: the search gives up.
    QTest::newRow("cannot fit") << "100" << 5 << false;
}

void TestCli::targetSize_boundsTheRuns_andSaysWhy()
{
    QFETCH(QString, target);
    QFETCH(int, runs);
    QFETCH(bool, fits);
    CliFixture f;
    const QString cli = f.fakeProgram("echo run >> '@LOGS@/runs'\n" + kQuickGhostscript);
    f.pdf("a.pdf", 2);

    const Finished run = f.run({"--json", "--target-size=" + target, "-o", "out", "a.pdf"}, cli);

    // A missed target still exits with 0 and counts as reduced; only the reason tells it was
    // missed.
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(ReadFile(f.logs.path(QStringLiteral("runs"))).count('\n'), runs);
    const QJsonObject file = jsonLines(run.out).first();
    QCOMPARE(file["status"].toString(), QStringLiteral("reduced"));
    const qint64 size = QFileInfo(f.path("out/a-reduced.pdf")).size();
    // The reason names the target, 100 bytes, and the size reached.
    QCOMPARE(file["reason"].toString(), fits ? QString() : TargetMissedReason(100, size));
}

// QTEST_GUILESS_MAIN makes a core application: these tests need no widgets.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
