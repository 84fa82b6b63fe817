// SPDX-License-Identifier: GPL-3.0-or-later
// The helper reads each file of a job once: a file it read or wrote is
// answered from the objects it holds, even when the file on disk has changed
// since; what a request changed is read again. Each answer tells the
// processor time of its phases.
#include "reduce/HelperProtocol.h"
#include "support/CorePdf.h"
#include "support/FeaturePdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <optional>
#include <utility>

namespace {

using namespace HelperProtocol;

const QString kSqueeze = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/tollhaven-squeeze");
const QString kGhostscript = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/ps/gs");

// A request, the file spoiled on disk just before it, and what its answer
// says: whether it went well, the pages, whether what it names is encrypted,
// the phases that took processor time, and whether a rewrite's output is
// there (each left unchecked when not given).
struct Step
{
    What what;
    bool ok = true;
    QString spoil;
    std::optional<int> pages;
    std::optional<bool> encrypted;
    std::optional<QStringList> cpu;
    std::optional<bool> made;
};

Step asking(What what, bool ok = true)
{
    Step step;
    step.what = std::move(what);
    step.ok = ok;
    return step;
}

Step check(const char* file, bool text, bool ok)
{
    return asking(Check{QString::fromUtf8(file), text}, ok);
}

Step rewrite(const char* in, const char* out, qint64 beat = -1)
{
    return asking(Rewrite{QString::fromUtf8(in), QString::fromUtf8(out), beat});
}

Step restore(const char* from, const char* onto, const char* out)
{
    return asking(
        Restore{QString::fromUtf8(from), QString::fromUtf8(onto), QString::fromUtf8(out)});
}

Step pages(Step step, int count)
{
    step.pages = count;
    return step;
}

Step encrypted(Step step, bool is)
{
    step.encrypted = is;
    return step;
}

Step spoiled(Step step, const char* file)
{
    step.spoil = QString::fromUtf8(file);
    return step;
}

Step cpu(Step step, QStringList phases)
{
    step.cpu = phases;
    return step;
}

// A rewrite under a size: whether it was made, or could not come under it.
Step made(Step step, bool is)
{
    step.made = is;
    step.ok = is;
    return step;
}

// The file replaced by one that is no PDF, as a program that writes files
// whole replaces one.
void spoil(const QString& path)
{
    QFile file(path + QStringLiteral(".new"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no longer a PDF\n");
    file.close();
    QCOMPARE(std::rename(QFile::encodeName(file.fileName()).constData(),
                         QFile::encodeName(path).constData()),
             0);
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestSqueezeRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void job_data();
    void job();

private:
    QTemporaryDir m_dir;
};

void TestSqueezeRequests::initTestCase()
{
    // A document Ghostscript drops much of, and what Ghostscript makes of it.
    MakeFeaturePdf(m_dir.filePath(QStringLiteral("input.pdf")));
    QProcess gs;
    gs.start(kGhostscript,
             {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
              QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-dPDFSETTINGS=/screen"),
              QStringLiteral("-sOutputFile=") + m_dir.filePath(QStringLiteral("gs.pdf")),
              m_dir.filePath(QStringLiteral("input.pdf"))});
    QVERIFY(gs.waitForFinished(60000));
    QCOMPARE(gs.exitCode(), 0);
    // Opens without a password, and keeps its owner's restrictions.
    MakeEncryptedPdf(m_dir.filePath(QStringLiteral("input.pdf")),
                     m_dir.filePath(QStringLiteral("locked.pdf")), QString());
}

void TestSqueezeRequests::job_data()
{
    QTest::addColumn<QList<Step>>("steps");
    const QString inventory = QStringLiteral("inventory");
    const QString read = QStringLiteral("read");
    const QString text = QStringLiteral("text");
    const QString restoring = QStringLiteral("restore");
    const QString write = QStringLiteral("write");
    QTest::newRow("as the engine asks, every file spoiled once held") << QList<Step>{
        cpu(pages(check("input.pdf", true, true), 3), {inventory, read, text}),
        cpu(spoiled(restore("input.pdf", "gs.pdf", "gs.restored.pdf"), "input.pdf"),
            {inventory, read, restoring, write}),
        cpu(pages(spoiled(check("gs.restored.pdf", true, true), "gs.restored.pdf"), 3), {text}),
        cpu(rewrite("gs.restored.pdf", "gs.rewritten.pdf"),
            {QStringLiteral("deflate"), QStringLiteral("fonts"), QStringLiteral("merge"), write}),
        cpu(pages(spoiled(check("gs.rewritten.pdf", false, true), "gs.rewritten.pdf"), 3),
            {inventory}),
        cpu(pages(check("gs.rewritten.pdf", false, true), 3), {}),
    };
    QTest::newRow("an input's encryption goes with what is made of it") << QList<Step>{
        encrypted(check("locked.pdf", false, true), true),
        restore("locked.pdf", "gs.pdf", "gs.restored.pdf"),
        encrypted(check("gs.restored.pdf", false, true), true),
        rewrite("gs.restored.pdf", "gs.rewritten.pdf"),
        encrypted(check("gs.rewritten.pdf", false, true), true),
        encrypted(check("gs.pdf", false, true), false),
    };
    QTest::newRow("a file rewritten is read again") << QList<Step>{
        pages(check("input.pdf", false, true), 3),
        rewrite("input.pdf", "input.rewritten.pdf"),
        spoiled(check("input.pdf", false, false), "input.pdf"),
        pages(spoiled(check("input.rewritten.pdf", false, true), "input.rewritten.pdf"), 3),
    };
    QTest::newRow("given back from an input since rewritten, it is read again") << QList<Step>{
        restore("input.pdf", "gs.pdf", "gs.restored.pdf"),
        rewrite("input.pdf", "input.rewritten.pdf"),
        spoiled(check("gs.restored.pdf", false, false), "gs.restored.pdf"),
    };
    // Its first pass writes some thousand bytes.
    QTest::newRow("a rewrite that cannot come under its target is not made") << QList<Step>{
        cpu(made(rewrite("input.pdf", "input.rewritten.pdf", 100), false),
            {QStringLiteral("deflate"), QStringLiteral("fonts"), QStringLiteral("merge"), read,
             write}),
        made(rewrite("input.pdf", "input.rewritten.pdf", 100000000), true),
    };
    QTest::newRow("Ghostscript's output read for the restore is read again") << QList<Step>{
        cpu(restore("input.pdf", "gs.pdf", "gs.restored.pdf"), {inventory, read, restoring, write}),
        cpu(pages(check("gs.pdf", false, true), 3), {inventory, read}),
    };
}

void TestSqueezeRequests::job()
{
    QFETCH(QList<Step>, steps);
    // Each row works on fresh copies of the files.
    QTemporaryDir work;
    for (const QString& name :
         {QStringLiteral("input.pdf"), QStringLiteral("locked.pdf"), QStringLiteral("gs.pdf")})
        QVERIFY(QFile::copy(m_dir.filePath(name), work.filePath(name)));
    QProcess helper;
    helper.setWorkingDirectory(work.path());
    helper.start(kSqueeze, {});
    QVERIFY(helper.waitForStarted());

    for (int i = 0; i < steps.size(); ++i) {
        const Step& step = steps.at(i);
        if (!step.spoil.isEmpty())
            spoil(work.filePath(step.spoil));
        // Ids the helper has not seen in order, as any may come.
        const QByteArray request = ToLine({100 - i, step.what});
        helper.write(request);
        while (!helper.canReadLine())
            QVERIFY2(helper.waitForReadyRead(60000), helper.readAllStandardError().constData());
        const QByteArray line = helper.readLine();
        const QByteArray shown = request.trimmed() + " -> " + line.trimmed();
        const std::optional<Answer> answer = AnswerFromLine(line);
        QVERIFY2(answer, shown.constData());
        QVERIFY2(answer->id == 100 - i, shown.constData());
        QVERIFY2(answer->ok() == step.ok, shown.constData());
        if (step.pages)
            QVERIFY2(answer->pages == *step.pages, shown.constData());
        if (step.encrypted)
            QVERIFY2(!answer->encryption.isEmpty() == *step.encrypted, shown.constData());
        if (step.cpu)
            QVERIFY2(answer->cpu.keys() == *step.cpu, shown.constData());
        if (step.made) {
            QVERIFY2((answer->failure == Failure::CannotWin) == !*step.made, shown.constData());
            QVERIFY2(QFileInfo::exists(work.filePath(std::get<Rewrite>(step.what).out))
                         == *step.made,
                     shown.constData());
        }
    }
    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished(60000));
}

QTEST_MAIN(TestSqueezeRequests)
#include "tst_squeezerequests.moc"
