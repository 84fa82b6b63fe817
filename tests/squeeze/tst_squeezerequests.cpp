// SPDX-License-Identifier: GPL-3.0-or-later
// The helper reads each file of a job once: a file it read or wrote is
// answered from the objects it holds, even when the file on disk has changed
// since; what a request changed is read again. Each answer tells the
// processor time of its phases.
#include "support/CorePdf.h"
#include "support/FeaturePdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

const QString kSqueeze = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/tollhaven-squeeze");
const QString kGhostscript = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/ps/gs");

// What a test step says besides its request.
const QStringList kExpectations{QStringLiteral("spoil"), QStringLiteral("ok"),
                                QStringLiteral("pages"), QStringLiteral("encrypted"),
                                QStringLiteral("cpu"), QStringLiteral("cannotWin"),
                                QStringLiteral("made")};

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

QJsonArray steps(const char* json)
{
    return QJsonDocument::fromJson(json).array();
}

} // namespace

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
    // Each step: a request; the file spoiled on disk just before it; and what
    // its answer says: whether it went well, the pages, and the phases that
    // took processor time.
    QTest::addColumn<QJsonArray>("steps");
    QTest::newRow("as the engine asks, every file spoiled once held") << steps(R"([
        {"do": "check", "file": "input.pdf", "text": true,
         "ok": true, "pages": 3, "cpu": ["inventory", "read", "text"]},
        {"spoil": "input.pdf",
         "do": "restore", "from": "input.pdf", "onto": "gs.pdf", "out": "gs.restored.pdf",
         "ok": true, "cpu": ["inventory", "read", "restore", "write"]},
        {"spoil": "gs.restored.pdf", "do": "check", "file": "gs.restored.pdf", "text": true,
         "ok": true, "pages": 3, "cpu": ["text"]},
        {"do": "rewrite", "in": "gs.restored.pdf", "out": "gs.rewritten.pdf",
         "ok": true, "cpu": ["deflate", "fonts", "merge", "write"]},
        {"spoil": "gs.rewritten.pdf", "do": "check", "file": "gs.rewritten.pdf", "text": false,
         "ok": true, "pages": 3, "cpu": ["inventory"]},
        {"do": "check", "file": "gs.rewritten.pdf", "text": false,
         "ok": true, "pages": 3, "cpu": []}
    ])");
    QTest::newRow("an input's encryption goes with what is made of it") << steps(R"([
        {"do": "check", "file": "locked.pdf", "ok": true, "encrypted": true},
        {"do": "restore", "from": "locked.pdf", "onto": "gs.pdf", "out": "gs.restored.pdf",
         "ok": true},
        {"do": "check", "file": "gs.restored.pdf", "ok": true, "encrypted": true},
        {"do": "rewrite", "in": "gs.restored.pdf", "out": "gs.rewritten.pdf", "ok": true},
        {"do": "check", "file": "gs.rewritten.pdf", "ok": true, "encrypted": true},
        {"do": "check", "file": "gs.pdf", "ok": true, "encrypted": false}
    ])");
    QTest::newRow("a file rewritten is read again") << steps(R"([
        {"do": "check", "file": "input.pdf", "ok": true, "pages": 3},
        {"do": "rewrite", "in": "input.pdf", "out": "input.rewritten.pdf", "ok": true},
        {"spoil": "input.pdf", "do": "check", "file": "input.pdf", "ok": false},
        {"spoil": "input.rewritten.pdf", "do": "check", "file": "input.rewritten.pdf",
         "ok": true, "pages": 3}
    ])");
    QTest::newRow("given back from an input since rewritten, it is read again") << steps(R"([
        {"do": "restore", "from": "input.pdf", "onto": "gs.pdf", "out": "gs.restored.pdf",
         "ok": true},
        {"do": "rewrite", "in": "input.pdf", "out": "input.rewritten.pdf", "ok": true},
        {"spoil": "gs.restored.pdf", "do": "check", "file": "gs.restored.pdf", "ok": false}
    ])");
    // Its first pass writes some thousand bytes.
    QTest::newRow("a rewrite that cannot come under its target is not made") << steps(R"([
        {"do": "rewrite", "in": "input.pdf", "out": "input.rewritten.pdf", "beat": 100,
         "ok": false, "cannotWin": true, "made": false, "cpu": ["deflate", "fonts", "merge",
         "read", "write"]},
        {"do": "rewrite", "in": "input.pdf", "out": "input.rewritten.pdf", "beat": 100000000,
         "ok": true, "made": true}
    ])");
    QTest::newRow("Ghostscript's output read for the restore is read again") << steps(R"([
        {"do": "restore", "from": "input.pdf", "onto": "gs.pdf", "out": "gs.restored.pdf",
         "ok": true, "cpu": ["inventory", "read", "restore", "write"]},
        {"do": "check", "file": "gs.pdf", "ok": true, "pages": 3,
         "cpu": ["inventory", "read"]}
    ])");
}

void TestSqueezeRequests::job()
{
    QFETCH(QJsonArray, steps);
    // Each row works on fresh copies of the files.
    QTemporaryDir work;
    for (const QString& name :
         {QStringLiteral("input.pdf"), QStringLiteral("locked.pdf"), QStringLiteral("gs.pdf")})
        QVERIFY(QFile::copy(m_dir.filePath(name), work.filePath(name)));
    QProcess helper;
    helper.setWorkingDirectory(work.path());
    helper.start(kSqueeze, {});
    QVERIFY(helper.waitForStarted());

    for (const QJsonValue& value : std::as_const(steps)) {
        const QJsonObject step = value.toObject();
        QJsonObject request = step;
        for (const QString& key : kExpectations)
            request.remove(key);
        if (step.contains(QLatin1String("spoil")))
            spoil(work.filePath(step.value(QLatin1String("spoil")).toString()));
        helper.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        while (!helper.canReadLine())
            QVERIFY2(helper.waitForReadyRead(60000), helper.readAllStandardError().constData());
        const QJsonObject answer = QJsonDocument::fromJson(helper.readLine()).object();
        const QByteArray shown = QJsonDocument(request).toJson(QJsonDocument::Compact) + " -> "
                                 + QJsonDocument(answer).toJson(QJsonDocument::Compact);

        QVERIFY2(answer.value(QLatin1String("ok")) == step.value(QLatin1String("ok")),
                 shown.constData());
        if (step.contains(QLatin1String("cannotWin")))
            QVERIFY2(answer.value(QLatin1String("cannotWin"))
                         == step.value(QLatin1String("cannotWin")),
                     shown.constData());
        if (step.contains(QLatin1String("made")))
            QVERIFY2(QFileInfo::exists(work.filePath(step.value(QLatin1String("out")).toString()))
                         == step.value(QLatin1String("made")).toBool(),
                     shown.constData());
        if (step.contains(QLatin1String("pages")))
            QVERIFY2(answer.value(QLatin1String("pages")) == step.value(QLatin1String("pages")),
                     shown.constData());
        if (step.contains(QLatin1String("encrypted")))
            QVERIFY2(!answer.value(QLatin1String("encryption")).toString().isEmpty()
                         == step.value(QLatin1String("encrypted")).toBool(),
                     shown.constData());
        QVERIFY2(answer.value(QLatin1String("cpu")).isObject(), shown.constData());
        if (step.contains(QLatin1String("cpu"))) {
            QStringList expected;
            for (const QJsonValue& phase : step.value(QLatin1String("cpu")).toArray())
                expected << phase.toString();
            QVERIFY2(answer.value(QLatin1String("cpu")).toObject().keys() == expected,
                     shown.constData());
        }
    }
    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished(60000));
}

QTEST_MAIN(TestSqueezeRequests)
#include "tst_squeezerequests.moc"
