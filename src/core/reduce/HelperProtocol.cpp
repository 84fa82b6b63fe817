// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/HelperProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

#include <type_traits>
#include <utility>

namespace HelperProtocol {

namespace {

// The words on the wire, each spelled once.
const QString kId = QStringLiteral("id");
// Keys and verb values of the JSON objects exchanged with the helper. The writers and readers
// below both use these, so renaming a key changes both sides at once.
const QString kDo = QStringLiteral("do");
const QString kCheck = QStringLiteral("check");
const QString kRewrite = QStringLiteral("rewrite");
const QString kRestore = QStringLiteral("restore");
const QString kFile = QStringLiteral("file");
const QString kText = QStringLiteral("text");
const QString kIn = QStringLiteral("in");
const QString kOut = QStringLiteral("out");
const QString kFrom = QStringLiteral("from");
const QString kOnto = QStringLiteral("onto");
const QString kBeat = QStringLiteral("beat");
const QString kOk = QStringLiteral("ok");
const QString kFailure = QStringLiteral("failure");
const QString kReason = QStringLiteral("reason");
const QString kCpu = QStringLiteral("cpu");
const QString kPages = QStringLiteral("pages");
const QString kInventory = QStringLiteral("inventory");
const QString kSigned = QStringLiteral("signed");
const QString kEncryption = QStringLiteral("encryption");
const QString kBlackPage = QStringLiteral("blackPage");
const QString kRestored = QStringLiteral("restored");

struct FailureWord
{
    Failure failure;
    QString word;
};

// Holds one word per failure kind and is read in both directions: wordOf looks up by kind and
// failureOf by word, so each word and each kind must appear at most once.
const FailureWord kFailureWords[] = {
    {Failure::NeedsPassword, QStringLiteral("password")},
    {Failure::Unreadable, QStringLiteral("unreadable")},
    {Failure::HelperEnded, QStringLiteral("ended")},
    {Failure::GaveUp, QStringLiteral("gaveUp")},
    {Failure::TooLong, QStringLiteral("tooLong")},
    {Failure::CannotWin, QStringLiteral("cannotWin")},
};

QString wordOf(Failure failure)
{
    for (const FailureWord& known : kFailureWords) {
        if (known.failure == failure)
            return known.word;
    }
    // A kind without a word here is written as an empty string, which failureOf then reads back as
    // Unreadable.
    return QString();
}

// An answer that failed without a kind the program knows could not be read.
Failure failureOf(const QString& word)
{
    for (const FailureWord& known : kFailureWords) {
        if (known.word == word)
            return known.failure;
    }
    // This fallback also covers an answer with no "failure" key, whose empty string matches no
    // word.
    return Failure::Unreadable;
}

QByteArray line(const QJsonObject& object)
{
    // Compact JSON escapes any newline inside strings, so the trailing newline is the only one and
    // each message is exactly one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The object of a line, and its id; nothing without a whole-number id.
std::optional<std::pair<QJsonObject, int>> objectOf(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(kId);
    // toInt gives 0 for a value that is not a whole number within int range, so the comparison
    // rejects 2.5 (0 differs from 2.5) and 3e9, while 7 passes; an id of 0 passes too.
    if (!id.isDouble() || id.toDouble() != double(id.toInt()))
        return std::nullopt;
    return std::make_pair(object, id.toInt());
}

} // namespace

QByteArray ToLine(const Request& request)
{
    // Any alternative that is neither Check nor Rewrite is written as a restore.
    QJsonObject object = std::visit(
        [](const auto& what) -> QJsonObject {
            using What = std::decay_t<decltype(what)>;
            if constexpr (std::is_same_v<What, Check>)
                return {{kDo, kCheck}, {kFile, what.file}, {kText, what.text}};
            else if constexpr (std::is_same_v<What, Rewrite>) {
                QJsonObject rewrite{{kDo, kRewrite}, {kIn, what.in}, {kOut, what.out}};
                // A negative beat is left out, and RequestFromLine reads a missing beat as -1, so
                // the value survives the round trip.
                if (what.beat >= 0)
                    rewrite.insert(kBeat, what.beat);
                return rewrite;
            } else
                return {{kDo, kRestore}, {kFrom, what.from}, {kOnto, what.onto}, {kOut, what.out}};
        },
        request.what);
    object.insert(kId, request.id);
    return line(object);
}

std::optional<Request> RequestFromLine(const QByteArray& text)
{
    const auto read = objectOf(text);
    if (!read)
        return std::nullopt;
    const auto& [object, id] = *read;
    // A missing or non-string "do" gives an empty verb, which matches no case and makes the line
    // unreadable. Missing file names read as empty strings, and a missing text flag reads as
    // false.
    const QString verb = object.value(kDo).toString();
    const auto name
        = [&object = object](const QString& key) { return object.value(key).toString(); };
    Request request;
    request.id = id;
    if (verb == kCheck)
        request.what = Check{name(kFile), object.value(kText).toBool()};
    else if (verb == kRewrite)
        request.what = Rewrite{name(kIn), name(kOut), object.value(kBeat).toInteger(-1)};
    else if (verb == kRestore)
        request.what = Restore{name(kFrom), name(kOnto), name(kOut)};
    else
        return std::nullopt;
    return request;
}

QByteArray ToLine(const Answer& answer)
{
    // The failure word is written only for a failed answer, and AnswerFromLine reads it only then,
    // so a successful answer keeps its default failure.
    QJsonObject object{{kId, answer.id}, {kOk, answer.ok()}};
    if (!answer.ok())
        object.insert(kFailure, wordOf(answer.failure));
    if (!answer.reason.isEmpty())
        object.insert(kReason, answer.reason);
    QJsonObject cpu;
    for (auto phase = answer.cpu.begin(); phase != answer.cpu.end(); ++phase)
        cpu.insert(phase.key(), phase.value());
    // The cpu object is written even when empty, unlike the optional fields below, each of which
    // is left out at its default: pages at 0, blackPage below 0, and the rest when empty or false.
    object.insert(kCpu, cpu);
    if (answer.pages > 0)
        object.insert(kPages, answer.pages);
    if (!answer.inventory.isEmpty())
        object.insert(kInventory, answer.inventory);
    if (answer.isSigned)
        object.insert(kSigned, true);
    if (!answer.encryption.isEmpty())
        object.insert(kEncryption, answer.encryption);
    // text is written whenever it holds a value, even an empty list, so the reader can tell an
    // empty text from none.
    if (answer.text)
        object.insert(kText, QJsonArray::fromStringList(*answer.text));
    if (answer.blackPage >= 0)
        object.insert(kBlackPage, answer.blackPage);
    if (!answer.restored.isEmpty())
        object.insert(kRestored, QJsonArray::fromStringList(answer.restored));
    return line(object);
}

std::optional<Answer> AnswerFromLine(const QByteArray& text)
{
    const auto read = objectOf(text);
    if (!read)
        return std::nullopt;
    const auto& [object, id] = *read;
    Answer answer;
    answer.id = id;
    // A line with no "ok" key reads as a failure and then, lacking a failure word, as Unreadable.
    if (!object.value(kOk).toBool())
        answer.failure = failureOf(object.value(kFailure).toString());
    answer.reason = object.value(kReason).toString();
    const QJsonObject cpu = object.value(kCpu).toObject();
    for (auto phase = cpu.begin(); phase != cpu.end(); ++phase)
        answer.cpu.insert(phase.key(), phase.value().toDouble());
    answer.pages = object.value(kPages).toInt();
    answer.inventory = object.value(kInventory).toObject();
    answer.isSigned = object.value(kSigned).toBool();
    answer.encryption = object.value(kEncryption).toString();
    // Only an array sets text; an absent or non-array value leaves it without a value.
    if (object.value(kText).isArray())
        answer.text = object.value(kText).toVariant().toStringList();
    // The defaults match what ToLine leaves out: a missing pages reads as 0 and a missing
    // blackPage as -1.
    answer.blackPage = object.value(kBlackPage).toInt(-1);
    // A missing restored key converts through an invalid QVariant to an empty list.
    answer.restored = object.value(kRestored).toVariant().toStringList();
    return answer;
}

// Only id, failure and reason are set, and every other field keeps its default, so ToLine writes
// just those, ok, and an empty cpu object.
Answer Failed(int id, Failure failure, const QString& reason)
{
    Answer answer;
    answer.id = id;
    answer.failure = failure;
    answer.reason = reason;
    return answer;
}

} // namespace HelperProtocol
