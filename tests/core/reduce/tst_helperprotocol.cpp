// SPDX-License-Identifier: GPL-3.0-or-later
// The program and its helper understand each other's lines, and the helper's
// client matches each answer to its request by id: an answer to a request
// that was never asked ends the helper.
#include "reduce/HelperProtocol.h"
#include "reduce/PdfHelper.h"
#include "support/TestFiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace HelperProtocol;

// Lets these types serve as QTest data columns.
Q_DECLARE_METATYPE(HelperProtocol::Request)
Q_DECLARE_METATYPE(HelperProtocol::Answer)

// Requests alike, for the comparison of what was read back.
namespace HelperProtocol {

// Each kind of request gets its own equality, so that read->what == request.what in
// request_isReadBack can compare whichever kind the row holds.
bool operator==(const Check& a, const Check& b)
{
    return a.file == b.file && a.text == b.text;
}
bool operator==(const Rewrite& a, const Rewrite& b)
{
    return a.in == b.in && a.out == b.out && a.beat == b.beat;
}
bool operator==(const Restore& a, const Restore& b)
{
    return a.from == b.from && a.onto == b.onto && a.out == b.out;
}

} // namespace HelperProtocol

namespace {

// Answers are compared field by field, the id included, so a round trip that drops or alters any
// field fails the row.
bool same(const Answer& a, const Answer& b)
{
    return a.id == b.id && a.failure == b.failure && a.reason == b.reason && a.cpu == b.cpu
           && a.pages == b.pages && a.inventory == b.inventory && a.isSigned == b.isSigned
           && a.encryption == b.encryption && a.text == b.text && a.blackPage == b.blackPage
           && a.restored == b.restored;
}

// The cpu times hold a fraction and a zero, so a round trip has to keep both exactly.
Answer answerWith(int id, Failure failure, const QString& reason)
{
    Answer answer = Failed(id, failure, reason);
    answer.cpu = {{QStringLiteral("read"), 1.5}, {QStringLiteral("write"), 0}};
    return answer;
}

} // namespace

class TestHelperProtocol : public QObject
{
    Q_OBJECT

private slots:
    void request_isReadBack_data();
    void request_isReadBack();
    void answer_isReadBack_data();
    void answer_isReadBack();
    void strangeLine_isNoMessage_data();
    void strangeLine_isNoMessage();
    void answers_areMatchedById_data();
    void answers_areMatchedById();
};

void TestHelperProtocol::request_isReadBack_data()
{
    QTest::addColumn<Request>("request");
    QTest::newRow("check with text") << Request{3, Check{QStringLiteral("../input.pdf"), true}};
    QTest::newRow("check") << Request{0, Check{QStringLiteral("gs.pdf"), false}};
    // A space and a non-ASCII character in the names must come back unchanged.
    QTest::newRow("rewrite") << Request{
        7, Rewrite{QStringLiteral("a b.pdf"), QStringLiteral("ü.pdf")}};
    // The size bound is 5 << 32 = 21474836480, past the 32-bit range, so the line must carry it
    // without loss.
    QTest::newRow("rewrite under a size")
        << Request{8, Rewrite{QStringLiteral("../input.pdf"), QStringLiteral("input.rewritten.pdf"),
                              qint64(5) << 32}};
    QTest::newRow("restore") << Request{12, Restore{QStringLiteral("../input.pdf"),
                                                    QStringLiteral("gs.pdf"),
                                                    QStringLiteral("gs.restored.pdf")}};
}

void TestHelperProtocol::request_isReadBack()
{
    QFETCH(Request, request);
    const QByteArray line = ToLine(request);
    // A request is exactly one line: one newline, at its end.
    QVERIFY(line.endsWith('\n'));
    QCOMPARE(line.count('\n'), 1);
    const std::optional<Request> read = RequestFromLine(line);
    QVERIFY(read);
    QCOMPARE(read->id, request.id);
    QVERIFY(read->what == request.what);
}

void TestHelperProtocol::answer_isReadBack_data()
{
    QTest::addColumn<Answer>("answer");
    Answer checked = answerWith(4, Failure::None, QString());
    checked.pages = 3;
    checked.inventory = {{QStringLiteral("outlines"), 2}};
    checked.isSigned = true;
    checked.encryption = QStringLiteral("AES-256");
    checked.text = QStringList{QStringLiteral("d1"), QStringLiteral("d2")};
    checked.blackPage = 0;
    QTest::newRow("a check's findings") << checked;
    Answer empty = answerWith(5, Failure::None, QString());
    // An empty word list must come back empty, the same as it went.
    empty.text = QStringList();
    QTest::newRow("a document without words") << empty;
    Answer restored = answerWith(6, Failure::None, QString());
    restored.restored = QStringList{QStringLiteral("bookmarks"), QStringLiteral("links")};
    QTest::newRow("what a restore gave back") << restored;
    const std::pair<const char*, Failure> failures[]
        = {{"needs a password", Failure::NeedsPassword},
           {"unreadable", Failure::Unreadable},
           {"helper ended", Failure::HelperEnded},
           {"gave up", Failure::GaveUp},
           {"too long", Failure::TooLong},
           {"cannot win", Failure::CannotWin}};
    // Every failure kind is tried with the same id and reason, so only the kind differs between
    // rows.
    for (const auto& [name, failure] : failures)
        QTest::newRow(name) << answerWith(8, failure, QStringLiteral("why"));
}

void TestHelperProtocol::answer_isReadBack()
{
    QFETCH(Answer, answer);
    const std::optional<Answer> read = AnswerFromLine(ToLine(answer));
    QVERIFY(read);
    QVERIFY(same(*read, answer));
}

void TestHelperProtocol::strangeLine_isNoMessage_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("not JSON") << QByteArray("Segmentation fault\n");
    QTest::newRow("an array") << QByteArray("[1]\n");
    QByteArray request = ToLine(Request{1, Check{QStringLiteral("a.pdf"), false}});
    // Each strange line starts from a well-formed request and spoils one part: the id's name, the
    // id's kind or the request's kind.
    QTest::newRow("without an id") << QByteArray(request).replace("\"id\":1", "\"x\":1");
    QTest::newRow("a fraction for an id") << QByteArray(request).replace("\"id\":1", "\"id\":1.5");
    QTest::newRow("an unknown request") << QByteArray(request).replace("check", "print");
}

void TestHelperProtocol::strangeLine_isNoMessage()
{
    QFETCH(QByteArray, line);
    QVERIFY(!RequestFromLine(line));
    // The line with the renamed request kind is checked only as a request; every other line must
    // be neither a request nor an answer.
    if (!line.contains("print"))
        QVERIFY(!AnswerFromLine(line));
}

void TestHelperProtocol::answers_areMatchedById_data()
{
    QTest::addColumn<QList<int>>("answeredIds");
    QTest::addColumn<QList<int>>("seenIds");
    QTest::addColumn<int>("failures");
    // Two requests, 0 and 1; the helper answers with the ids given and then
    // waits.
    QTest::newRow("in order") << QList<int>{0, 1} << QList<int>{0, 1} << 0;
    QTest::newRow("the later first") << QList<int>{1, 0} << QList<int>{1, 0} << 0;
    // An answer to id 5, never asked, ends the helper, so request 0, still open, is answered as
    // failed with HelperEnded.
    QTest::newRow("an id never asked") << QList<int>{1, 5} << QList<int>{1, 0} << 1;
    // A second answer to 0 counts as one never asked: the helper ends and the still open request 1
    // fails.
    QTest::newRow("the same id twice") << QList<int>{0, 0} << QList<int>{0, 1} << 1;
}

void TestHelperProtocol::answers_areMatchedById()
{
    QFETCH(QList<int>, answeredIds);
    QFETCH(QList<int>, seenIds);
    QFETCH(int, failures);
    QTemporaryDir folder;
    // The answers, as a helper would write them, each telling its id in
    // its page count.
    QByteArray answers;
    for (const int id : std::as_const(answeredIds)) {
        Answer answer;
        answer.id = id;
        // The page count is id + 1, so a good answer shows which line it came from: id 0 gives 1
        // page.
        answer.pages = id + 1;
        answers += ToLine(answer);
    }
    WriteFile(folder.filePath(QStringLiteral("answers")), answers);
    // The script reads both requests before it writes all the answers, then sleeps instead of
    // exiting, so any failure comes from the client ending it over an unasked id.
    const QString program = WriteFile(folder.filePath(QStringLiteral("helper")),
                                      "#!/bin/sh\nread a; read b; cat answers; exec sleep 60\n",
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    PdfHelper helper(program, folder.path(), nullptr, folder.path());
    QList<Answer> seen;
    connect(&helper, &PdfHelper::answered, this,
            [&seen](const Answer& answer) { seen.append(answer); });
    // Requests are numbered from 0 in the order asked.
    QCOMPARE(helper.request(Check{QStringLiteral("a.pdf"), false}), 0);
    QCOMPARE(helper.request(Check{QStringLiteral("b.pdf"), false}), 1);
    // QTRY_COMPARE runs the event loop until both answers, good or failed, have been signalled.
    QTRY_COMPARE(seen.size(), 2);
    QList<int> ids;
    int failed = 0;
    for (const Answer& answer : std::as_const(seen)) {
        ids.append(answer.id);
        // A good answer must carry its own page count; a failed one must be HelperEnded.
        if (answer.ok()) {
            QCOMPARE(answer.pages, answer.id + 1);
        } else {
            QCOMPARE(int(answer.failure), int(Failure::HelperEnded));
            ++failed;
        }
    }
    QCOMPARE(ids, seenIds);
    QCOMPARE(failed, failures);
    // Ends the helper, whose script would otherwise keep sleeping.
    helper.end();
}

QTEST_GUILESS_MAIN(TestHelperProtocol)
#include "tst_helperprotocol.moc"
