// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// What the program and its helper (tollhaven-squeeze) say to each other: one
// request a line on the helper's input, one answer a line on its output, each
// a JSON object. Every answer carries the id of its request, so answers are
// matched by id, never by their order. Names in requests are relative to the
// helper's working folder. This is the one place that knows the words on the
// wire; everyone else speaks in these types.
namespace HelperProtocol {

// Reads `file`'s structure: its pages, what it carries besides their look,
// whether it is signed and how it is encrypted; with `text`, a digest of each
// page's words and the first page Ghostscript itself would show black.
struct Check
{
    QString file;
    bool text = false;
};

// Rewrites `in` losslessly into `out`. With `beat`, a quick first pass
// decides whether the rewrite can still come under `beat` bytes; when it
// cannot, `out` is not made.
struct Rewrite
{
    QString in;
    QString out;
    qint64 beat = -1; // -1: any size will do
};

// Writes `onto`, a rewrite of `from`, into `out` with what it dropped of
// `from` given back where that is faithful, encrypted as `from` is.
struct Restore
{
    QString from;
    QString onto;
    QString out;
};

using What = std::variant<Check, Rewrite, Restore>;

struct Request
{
    int id = 0;
    What what;
};

// Why a request was not done.
enum class Failure {
    None,          // done
    NeedsPassword, // the document opens only with a password
    Unreadable,    // the helper could not read or write the document
    HelperEnded,   // the helper ended (or never started) before it answered
    GaveUp,        // the program ended the helper before it answered
    TooLong,       // an answer was longer than the program reads; the helper was ended
    CannotWin,     // a rewrite's first pass showed it cannot come under its target
};

struct Answer
{
    int id = -1;
    Failure failure = Failure::None;
    QString reason; // for a person, when it failed
    // The helper's processor time per phase of its work, in milliseconds.
    QMap<QString, double> cpu;

    // A check's findings.
    int pages = 0;
    QJsonObject inventory;
    bool isSigned = false;
    QString encryption; // empty when not encrypted
    std::optional<QStringList> text;
    int blackPage = -1; // -1: none

    // What a restore gave back.
    QStringList restored;

    bool ok() const { return failure == Failure::None; }
    // Not the helper's word on the document: it was gone before it answered.
    bool helperGone() const
    {
        return failure == Failure::HelperEnded || failure == Failure::GaveUp;
    }
};

// One line each, ended by a newline.
QByteArray ToLine(const Request& request);
QByteArray ToLine(const Answer& answer);

// Read back from a line; nothing when the line is not one of them (not
// JSON, no id, an unknown request).
std::optional<Request> RequestFromLine(const QByteArray& line);
std::optional<Answer> AnswerFromLine(const QByteArray& line);

// An answer that no helper gave: `failure` with `reason`, for request `id`.
Answer Failed(int id, Failure failure, const QString& reason);

} // namespace HelperProtocol
