// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliOptions.h"

#include "joblist/AddFolder.h"
#include "platform/Confinement.h"
#include "platform/FileHelpers.h"
#include "platform/ShownName.h"
#include "reduce/CompressionPreset.h"
#include "reduce/TargetSearch.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <optional>

namespace {

// Each value selects one case in Parser::apply.
enum class Option {
    Preset,
    Dpi,
    JpegQuality,
    Grey,
    TargetSize,
    Output,
    Suffix,
    SameName,
    InPlace,
    Beside,
    Overwrite,
    SkipExisting,
    KeepTimes,
    BreakLinks,
    FilesFrom,
    Null,
    DryRun,
    MinSaving,
    Extension,
    Jobs,
    Timeout,
    NoSqueeze,
    Quiet,
    Json,
    Notify,
    Help,
    Version,
};

// One row of the option table that both the long and the short lookups search.
struct KnownOption
{
    Option option;
    // Options with 0 here can only be given in long form.
    char shortName; // 0: none
    const char* longName;
    // When true, the value comes after "=", from the rest of a short cluster, or from the next
    // argument.
    bool takesValue;
};

// clang-format off
constexpr KnownOption kOptions[] = {
    {Option::Preset, 'p', "preset", true},
    {Option::Dpi, 0, "dpi", true},
    {Option::JpegQuality, 0, "jpeg-quality", true},
    {Option::Grey, 0, "grey", false},
    {Option::TargetSize, 0, "target-size", true},
    {Option::Output, 'o', "output", true},
    {Option::Suffix, 0, "suffix", true},
    {Option::SameName, 0, "same-name", false},
    {Option::InPlace, 0, "in-place", false},
    {Option::Beside, 0, "beside", false},
    {Option::Overwrite, 0, "overwrite", false},
    {Option::SkipExisting, 0, "skip-existing", false},
    {Option::KeepTimes, 0, "keep-times", false},
    {Option::BreakLinks, 0, "break-links", false},
    {Option::FilesFrom, 0, "files-from", true},
    {Option::Null, '0', "null", false},
    {Option::DryRun, 'n', "dry-run", false},
    {Option::MinSaving, 0, "min-saving", true},
    {Option::Extension, 0, "extension", true},
    {Option::Jobs, 'j', "jobs", true},
    {Option::Timeout, 0, "timeout", true},
    {Option::NoSqueeze, 0, "no-squeeze", false},
    {Option::Quiet, 'q', "quiet", false},
    {Option::Json, 0, "json", false},
    {Option::Notify, 0, "notify", false},
    {Option::Help, 'h', "help", false},
    {Option::Version, 'V', "version", false},
};
// clang-format on

const KnownOption* findLong(const QByteArray& name)
{
    // Linear search; `name` is the text after "--" and before any "=".
    for (const KnownOption& known : kOptions) {
        if (name == known.longName)
            return &known;
    }
    // nullptr makes the caller report an unknown option.
    return nullptr;
}

const KnownOption* findShort(char name)
{
    // The zero test keeps rows without a short form from matching a zero byte.
    for (const KnownOption& known : kOptions) {
        if (known.shortName != 0 && known.shortName == name)
            return &known;
    }
    return nullptr;
}

// Messages always use the long form, even when the short form was typed.
QString optionName(const KnownOption& known)
{
    return QStringLiteral("--") + QLatin1String(known.longName);
}

// A whole number from `low` to `high`, or nothing.
std::optional<int> wholeNumber(const QString& text, int low, int high)
{
    bool ok = false;
    // The text is read as 64-bit and the range checked before narrowing, so "99999999999" fails
    // instead of wrapping.
    const qlonglong value = text.toLongLong(&ok);
    // The leading "+" is rejected separately because toLongLong accepts it. For example, with the
    // range 1 to 1024, "4" gives 4, while "0" or "+4" give nothing.
    if (!ok || text.startsWith(QLatin1Char('+')) || value < low || value > high)
        return std::nullopt;
    return int(value);
}

// Lower-cased preset names joined as "a, b or c", with the translated " or " before the last one;
// used in both the error text and the help text.
QString presetWords()
{
    QStringList words;
    for (const QString& name : CompressionPresetNames())
        words << name.toLower();
    const QString last = words.takeLast();
    return words.join(QStringLiteral(", ")) + QCoreApplication::translate("CliOptions", " or ")
           + last;
}

// One Parser reads one argument list; after the first error, --help or --version, it reads nothing
// more.
class Parser
{
public:
    // The default is set before parsing, so a later -j replaces it.
    explicit Parser(int defaultJobs) { m_line.options.jobs = defaultJobs; }

    CommandLine parse(const QList<QByteArray>& arguments)
    {
        // Set by "--"; every argument after it is a path, even one that starts with "-".
        bool optionsEnded = false;
        for (qsizetype i = 0; i < arguments.size() && !done(); ++i) {
            const QByteArray& argument = arguments[i];
            // Takes the value of an option from the next argument.
            auto next = [&]() -> std::optional<QByteArray> {
                if (i + 1 >= arguments.size())
                    return std::nullopt;
                return arguments[++i];
            };
            // A lone "-" and any argument not starting with "-" are paths.
            if (optionsEnded || argument == "-" || !argument.startsWith('-')) {
                addPath(argument);
            } else if (argument == "--") {
                optionsEnded = true;
            } else if (argument.startsWith("--")) {
                parseLong(argument.mid(2), next);
            } else {
                parseShort(argument.mid(1), next);
            }
        }
        // Cross-option rules are checked only when parsing ended normally; "-h" with no PATH still
        // shows help.
        if (!done())
            check();
        return m_line;
    }

private:
    // True once the action is UsageError, Help or Version; every loop tests it to stop early.
    bool done() const { return m_line.action != CommandLine::Action::Run; }

    void fail(const QString& error)
    {
        // Only the first error is kept; later calls leave it unchanged.
        if (done())
            return;
        m_line.action = CommandLine::Action::UsageError;
        m_line.error = error;
    }

    template <typename Next>
    void parseLong(const QByteArray& text, Next next)
    {
        // "--jobs=4" gives the name "jobs" and the value "4"; "--grey=" has an "=" and so fails as
        // taking no value.
        const qsizetype equals = text.indexOf('=');
        const QByteArray name = equals < 0 ? text : text.left(equals);
        const KnownOption* known = findLong(name);
        if (!known) {
            fail(QCoreApplication::translate("CliOptions", "unknown option '--%1'")
                     .arg(QString::fromUtf8(name)));
            return;
        }
        if (!known->takesValue) {
            if (equals >= 0)
                fail(QCoreApplication::translate("CliOptions", "option '%1' takes no value")
                         .arg(optionName(*known)));
            else
                apply(*known, {});
            return;
        }
        // An "=" gives its text even when empty, so "--output=" reaches the Output case and fails
        // there. Otherwise the next argument is taken whatever it looks like: "--suffix -x" sets
        // the suffix "-x".
        const std::optional<QByteArray> value = equals >= 0 ? text.mid(equals + 1) : next();
        if (!value)
            fail(QCoreApplication::translate("CliOptions", "option '%1' needs a value")
                     .arg(optionName(*known)));
        else
            apply(*known, *value);
    }

    // "-qj4" is -q -j 4; "-j 4" and "-j4" are the same.
    template <typename Next>
    void parseShort(const QByteArray& cluster, Next next)
    {
        for (qsizetype k = 0; k < cluster.size() && !done(); ++k) {
            const KnownOption* known = findShort(cluster[k]);
            if (!known) {
                fail(QCoreApplication::translate("CliOptions", "unknown option '-%1'")
                         .arg(QString::fromUtf8(cluster.mid(k))));
                return;
            }
            if (!known->takesValue) {
                apply(*known, {});
                continue;
            }
            // "-j4" takes "4" from the cluster, "-j 4" takes the next argument, and "-jq" takes
            // "q", which then fails as a job count.
            const std::optional<QByteArray> value
                = k + 1 < cluster.size() ? std::optional(cluster.mid(k + 1)) : next();
            if (!value)
                fail(QCoreApplication::translate("CliOptions", "option '-%1' needs a value")
                         .arg(QLatin1Char(known->shortName)));
            else
                apply(*known, *value);
            // An option with a value uses up the rest of the cluster.
            return;
        }
    }

    void addPath(const QByteArray& raw)
    {
        // Stores the shown name together with whether the raw bytes round-trip as a name; the
        // collector refuses the path when they do not.
        m_line.options.paths.append({ShownName(raw), NameRoundTrips(raw)});
    }

    // `raw` is decoded as a local file name. Cases that fail may still store their value: fail()
    // has already set UsageError, so the result is not used as a run.
    void apply(const KnownOption& known, const QByteArray& raw)
    {
        CliOptions& o = m_line.options;
        const QString value = QFile::decodeName(raw);
        switch (known.option) {
        case Option::Preset: {
            // Matched regardless of letter case and stored in lower case.
            const QString word = value.toLower();
            bool listed = false;
            for (const QString& name : CompressionPresetNames())
                listed = listed || name.toLower() == word;
            if (!listed)
                fail(QCoreApplication::translate("CliOptions", "unknown preset '%1': choose %2")
                         .arg(value, presetWords()));
            o.preset = word;
            break;
        }
        case Option::Dpi: {
            // COLOUR[,GREY[,MONO]]: one number sets colour and grey images.
            const QStringList parts = value.split(QLatin1Char(','));
            QList<int> dpis;
            for (const QString& part : parts) {
                bool number = false;
                const int dpi = part.toInt(&number);
                if (number && dpi >= kMinimumDpi && dpi <= kMaximumDpi)
                    dpis.append(dpi);
            }
            // The rule that every part must be an in-range number shows as the counts differing.
            if (parts.size() > 3 || dpis.size() != parts.size()) {
                fail(QCoreApplication::translate(
                         "CliOptions", "option '--dpi' needs one to three resolutions from %1 to "
                                       "%2, as 150 or 150,150,300")
                         .arg(kMinimumDpi)
                         .arg(kMaximumDpi));
                break;
            }
            o.images.colourDpi = dpis.value(0);
            // When no grey value is given, it falls back to the colour value.
            o.images.greyDpi = dpis.value(1, dpis.value(0));
            o.images.monoDpi = dpis.value(2);
            break;
        }
        case Option::JpegQuality: {
            bool number = false;
            const int quality = value.toInt(&number);
            if (!number || quality < 1 || quality > 100)
                fail(QCoreApplication::translate(
                    "CliOptions", "option '--jpeg-quality' needs a whole number from 1 to 100"));
            else
                o.images.jpegQuality = quality;
            break;
        }
        case Option::Grey:
            o.images.grey = true;
            break;
        case Option::TargetSize:
            // A negative result marks text that ParseTargetSize could not read.
            o.targetSize = ParseTargetSize(value);
            if (o.targetSize < 0)
                fail(QCoreApplication::translate(
                    "CliOptions",
                    "option '--target-size' needs a size above 0 such as 10M: a number of bytes, "
                    "or with K, M or G"));
            break;
        case Option::Output:
            // An empty folder is reported before a name that is not valid text; only the first
            // message is kept either way.
            if (value.isEmpty())
                fail(QCoreApplication::translate("CliOptions", "option '--output' needs a folder"));
            else if (!NameRoundTrips(raw))
                fail(QCoreApplication::translate("CliOptions",
                                                 "the output folder's name is not valid text"));
            o.outputFolder = value;
            break;
        case Option::Suffix:
            // The suffix becomes part of a file name, so a "/" would point into another folder.
            if (value.contains(QLatin1Char('/')))
                fail(QCoreApplication::translate("CliOptions", "the suffix must not contain '/'"));
            o.suffix = value;
            // Also set for an empty suffix; check() uses it to tell a given suffix from the
            // default one.
            m_suffixGiven = true;
            break;
        case Option::SameName:
            // Held only in the parser; it matters only in check().
            m_sameName = true;
            break;
        case Option::InPlace:
            o.inPlace = true;
            break;
        case Option::Beside:
            o.beside = true;
            break;
        case Option::Overwrite:
            o.overwrite = true;
            break;
        case Option::SkipExisting:
            o.skipExisting = true;
            break;
        case Option::KeepTimes:
            o.keepTimes = true;
            break;
        case Option::BreakLinks:
            o.breakLinks = true;
            break;
        case Option::FilesFrom:
            if (value.isEmpty())
                fail(QCoreApplication::translate(
                    "CliOptions", "option '--files-from' needs a file, or - for standard input"));
            // "-" is kept as given; the error text names it as standard input.
            o.filesFrom = value;
            break;
        case Option::Null:
            o.nulSeparated = true;
            break;
        case Option::DryRun:
            o.dryRun = true;
            break;
        case Option::MinSaving: {
            bool ok = false;
            const double percent = value.toDouble(&ok);
            // Percent of the input's size, fractions allowed; the bounds are inclusive.
            if (!ok || percent < 0 || percent > 100)
                fail(QCoreApplication::translate(
                    "CliOptions", "option '--min-saving' needs a percentage from 0 to 100"));
            o.minSaving = percent;
            break;
        }
        case Option::Extension: {
            // The cleaned extension must be non-empty and free of "/", since it goes into the "*."
            // listing pattern.
            const QString extension = ExtensionFromAnswer(value);
            if (extension.isEmpty() || extension.contains(QLatin1Char('/')))
                fail(QCoreApplication::translate(
                    "CliOptions", "option '--extension' needs an extension such as pdf"));
            o.extension = extension;
            break;
        }
        case Option::Jobs:
            // Range 1 to 1024 through wholeNumber, so "+8" and "0" both fail.
            if (const auto jobs = wholeNumber(value, 1, 1024))
                o.jobs = *jobs;
            else
                fail(QCoreApplication::translate(
                    "CliOptions", "option '--jobs' needs a whole number from 1 to 1024"));
            break;
        case Option::Timeout:
            if (const auto seconds = wholeNumber(value, 1, kMaxTimeoutSeconds))
                o.timeout = std::chrono::seconds(*seconds);
            else
                fail(QCoreApplication::translate(
                         "CliOptions", "option '--timeout' needs a whole number of seconds from 1 "
                                       "to %1")
                         .arg(kMaxTimeoutSeconds));
            break;
        case Option::NoSqueeze:
            // Help and version text come later; this only turns off the default lossless rewrite.
            o.squeeze = false;
            break;
        case Option::Quiet:
            o.quiet = true;
            break;
        case Option::Notify:
            o.notify = true;
            break;
        case Option::Json:
            o.json = true;
            break;
        case Option::Help:
            // Setting the action ends parsing, so in "-h --bogus" the bad option is never read,
            // while "--bogus -h" ends as a usage error.
            m_line.action = CommandLine::Action::Help;
            break;
        case Option::Version:
            m_line.action = CommandLine::Action::Version;
            break;
        }
    }

    // The rules between options, once all are read.
    void check()
    {
        // One chain of else-ifs, so only the first broken rule is reported, in the order written
        // here.
        CliOptions& o = m_line.options;
        const bool toFolder = !o.outputFolder.isEmpty();
        // Paths can come from the arguments or from --files-from; either one is enough here.
        if (o.paths.isEmpty() && o.filesFrom.isEmpty())
            fail(QCoreApplication::translate("CliOptions", "no PATH given"));
        else if (!toFolder && !o.inPlace && !o.beside)
            fail(QCoreApplication::translate(
                "CliOptions", "say where results go: -o DIR, --beside, or --in-place"));
        else if (toFolder && o.inPlace)
            fail(QCoreApplication::translate("CliOptions", "-o and --in-place exclude each other"));
        else if (o.beside && (toFolder || o.inPlace))
            fail(QCoreApplication::translate("CliOptions", "--beside excludes -o and --in-place"));
        else if (o.beside && m_sameName)
            fail(QCoreApplication::translate(
                "CliOptions", "--same-name with --beside would replace each input; use "
                              "--in-place for that"));
        else if (o.inPlace && (m_suffixGiven || m_sameName))
            fail(QCoreApplication::translate(
                "CliOptions", "--suffix and --same-name go with -o or --beside, not with "
                              "--in-place"));
        else if (m_suffixGiven && m_sameName)
            fail(QCoreApplication::translate("CliOptions",
                                             "--suffix and --same-name exclude each other"));
        else if (o.skipExisting && o.overwrite)
            fail(QCoreApplication::translate("CliOptions",
                                             "--skip-existing and --overwrite exclude each other"));
        else if (o.skipExisting && o.inPlace)
            fail(QCoreApplication::translate(
                "CliOptions", "--skip-existing goes with -o or --beside, not with --in-place"));
        else if (o.breakLinks && !o.inPlace)
            fail(QCoreApplication::translate("CliOptions", "--break-links goes with --in-place"));
        else if (o.nulSeparated && o.filesFrom.isEmpty())
            fail(QCoreApplication::translate("CliOptions", "-0 goes with --files-from"));
        // Runs even after an error. With --same-name or --in-place, later code sees an empty
        // suffix, so results keep the input's name.
        if (m_sameName || o.inPlace)
            o.suffix.clear();
    }

    CommandLine m_line;
    // Distinguishes an explicit --suffix from the default value already in the options.
    bool m_suffixGiven = false;
    bool m_sameName = false;
};

} // namespace

// A new Parser for every call, so nothing carries over between two parses.
CommandLine ParseCommandLine(const QList<QByteArray>& arguments, int defaultJobs)
{
    return Parser(defaultJobs).parse(arguments);
}

QString HelpText()
{
    // The whole text is one translation unit; %1 gets the preset words and %2 and %3 get the
    // resolution bounds, filled in that order by the .arg calls below.
    return QCoreApplication::translate("CliOptions",
                                       R"(Usage: tollhaven-cli [OPTION]... -o DIR PATH...
  or:  tollhaven-cli [OPTION]... --beside PATH...
  or:  tollhaven-cli [OPTION]... --in-place PATH...
Make PDF files smaller with Ghostscript. A result is kept only when it is a
whole PDF with as many pages as its input, and it is never larger than the
input; files that need a password or cannot be read are reported and left
alone. Inputs are never changed, except with --in-place.

Each PATH is a file, or a folder that is walked with all its subfolders for
files with the extension (letter case ignored); links to folders inside it
are not followed.

Options:
  -p, --preset=WORD      Ghostscript preset: %1
                         (default: ebook)
      --dpi=COLOUR[,GREY[,MONO]]
                         bring images above these resolutions down to them,
                         on top of the preset (one number sets colour and
                         grey images; from %2 to %3)
      --jpeg-quality=Q   write colour and grey images as JPEG of quality Q
                         (1 to 100)
      --grey             turn every colour grey
      --target-size=SIZE make each result fit under SIZE (bytes, or with K, M
                         or G: 10M): up to 5 Ghostscript runs a file, with
                         images brought further down each time; a file that
                         cannot fit keeps its smallest result and says so
  -o, --output=DIR       write the results into DIR, made if missing; files
                         found in a folder keep their subfolders under DIR
      --suffix=TEXT      put TEXT before the extension of each result's name
                         (default: -reduced: a.pdf gives a-reduced.pdf)
      --same-name        give each result its input's name
      --beside           write each result into its input's own folder, under
                         its name with the suffix (a.pdf gives a-reduced.pdf
                         beside it)
      --in-place         replace each input with its result, in one step,
                         keeping the file's mode and extended attributes; a
                         file changed during the run, another user's, or one
                         you may not write is left as it is
      --overwrite        replace files that already exist in DIR; without it
                         they are reported and skipped
      --skip-existing    leave a result that already exists in DIR alone and
                         count its file as done, as a second nightly run wants
      --keep-times       give each result its input's modification time
      --break-links      with --in-place, also replace files that have hard
                         links not named in the run: the names given stay
                         one file, the others keep the old content; without
                         it such files are left alone
      --min-saving=PERCENT
                         keep the input as it is when its best result saves
                         less than PERCENT of its size
      --files-from=FILE  read more PATHs from FILE, one a line ("-" reads
                         standard input)
  -0, --null             the names in --files-from end with NUL, as
                         find -print0 writes them
  -n, --dry-run          list what would be done to each file and why, and
                         write nothing; each file is read as the run reads
                         it first, so one that is not a PDF, needs a
                         password or cannot be read is listed as failing
      --extension=EXT    extension of the files taken from folders
                         (default: pdf)
  -j, --jobs=N           reduce N files at once (default: the number of
                         processor cores)
      --timeout=SECONDS  processor time one Ghostscript job may take
                         (default: 1800)
      --no-squeeze       keep Ghostscript's output as it is, without the
                         lossless rewrite that makes it smaller still
  -q, --quiet            no progress and no summary; files that failed or
                         were skipped are still listed on standard error
      --json             one JSON object per file and a final summary object
                         on standard output, and nothing else there
      --notify           when the run ends, say how it went in a desktop
                         notification (as the file manager's "Reduce with
                         Tollhaven" does)
  -h, --help             show this help and exit
  -V, --version          show the version and exit

Progress goes to standard error: a one-line bar on a terminal, otherwise one
line per finished file. Ctrl-C (or SIGTERM) stops the run: every Ghostscript
process ends, nothing half-written is left behind, and the summary of what
finished is printed.

Exit status:
  0    every file was reduced, or kept as it was when nothing smaller was
       possible (or, with --skip-existing, its result was there already)
  1    a file failed or was skipped, or the run could not start
  2    usage error
  130  stopped by Ctrl-C (143 by SIGTERM, 129 by SIGHUP)

A file named more than once, also through a hard link, is reduced once.

Examples:
  tollhaven-cli -o reduced scans
         Reduce every PDF under scans into reduced, as name-reduced.pdf.
  tollhaven-cli --in-place --jobs 4 *.pdf
         Replace the PDF files here with their reduced forms, 4 at a time.
  tollhaven-cli --json -p screen --same-name -o out in | jq -r .status
         Report each file as JSON.
  find /srv/scans -name '*.pdf' -mtime -1 -print0 |
    tollhaven-cli --files-from - -0 --skip-existing --keep-times -o /srv/small
         A nightly job: the day's new scans, each reduced once.
)")
        .arg(presetWords())
        .arg(kMinimumDpi)
        .arg(kMaximumDpi);
}

QString VersionText()
{
    // The version macro is joined to the literal at compile time. The notice line is added only
    // when UnconfinedNotice returns text.
    return QStringLiteral("tollhaven-cli " TOLLHAVEN_VERSION "\n")
           + QCoreApplication::translate(
               "CliOptions", "Copyright (C) the Tollhaven developers.\n"
                             "License GPLv3+: GNU GPL version 3 or later "
                             "<https://gnu.org/licenses/gpl.html>.\n"
                             "This is free software: you are free to change and redistribute it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n")
           + (UnconfinedNotice().isEmpty() ? QString() : UnconfinedNotice() + QLatin1Char('\n'));
}

QString UsageErrorText(const QString& error)
{
    // %1 appears twice and is filled with the program name both times, as in "NAME: no PATH given
    // (see 'NAME --help')".
    return QCoreApplication::translate("CliOptions", "%1: %2 (see '%1 --help')\n")
        .arg(QLatin1String(kCliName), error);
}
