// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CancelToken.h"
#include "platform/ProgramError.h"
#include "results/OutputPlan.h"
#include "results/ResultSummary.h"
#include "results/SaveResults.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A source that gives `size` bytes and then, at its end, does what `atEnd`
// says: true for an ordinary end, false for a read error. One that is not
// sequential claims `claimed` bytes, however many it gives.
class ScriptedSource final : public QIODevice
{
public:
    // Leaves `size` bytes to give; a negative `claimed` makes the source sequential, and any other
    // value becomes the size it reports, which may differ from what it gives.
    ScriptedSource(qint64 size, std::function<bool()> atEnd, qint64 claimed = -1)
        : m_left(size)
        , m_claimed(claimed)
        , m_atEnd(std::move(atEnd))
    {
        // Opened here so the source is readable as soon as it is built; Unbuffered makes every
        // read reach readData, so the end callback runs at the moment a reader reaches the end,
        // not when a buffer fills.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return m_claimed < 0; }
    // A sequential source has no known length and falls back to the base size; one that is not
    // sequential reports `claimed`, so a reader comparing bytes read against size() can spot a
    // source that ends short.
    qint64 size() const override { return m_claimed < 0 ? QIODevice::size() : m_claimed; }

protected:
    // Fills the buffer with 'x' until `m_left` reaches zero; after that, every call asks `m_atEnd`
    // again, so the callback can run more than once.
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_left == 0) {
            if (m_atEnd())
                return 0;
            // A false from the callback becomes a read failure with this error text, as a failing
            // disk read would give.
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 given = std::min(maxSize, m_left);
        std::memset(data, 'x', size_t(given));
        m_left -= given;
        return given;
    }
    // Writing always fails, since the source is read-only.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_left;
    qint64 m_claimed;
    std::function<bool()> m_atEnd;
};

// Masks st_mode to 07777, keeping the permission, set-id and sticky bits and dropping the file
// type, so 0600 compares directly; ::stat follows links, so for a link this is the mode of the
// file it leads to; -1 means nothing could be stat'ed.
int modeOf(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Lists hidden and system entries too, so any hidden leftover copy shows up; the sort keeps
// comparisons independent of directory order.
QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                               | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A name of exactly `bytes` bytes that ends in ".pdf".
QString nameOfBytes(int bytes)
{
    // Both parts are ASCII, so characters and bytes match: nameOfBytes(255) is 251 'n's plus
    // ".pdf"; `bytes` must be at least 4.
    return QString(bytes - 4, QLatin1Char('n')) + QStringLiteral(".pdf");
}

// Builds a finished job whose input is "/in/<index>.pdf", the prefix the failure lines expected
// below start with.
JobResult jobResult(int index, JobOutcome outcome, qint64 before, qint64 after,
                    const QString& reason = QString())
{
    JobResult result;
    result.index = index;
    result.input = QStringLiteral("/in/%1.pdf").arg(index);
    result.outcome = outcome;
    result.reason = reason;
    result.sizeBefore = before;
    result.sizeAfter = after;
    return result;
}

} // namespace

// Each slot ending in _data supplies the rows that QtTest feeds to the slot of the same name
// without it, one run per row.
class TestSaveResults : public QObject
{
    Q_OBJECT

private slots:
    void outputName_data();
    void outputName();
    void outputName_fitsTheNameLimit_data();
    void outputName_fitsTheNameLimit();
    void distinctNames_data();
    void distinctNames();
    void save_data();
    void save();
    void save_newFile_getsTheUmasksMode();
    void save_newFile_getsItsInputsMode();
    void planOutputs_followsTheFrontEndsPolicy_data();
    void planOutputs_followsTheFrontEndsPolicy();
    void saveAll_cancelled_savesNothing();
    void save_replacingAnotherUsersFile_givesItNothing();
    void save_belowTheOutputFolder_data();
    void save_belowTheOutputFolder();
    void inPlace_fileNotTheUsersToReplace_isLeftAlone_data();
    void inPlace_fileNotTheUsersToReplace_isLeftAlone();
    void save_killedBeforePlacing_leavesNothing_data();
    void save_killedBeforePlacing_leavesNothing();
    void save_removesOldHiddenCopiesOfTheUsers();
    void save_onAFullDisk_leavesTheOriginal();
    void save_readErrorMidCopy_leavesDestination_data();
    void save_readErrorMidCopy_leavesDestination();
    void save_fileAppearingWhileKept_isLeftAlone();
    void save_refusedJustBeforePlacing_leavesTheOriginal();
    void save_ofMissingHoldingCopy_leavesDestination();
    void save_longestName_inBothNamings();
    void defaultFolder_data();
    void defaultFolder();
    void createFolder_makesParents_orSaysWhy();
    void savedText_data();
    void savedText();
    void totals_countEveryOutcome();
};

// Each row gives a name and its expected outputs with no suffix, with the reduced suffix, and with
// the suffix and copy number 3.
void TestSaveResults::outputName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("same");
    QTest::addColumn<QString>("reduced");
    QTest::addColumn<QString>("third");
    QTest::newRow("plain") << "Report.pdf"
                           << "Report.pdf"
                           << "Report-reduced.pdf"
                           << "Report-reduced (3).pdf";
    QTest::newRow("case kept") << "Report.PDF"
                               << "Report.PDF"
                               << "Report-reduced.PDF"
                               << "Report-reduced (3).PDF";
    QTest::newRow("several dots") << "minutes.2024.final.pdf"
                                  << "minutes.2024.final.pdf"
                                  << "minutes.2024.final-reduced.pdf"
                                  << "minutes.2024.final-reduced (3).pdf";
    // The suffix goes before the last dot even when nothing follows it, so "notes." keeps its
    // trailing dot.
    QTest::newRow("ends with a dot") << "notes."
                                     << "notes."
                                     << "notes-reduced."
                                     << "notes-reduced (3).";
    QTest::newRow("no dot") << "README"
                            << "README"
                            << "README-reduced"
                            << "README-reduced (3)";
    // The leading dot of a hidden name does not count as the extension dot; the suffix goes before
    // ".pdf".
    QTest::newRow("hidden name") << ".scan.pdf"
                                 << ".scan.pdf"
                                 << ".scan-reduced.pdf"
                                 << ".scan-reduced (3).pdf";
}

void TestSaveResults::outputName()
{
    QFETCH(QString, name);
    QFETCH(QString, same);
    QFETCH(QString, reduced);
    QFETCH(QString, third);
    // With no suffix and no number, the name comes back unchanged.
    QCOMPARE(MakeOutputName(name), same);
    QCOMPARE(MakeOutputName(name, kReducedSuffix), reduced);
    QCOMPARE(MakeOutputName(name, kReducedSuffix, 3), third);
}

// Each row gives an overlong name, a suffix and copy number, and the ending the cut name must
// keep.
void TestSaveResults::outputName_fitsTheNameLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("copy");
    QTest::addColumn<QString>("ending");
    // 251 'n's plus ".pdf" is the input; the row expects the name to keep its ".pdf" and at least
    // "nnnn" before it.
    QTest::newRow("255 bytes, own name") << nameOfBytes(255) << "" << 1 << "nnnn.pdf";
    QTest::newRow("255 bytes, reduced") << nameOfBytes(255) << "-reduced" << 1 << "n-reduced.pdf";
    QTest::newRow("255 bytes, numbered") << nameOfBytes(255) << "" << 12 << "n (12).pdf";
    // Two bytes a character: a cut never splits one.
    QTest::newRow("accented") << QString(125, QChar(0xe9)) + QStringLiteral(".pdf") << "-reduced"
                              << 1 << QStringLiteral("\u00e9-reduced.pdf");
    // Four bytes and two UTF-16 units a character.
    QTest::newRow("beyond the basic plane")
        << QStringLiteral("\U0001F600").repeated(60) + QStringLiteral(".pdf") << "-reduced" << 2
        << QStringLiteral("\U0001F600-reduced (2).pdf");
}

void TestSaveResults::outputName_fitsTheNameLimit()
{
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    QFETCH(int, copy);
    QFETCH(QString, ending);
    const QString output = MakeOutputName(name, suffix, copy);
    // The name must fit kMaxNameBytes and fall short of it by fewer than 4 bytes, since dropping
    // whole characters of at most 4 bytes never wastes more than 3.
    QVERIFY2(QFile::encodeName(output).size() <= kMaxNameBytes, qPrintable(output));
    QVERIFY2(QFile::encodeName(output).size() > kMaxNameBytes - 4, qPrintable(output));
    QVERIFY2(output.endsWith(ending), qPrintable(output));
    // A lone surrogate left by a split UTF-16 pair would not survive the round trip through UTF-8,
    // so this catches a cut inside a character.
    QCOMPARE(QString::fromUtf8(output.toUtf8()), output);
}

// Each row gives the input names of one run, a suffix, and the distinct output names expected in
// input order.
void TestSaveResults::distinctNames_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("outputs");
    QTest::newRow("all different")
        << QStringList{"a.pdf", "b.pdf"} << "" << QStringList{"a.pdf", "b.pdf"};
    // Two inputs of one name from different folders would land on one output; the second gets "
    // (2)" before the extension.
    QTest::newRow("one name from two folders") << QStringList{"report.pdf", "report.pdf"} << ""
                                               << QStringList{"report.pdf", "report (2).pdf"};
    QTest::newRow("three, reduced")
        << QStringList{"a.pdf", "a.pdf", "a.pdf"} << "-reduced"
        << QStringList{"a-reduced.pdf", "a-reduced (2).pdf", "a-reduced (3).pdf"};
    // A number never takes the name another input has on its own.
    QTest::newRow("a later input owns the number")
        << QStringList{"a.pdf", "a.pdf", "a (2).pdf"} << ""
        << QStringList{"a.pdf", "a (3).pdf", "a (2).pdf"};
    // Names that differ only in letter case count as a clash; the second keeps its own case and
    // extension and gets the number.
    QTest::newRow("letter case alone") << QStringList{"Report.pdf", "report.PDF"} << ""
                                       << QStringList{"Report.pdf", "report (2).PDF"};
}

void TestSaveResults::distinctNames()
{
    QFETCH(QStringList, inputs);
    QFETCH(QString, suffix);
    QFETCH(QStringList, outputs);
    QCOMPARE(DistinctOutputNames(inputs, suffix), outputs);
}

// Each row says what stands at the destination, whether it may be replaced, and the outcome,
// content and mode expected afterwards.
void TestSaveResults::save_data()
{
    QTest::addColumn<QString>("there"); // what is at the destination before
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("outcome");      // a SaveOutcome, or -1 when refused
    QTest::addColumn<QByteArray>("after"); // read through the destination
    QTest::addColumn<int>("mode");         // of the file read, -1 for none
    // Outcomes are stored as ints so a refusal can be written as -1 in the same column.
    const int written = int(SaveOutcome::Written);
    const int replaced = int(SaveOutcome::Replaced);
    const int left = int(SaveOutcome::LeftAlone);
    QTest::newRow("nothing") << "nothing" << true << written << QByteArray("reduced") << -1;
    QTest::newRow("a 0600 file, replaced")
        << "private file" << true << replaced << QByteArray("reduced") << 0600;
    QTest::newRow("a 0600 file, kept")
        << "private file" << false << left << QByteArray("original") << 0600;
    QTest::newRow("a 0750 file, replaced")
        << "group file" << true << replaced << QByteArray("reduced") << 0750;
    // Replacing through the user's own link writes the file it leads to, whose mode 0600 is kept,
    // and the link stays a link.
    QTest::newRow("a link to an own file")
        << "link to file" << true << replaced << QByteArray("reduced") << 0600;
    QTest::newRow("a link to an own file, kept")
        << "link to file" << false << left << QByteArray("original") << 0600;
    // With replacing allowed, a link that leads nowhere is refused; when keeping, it is left
    // alone.
    QTest::newRow("a link to nothing") << "dangling link" << true << -1 << QByteArray() << -1;
    QTest::newRow("a link to nothing, kept")
        << "dangling link" << false << left << QByteArray() << -1;
    QTest::newRow("a link to a folder") << "link to folder" << true << -1 << QByteArray() << -1;
    // Rows needing another user's file or link are skipped unless the test runs as the superuser.
    QTest::newRow("a link to another user's file")
        << "link to another's file" << true << -1 << QByteArray("original") << 0644;
    QTest::newRow("another user's link to an own file")
        << "link to file, not own" << true << -1 << QByteArray("original") << 0600;
    // A link the user owns, but in a folder everyone may write, is refused, as is a link to a
    // folder, a folder, or a read-only file.
    QTest::newRow("an own link in a folder all may write")
        << "link to file in shared folder" << true << -1 << QByteArray("original") << 0600;
    QTest::newRow("a folder") << "folder" << true << -1 << QByteArray() << -1;
    QTest::newRow("a read-only file")
        << "read-only file" << true << -1 << QByteArray("original") << 0400;
}

// Builds the row's situation at Report.pdf, saves the holding copy over it, then checks the
// outcome, content, mode, and that no stray files appear in either folder.
void TestSaveResults::save()
{
    QFETCH(QString, there);
    QFETCH(bool, replace);
    QFETCH(int, outcome);
    QFETCH(QByteArray, after);
    QFETCH(int, mode);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    // The holding copy lies in the same folder as the destination, so it is part of the entry list
    // compared at the end.
    const QString holding
        = WriteFile(dir.filePath(QStringLiteral("ocarrick12345678.pdf")), "reduced");
    const QString destination = dir.filePath(QStringLiteral("Report.pdf"));
    // Link targets live in a second temporary folder, so what a save does through a link can be
    // seen apart from the destination's folder.
    const QString target = elsewhere.filePath(QStringLiteral("target.pdf"));
    if (there == QLatin1String("private file")) {
        WriteFile(destination, "original", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else if (there == QLatin1String("group file")) {
        WriteFile(destination, "original");
        // 0750 is not a mode a fresh file would get, so the replaced file keeping it shows that
        // the old mode carries over.
        QVERIFY(::chmod(QFile::encodeName(destination).constData(), 0750) == 0);
    } else if (there == QLatin1String("read-only file")) {
        WriteFile(destination, "original", QFileDevice::ReadOwner);
    } else if (there == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(destination));
    } else if (there.startsWith(QLatin1String("link to"))
               || there == QLatin1String("dangling link")) {
        if (there == QLatin1String("link to folder")) {
            QVERIFY(QDir().mkdir(target));
        } else if (there != QLatin1String("dangling link")) {
            WriteFile(target, "original", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        if (there == QLatin1String("link to another's file")) {
            // Only the superuser can give a file away; CI runs as one.
            if (::geteuid() != 0)
                QSKIP("needs the superuser to make a file of another user");
            // Hands the target to a different owner and makes it readable to all.
            QVERIFY(::chown(QFile::encodeName(target).constData(), 65534, 65534) == 0);
            QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
        }
        QVERIFY(QFile::link(target, destination));
        if (there == QLatin1String("link to file, not own")) {
            if (::geteuid() != 0)
                QSKIP("needs the superuser to make a link of another user");
            // lchown changes the owner of the link itself, not the file it leads to.
            QVERIFY(::lchown(QFile::encodeName(destination).constData(), 65534, 65534) == 0);
        } else if (there.endsWith(QLatin1String("shared folder"))) {
            // 01777 lets everyone write in the folder, with the sticky bit set.
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 01777) == 0);
        }
    }
    // Taken after setup, so only changes made by the save show up.
    const QStringList entriesBefore = entries(dir.path());

    const ExistingFile existing = replace ? ExistingFile::Replace : ExistingFile::Keep;
    if (outcome < 0) {
        // A refusal must be reported as a ProgramError, not as an outcome.
        QVERIFY_THROWS_EXCEPTION(ProgramError, SaveCopy(holding, destination, existing));
    } else {
        QCOMPARE(int(SaveCopy(holding, destination, existing)), outcome);
    }

    // Read through the destination, so for a link this is the content of the file it leads to.
    QCOMPARE(ReadFile(destination), after);
    if (mode >= 0)
        QCOMPARE(modeOf(destination), mode);
    // When a save through a link is refused, the file it leads to must still hold its original
    // content.
    if (QFileInfo::exists(target) && !QFileInfo(target).isDir() && outcome < 0)
        QCOMPARE(ReadFile(target), QByteArray("original"));
    // A link stays a link, and nothing half written is left anywhere.
    QCOMPARE(QFileInfo(destination).isSymLink(), there.contains(QLatin1String("link")));
    // Only the "nothing" row may add an entry, the newly written Report.pdf; every other row must
    // leave the folder's entries as they were.
    QStringList expected = entriesBefore;
    if (there == QLatin1String("nothing"))
        expected
            = QStringList{QStringLiteral("Report.pdf"), QStringLiteral("ocarrick12345678.pdf")};
    QCOMPARE(entries(dir.path()), expected);
    // The second folder may hold no more than the target, so nothing half written was left beside
    // it.
    if (QFileInfo::exists(elsewhere.path()))
        QVERIFY(entries(elsewhere.path()).size() <= 1);
}

// With umask 027, a new file gets 0666 & ~027 = 0640.
void TestSaveResults::save_newFile_getsTheUmasksMode()
{
    QTemporaryDir dir;
    const QString holding = WriteFile(dir.filePath(QStringLiteral("held.pdf")), "reduced",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The previous umask is put back before the checks, so a failing comparison does not leave it
    // changed for later tests.
    const mode_t before = ::umask(027);
    const QString destination = dir.filePath(QStringLiteral("new.pdf"));
    const SaveOutcome outcome = SaveCopy(holding, destination);
    ::umask(before);
    QCOMPARE(int(outcome), int(SaveOutcome::Written));
    QCOMPARE(modeOf(destination), 0640);
}

// The input's own mode 0600, from NewFileModeFor, decides the new file's mode rather than the
// holding copy's mode.
void TestSaveResults::save_newFile_getsItsInputsMode()
{
    QTemporaryDir dir;
    const QString input = WriteFile(dir.filePath(QStringLiteral("private.pdf")), "input",
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString holding = WriteFile(dir.filePath(QStringLiteral("held.pdf")), "reduced");
    const QString destination = dir.filePath(QStringLiteral("private-reduced.pdf"));

    QCOMPARE(int(SaveCopy(holding, destination, ExistingFile::Keep, NewFileModeFor(input))),
             int(SaveOutcome::Written));

    QCOMPARE(modeOf(destination), 0600);
}

// Each row gives a clash policy, whether subfolders are kept, and, for each source, its
// destination below "out/" and its refusal text.
void TestSaveResults::planOutputs_followsTheFrontEndsPolicy_data()
{
    QTest::addColumn<int>("clashes");
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<QStringList>("planned"); // "destination|refusal", below the output folder
    const int number = int(OutputClash::Number);
    const int skip = int(OutputClash::Skip);
    // With subfolders dropped, all three sources map to a-reduced.pdf ignoring case, so they get
    // no number, (2) and (3), each keeping its own letter case.
    QTest::newRow("the window: clashes numbered")
        << number << false
        << QStringList{"a-reduced.pdf|", "A-reduced (2).pdf|", "a-reduced (3).pdf|"};
    // With clashes skipped, other/A.pdf clashes with in/a.pdf and is refused with that text, while
    // in/sub/a.pdf goes to sub/ and does not clash.
    QTest::newRow("the command line: subfolders kept, clashes skipped")
        << skip << true
        << QStringList{"a-reduced.pdf|",
                       "A-reduced.pdf|out/A-reduced.pdf is the result of in/a.pdf already",
                       "sub/a-reduced.pdf|"};
}

void TestSaveResults::planOutputs_followsTheFrontEndsPolicy()
{
    QFETCH(int, clashes);
    QFETCH(bool, subfolders);
    OutputPolicy policy;
    policy.folder = QStringLiteral("out");
    policy.suffix = kReducedSuffix;
    policy.clashes = OutputClash(clashes);
    policy.keepSubfolders = subfolders;
    // The second element places a source below its subfolder; the third is left empty here, and
    // later tests pass the holding copy there.
    const QList<OutputSource> sources{
        {"in/a.pdf", "", ""}, {"other/A.pdf", "", ""}, {"in/sub/a.pdf", "sub/", ""}};

    QStringList planned;
    for (const PlannedOutput& item : PlanOutputs(sources, policy))
        planned << item.destination.mid(4) + QLatin1Char('|') + item.refusal;

    QTEST(planned, "planned");
}

// A run cancelled before saving starts reports each item as not saved and does not even make the
// output folder.
void TestSaveResults::saveAll_cancelled_savesNothing()
{
    QTemporaryDir dir;
    const QString holding = WriteFile(dir.filePath(QStringLiteral("held.pdf")), "reduced");
    OutputPlan plan
        = PlanOutputs({{dir.filePath(QStringLiteral("a.pdf")), "", holding}},
                      OutputPolicy{dir.filePath(QStringLiteral("out")), "", false, false,
                                   OutputClash::Skip, ExistingFile::Keep, false});
    const CancelToken cancel;
    cancel.cancel();

    const QList<SaveReport> saved = SaveAll(plan, cancel);

    QCOMPARE(saved.size(), 1);
    QCOMPARE(int(saved[0].status), int(SaveStatus::NotSaved));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("out"))));
}

// A file owned by another user and open to all sits where the result goes; after replacing it, the
// result must belong to the current user with the input's mode 0600, so that user can read nothing
// that is saved.
void TestSaveResults::save_replacingAnotherUsersFile_givesItNothing()
{
    if (::geteuid() != 0)
        QSKIP("needs the superuser to make a file of another user");
    const uid_t other = OtherUser();
    QVERIFY2(other != uid_t(-1), "no other user could be made");
    QTemporaryDir dir;
    const QString input = WriteFile(dir.filePath(QStringLiteral("in.pdf")), "input",
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString holding = WriteFile(dir.filePath(QStringLiteral("held.pdf")), "reduced");
    // Planted where the result goes, open to everyone, by someone who would
    // read what the user saves over it.
    const QString destination = WriteFile(dir.filePath(QStringLiteral("theirs.pdf")), "original");
    QVERIFY(::chown(QFile::encodeName(destination).constData(), other, other) == 0);
    QVERIFY(::chmod(QFile::encodeName(destination).constData(), 0666) == 0);

    QCOMPARE(int(SaveCopy(holding, destination, ExistingFile::Replace, NewFileModeFor(input))),
             int(SaveOutcome::Replaced));

    struct stat info;
    QVERIFY(::stat(QFile::encodeName(destination).constData(), &info) == 0);
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(int(info.st_mode & 07777), 0600);
    QCOMPARE(ReadFile(destination), QByteArray("reduced"));
}

// Each row sets up "out/sub" and says whether saving "sub/report.pdf" may go ahead.
void TestSaveResults::save_belowTheOutputFolder_data()
{
    // Below the output folder "out", the sub-folder "sub" is what `below`
    // says; the result is saved at "sub/report.pdf", replacing what is there.
    QTest::addColumn<QString>("below");
    QTest::addColumn<bool>("saved");
    QTest::newRow("a folder") << "folder" << true;
    QTest::newRow("a missing folder, made") << "nothing" << true;
    QTest::newRow("the user's own link to the user's folder") << "own link" << true;
    QTest::newRow("another user's link to the user's folder") << "another's link" << false;
    QTest::newRow("the user's link in a folder all may write") << "own link, shared" << false;
    QTest::newRow("the user's link to another user's folder") << "link to another's" << false;
    QTest::newRow("a file") << "file" << false;
}

// A link below the output folder may be followed only when the user owns it, it lies in a folder
// others cannot write, and it leads to the user's own folder; a refused save must leave the folder
// it leads to untouched.
void TestSaveResults::save_belowTheOutputFolder()
{
    QFETCH(QString, below);
    QFETCH(bool, saved);
    const uid_t other = OtherUser();
    // Both rows whose names contain "another" need the superuser and a second user.
    if (below.contains(QLatin1String("another")) && (::geteuid() != 0 || other == uid_t(-1)))
        QSKIP("needs the superuser and another user");
    QTemporaryDir dir;
    const QString holding = WriteFile(dir.filePath(QStringLiteral("held.pdf")), "reduced");
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString sub = out + QStringLiteral("/sub");
    // The folder a link leads to, with a file the result would replace.
    const QString victim = dir.filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QDir().mkpath(victim));
    const QString victimFile = WriteFile(victim + QStringLiteral("/report.pdf"), "original");
    const QByteArray subPath = QFile::encodeName(sub);
    if (below == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(sub));
    } else if (below == QLatin1String("file")) {
        WriteFile(sub, "a file");
    } else if (below != QLatin1String("nothing")) {
        QVERIFY(QFile::link(victim, sub));
        if (below == QLatin1String("another's link"))
            QVERIFY(::lchown(subPath.constData(), other, other) == 0);
        else if (below == QLatin1String("own link, shared"))
            QVERIFY(::chmod(QFile::encodeName(out).constData(), 01777) == 0);
        else if (below == QLatin1String("link to another's"))
            QVERIFY(::chown(QFile::encodeName(victim).constData(), other, other) == 0);
    }

    OutputRoot root(out);
    if (saved) {
        // Through a link the save lands on Documents/report.pdf, which exists, so it is Replaced;
        // in a real or newly made folder it is Written.
        QCOMPARE(int(root.save(holding, QStringLiteral("sub/report.pdf"), ExistingFile::Replace,
                               0644)),
                 below.contains(QLatin1String("link")) ? int(SaveOutcome::Replaced)
                                                        : int(SaveOutcome::Written));
        QCOMPARE(ReadFile(sub + QStringLiteral("/report.pdf")), QByteArray("reduced"));
    } else {
        QVERIFY_THROWS_EXCEPTION(ProgramError,
                                 root.save(holding, QStringLiteral("sub/report.pdf"),
                                           ExistingFile::Replace, 0644));
        QCOMPARE(ReadFile(victimFile), QByteArray("original"));
        // No holding copy or partial file may be left in the folder the link leads to.
        QCOMPARE(entries(victim), QStringList{QStringLiteral("report.pdf")});
    }
    // Saving never turns a link into a folder or a folder into a link.
    QVERIFY(QFileInfo(sub).isSymLink() == below.contains(QLatin1String("link")));
}

// Each row says who owns the input, or whether it is read-only, and the refusal planning must give
// for saving over it in place.
void TestSaveResults::inPlace_fileNotTheUsersToReplace_isLeftAlone_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("the user's own") << "own" << "";
    QTest::newRow("another user's") << "another's" << kNotYours;
    QTest::newRow("the user's, read-only") << "read-only" << kNotWritable;
}

// The folder is shared and writable by the user, so only the file's owner and mode decide whether
// it may be replaced.
void TestSaveResults::inPlace_fileNotTheUsersToReplace_isLeftAlone()
{
    QFETCH(QString, file);
    QFETCH(QString, refusal);
    const uid_t other = OtherUser();
    if (file == QLatin1String("another's") && (::geteuid() != 0 || other == uid_t(-1)))
        QSKIP("needs the superuser and another user");
    QTemporaryDir dir;
    // A folder the user may write in, shared with others.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 01777) == 0);
    const QString holding = WriteFile(dir.filePath(QStringLiteral("held.pdf")), "reduced");
    const QString input = WriteFile(dir.filePath(QStringLiteral("a.pdf")), "original");
    const QByteArray path = QFile::encodeName(input);
    QVERIFY(::chmod(path.constData(), file == QLatin1String("read-only") ? 0444 : 0644) == 0);
    if (file == QLatin1String("another's"))
        QVERIFY(::chown(path.constData(), other, other) == 0);
    // Owner and mode are recorded so the checks can show that a save in place, done or refused,
    // keeps them both.
    struct stat before;
    QVERIFY(::stat(path.constData(), &before) == 0);
    OutputPolicy policy;
    policy.inPlace = true;

    // The in-place policy makes the input its own destination.
    const OutputPlan plan = PlanOutputs({{input, "", holding}}, policy);
    const QList<SaveReport> saved = SaveAll(plan, CancelToken());

    QCOMPARE(plan[0].refusal, refusal);
    // An empty refusal means the plan went ahead and the input now holds the result.
    QCOMPARE(int(saved[0].status),
             int(refusal.isEmpty() ? SaveStatus::Saved : SaveStatus::NotSaved));
    QCOMPARE(ReadFile(input), refusal.isEmpty() ? QByteArray("reduced") : QByteArray("original"));
    struct stat after;
    QVERIFY(::stat(path.constData(), &after) == 0);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_mode, before.st_mode);
}

void TestSaveResults::save_killedBeforePlacing_leavesNothing_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::newRow("a new file") << false;
    QTest::newRow("a replacement") << true;
}

// A child process saves with a hook that kills it with SIGKILL once the copy is whole, just before
// it would take the destination's place; the folder must look as before.
void TestSaveResults::save_killedBeforePlacing_leavesNothing()
{
    QFETCH(bool, replacing);
    QTemporaryDir dir;
    // 200 KiB is well beyond a single small write, so a real copy is under way when the hook
    // fires.
    const QString holding
        = WriteFile(dir.filePath(QStringLiteral("held.pdf")), QByteArray(200 * 1024, 'r'));
    const QString destination = dir.filePath(QStringLiteral("Report.pdf"));
    if (replacing)
        WriteFile(destination, "original");
    const QStringList before = entries(dir.path());
    // The copy is whole and flushed, and the process dies just before it
    // would take its place.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child uses _exit so it skips the exit handlers and buffered output it shares with the
    // parent.
    if (child == 0) {
        CopyExtras extras;
        extras.beforePlacing = [] { ::raise(SIGKILL); };
        try {
            // Exit status 0 or 1 would mean the hook never ran, which the WIFSIGNALED check
            // rejects.
            SaveCopy(holding, destination, ExistingFile::Replace, 0644, nullptr, &extras);
        } catch (const ProgramError&) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);

    QVERIFY(WIFSIGNALED(status));
    // Neither a new file nor a hidden copy may be left behind.
    QCOMPARE(entries(dir.path()), before);
    if (replacing)
        QCOMPARE(ReadFile(destination), QByteArray("original"));
}

// Saving into a folder removes old hidden copies owned by the user, and keeps recent ones, other
// names and other users' copies.
void TestSaveResults::save_removesOldHiddenCopiesOfTheUsers()
{
    QTemporaryDir dir;
    const QString holding = WriteFile(dir.filePath(QStringLiteral("held.pdf")), "reduced");
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // Writes a file and sets its modification time `age` seconds in the past; UTIME_OMIT leaves
    // the access time as it is.
    const auto plant = [&out](const char* name, qint64 age) {
        const QString path = WriteFile(out + QLatin1Char('/') + QLatin1String(name), "left");
        const timespec times[2]
            = {{0, UTIME_OMIT}, {std::time(nullptr) - static_cast<time_t>(age), 0}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    };
    // Sixty seconds past kLeftoverAgeSeconds, clearly old enough to count as left over; the
    // 5-second one is recent enough to belong to a save still running.
    const qint64 old = kLeftoverAgeSeconds + 60;
    plant(".tollhaven-Ab12Cd", old);         // a save killed long ago
    plant(".tollhaven-Ef34Gh", 5);           // one that may be under way
    plant(".tollhaven-notes.txt", old);      // not a name a save gives
    plant("report.pdf", old);
    const uid_t other = OtherUser();
    const bool another = ::geteuid() == 0 && other != uid_t(-1);
    if (another) {
        plant(".tollhaven-Ij56Kl", old);
        QVERIFY(::chown(QFile::encodeName(out + QStringLiteral("/.tollhaven-Ij56Kl")).constData(),
                        other, other)
                == 0);
    }

    OutputRoot root(out);
    QCOMPARE(int(root.save(holding, QStringLiteral("new.pdf"), ExistingFile::Keep, 0644)),
             int(SaveOutcome::Written));

    // Only the old hidden copy owned by the user is gone.
    QStringList expected{".tollhaven-Ef34Gh", ".tollhaven-notes.txt", "new.pdf", "report.pdf"};
    if (another)
        expected << ".tollhaven-Ij56Kl";
    expected.sort();
    QCOMPARE(entries(out), expected);
}

// A save that runs out of disk space must fail with an error and leave the file it would replace,
// and the folder, as they were.
void TestSaveResults::save_onAFullDisk_leavesTheOriginal()
{
    QTemporaryDir dir;
    const QString holding
        = WriteFile(dir.filePath(QStringLiteral("held.pdf")), QByteArray(256 * 1024, 'r'));
    const QString destination = WriteFile(dir.filePath(QStringLiteral("input.pdf")), "original");
    // A child whose files may not grow past 64 KiB sees the disk as full: its
    // writes fail with EFBIG.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Capping file size at 64 KiB below the 256 KiB copy makes writes fail partway; SIGXFSZ is
        // ignored so the write returns EFBIG instead of killing the child.
        const rlimit limit{64 * 1024, 64 * 1024};
        ::signal(SIGXFSZ, SIG_IGN);
        // 2 marks that the limit could not be set, so it is not mistaken for the expected failure
        // 1.
        int status = 2;
        if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
            try {
                SaveCopy(holding, destination, ExistingFile::Replace);
                status = 0;
            } catch (const ProgramError&) {
                status = 1;
            }
        }
        ::_exit(status);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);

    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1); // the save failed, and said so
    QCOMPARE(ReadFile(destination), QByteArray("original"));
    QCOMPARE(entries(dir.path()), (QStringList{"held.pdf", "input.pdf"}));
}

void TestSaveResults::save_readErrorMidCopy_leavesDestination_data()
{
    QTest::addColumn<qint64>("claimed");
    QTest::newRow("a read that fails") << qint64(-1);
    QTest::newRow("a file that ends short") << qint64(400000);
}

// Whether a read fails or a non-sequential source ends short of its claimed size, the save must
// throw and leave the destination as it was.
void TestSaveResults::save_readErrorMidCopy_leavesDestination()
{
    QFETCH(qint64, claimed);
    QTemporaryDir dir;
    const QString destination = WriteFile(dir.filePath(QStringLiteral("Report.pdf")), "original");
    // More than one buffer's worth is written before the read fails.
    ScriptedSource source(
        300000, [claimed] { return claimed >= 0; }, claimed);
    QVERIFY_THROWS_EXCEPTION(ProgramError, SaveCopy(source, destination, ExistingFile::Replace));
    QCOMPARE(ReadFile(destination), QByteArray("original"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Report.pdf")});
}

// When another file appears at the destination during the copy and replacing is off, the save
// keeps that file and removes its own copy.
void TestSaveResults::save_fileAppearingWhileKept_isLeftAlone()
{
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("Report.pdf"));
    // Someone saves a file of that name while the copy is being written.
    ScriptedSource source(1000, [&] {
        WriteFile(destination, "theirs");
        return true;
    });
    QCOMPARE(int(SaveCopy(source, destination, ExistingFile::Keep)), int(SaveOutcome::LeftAlone));
    QCOMPARE(ReadFile(destination), QByteArray("theirs"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Report.pdf")});
}

// An error thrown by the hook just before placing reaches the caller unchanged, and the original
// stays in place.
void TestSaveResults::save_refusedJustBeforePlacing_leavesTheOriginal()
{
    QTemporaryDir dir;
    const QString destination = WriteFile(dir.filePath(QStringLiteral("Report.pdf")), "original");
    const QString holding = WriteFile(dir.filePath(QStringLiteral("holding")), "the result");
    // In place, the file changed while its copy was written.
    bool asked = false;
    CopyExtras extras;
    extras.beforePlacing = [&asked] {
        asked = true;
        throw ProgramError(QStringLiteral("changed meanwhile"));
    };
    try {
        SaveCopy(holding, destination, ExistingFile::Replace, 0666, nullptr, &extras);
        QFAIL("the copy took the file's place");
    } catch (const ProgramError& error) {
        QCOMPARE(error.description(), QStringLiteral("changed meanwhile"));
    }
    QVERIFY(asked);
    QCOMPARE(ReadFile(destination), QByteArray("original"));
    // The holding copy is left in the folder; the save does not remove it when refused.
    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral("Report.pdf"), QStringLiteral("holding")}));
}

// A holding copy that cannot be read is an error and the destination is left as it was.
void TestSaveResults::save_ofMissingHoldingCopy_leavesDestination()
{
    QTemporaryDir dir;
    const QString destination = WriteFile(dir.filePath(QStringLiteral("Report.pdf")), "original");
    QVERIFY_THROWS_EXCEPTION(ProgramError,
                             SaveCopy(dir.filePath(QStringLiteral("missing.pdf")), destination));
    QCOMPARE(ReadFile(destination), QByteArray("original"));
}

// At the byte limit, both the unchanged name and the name cut to fit "-reduced" can be written new
// and then replaced.
void TestSaveResults::save_longestName_inBothNamings()
{
    QTemporaryDir dir;
    const QString holding = WriteFile(dir.filePath(QStringLiteral("held.pdf")), "reduced");
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkdir(out));
    const QString input = nameOfBytes(kMaxNameBytes);
    for (const QString& suffix : {QString(), kReducedSuffix}) {
        const QString destination = out + QLatin1Char('/') + MakeOutputName(input, suffix);
        // Saved new, then once more over itself.
        QCOMPARE(int(SaveCopy(holding, destination)), int(SaveOutcome::Written));
        QCOMPARE(int(SaveCopy(holding, destination)), int(SaveOutcome::Replaced));
        QCOMPARE(ReadFile(destination), QByteArray("reduced"));
    }
    // The two namings give two different files.
    QCOMPARE(entries(out).size(), 2);
}

// Each row lists the folders made in a fresh home and the one expected to be picked, given
// relative to home.
void TestSaveResults::defaultFolder_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("the desktop") << QStringList{"Desktop", "Documents"} << "Desktop/";
    QTest::newRow("no desktop") << QStringList{"Documents"} << "Documents/";
    // With neither folder present, the expected result is home itself followed by a slash.
    QTest::newRow("neither") << QStringList{} << "";
}

// HOME and XDG_CONFIG_HOME point into a temporary folder, so none of the real home's folders or
// settings are seen.
void TestSaveResults::defaultFolder()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, chosen);
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    for (const QString& folder : folders)
        QVERIFY(QDir(home.path()).mkdir(folder));
    const QString folder = DefaultOutputFolder();
    // The environment is put back before comparing, so a failure does not leave HOME on a folder
    // that is about to be removed.
    qputenv("HOME", oldHome);
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(folder, home.path() + QLatin1Char('/') + chosen);
}

// Makes missing parents, accepts a folder that exists already, and throws when a path leads below
// a file.
void TestSaveResults::createFolder_makesParents_orSaysWhy()
{
    QTemporaryDir dir;
    const QString nested = dir.filePath(QStringLiteral("a/b/c"));
    CreateOutputFolder(nested);
    QVERIFY(QFileInfo(nested).isDir());
    CreateOutputFolder(nested);
    const QString file = WriteFile(dir.filePath(QStringLiteral("file")), "x");
    QVERIFY_THROWS_EXCEPTION(ProgramError, CreateOutputFolder(file + QStringLiteral("/below")));
}

// Each row gives sizes before and after and the expected text.
void TestSaveResults::savedText_data()
{
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<QString>("text");
    // 1000 to 620 is 380 bytes less, 38 %.
    QTest::newRow("reduced") << qint64(1000) << qint64(620) << QStringLiteral("38 % smaller");
    // A change of 1 byte in 100000 is well below 1 % and shows as "<1 %" rather than 0.
    QTest::newRow("a little") << qint64(100000) << qint64(99999) << QStringLiteral("<1 % smaller");
    // 99.999 % shows as 99, never rounded up to 100.
    QTest::newRow("nearly all") << qint64(100000) << qint64(1) << QStringLiteral("99 % smaller");
    QTest::newRow("nothing") << qint64(500) << qint64(500) << QStringLiteral("same size");
    QTest::newRow("larger") << qint64(100) << qint64(105) << QStringLiteral("5 % larger");
    QTest::newRow("a little larger")
        << qint64(100000) << qint64(100001) << QStringLiteral("<1 % larger");
    // With no size before, no percentage can be worked out and the text is empty.
    QTest::newRow("no size") << qint64(0) << qint64(0) << QString();
}

void TestSaveResults::savedText()
{
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    QFETCH(QString, text);
    QCOMPARE(SavedText(before, after), text);
}

// One job of each ending plus one that never ended: only the four ended jobs are counted, and only
// failed and stopped ones give failure lines.
void TestSaveResults::totals_countEveryOutcome()
{
    const QList<JobResult> results{
        jobResult(0, JobOutcome::Reduced, 3 * 1024 * 1024, 1024 * 1024),
        jobResult(1, JobOutcome::Kept, 1024 * 1024, 1024 * 1024, QStringLiteral("nothing smaller")),
        jobResult(2, JobOutcome::Failed, 0, 0, QStringLiteral("needs a password")),
        jobResult(3, JobOutcome::Stopped, 0, 0, QStringLiteral("stopped")),
        JobResult(), // not ended
    };
    const RunTotals totals = TotalsOf(results);
    QCOMPARE(totals.reduced, 1);
    QCOMPARE(totals.kept, 1);
    QCOMPARE(totals.failed, 1);
    QCOMPARE(totals.stopped, 1);
    // Sizes come from the reduced and kept jobs only: 3 + 1 = 4 MiB before, 1 + 1 = 2 MiB after,
    // 50 % smaller.
    QCOMPARE(TotalsText(totals),
             QStringLiteral("1 reduced, 1 kept, 1 failed, 1 stopped \u00b7 4. MB \u2192 2. MB "
                            "(50 % smaller)"));
    QCOMPARE(FailureLines(results), (QStringList{QStringLiteral("/in/2.pdf: needs a password"),
                                                 QStringLiteral("/in/3.pdf: stopped")}));
    // With no jobs stopped and no sizes, the text leaves out the stopped count and the size part.
    QCOMPARE(TotalsText(TotalsOf({results[2]})), QStringLiteral("0 reduced, 0 kept, 1 failed"));
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this file.
QTEST_GUILESS_MAIN(TestSaveResults)
#include "tst_saveresults.moc"
