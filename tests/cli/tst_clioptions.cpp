// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliOptions.h"

#include <QtTest>

namespace {

// Turns each argument into UTF-8 bytes, because ParseCommandLine takes a list of byte arrays;
// namesThatAreNotText_areTold passes such bytes directly to reach names that are not valid UTF-8.
QList<QByteArray> bytes(const QStringList& arguments)
{
    QList<QByteArray> list;
    for (const QString& argument : arguments)
        list.append(argument.toUtf8());
    return list;
}

// Folds every boolean and optional setting into one comma-joined string, in a fixed order, so a
// row's "flags" column names only what differs from the defaults; for example --skip-existing with
// --keep-times gives "skip-existing,keep-times".
QString flags(const CliOptions& o)
{
    QStringList set;
    if (o.overwrite)
        set << "overwrite";
    // squeeze is on unless turned off (the "defaults" row expects an empty string), so only its
    // absence is named.
    if (!o.squeeze)
        set << "no-squeeze";
    if (o.quiet)
        set << "quiet";
    if (o.json)
        set << "json";
    if (o.skipExisting)
        set << "skip-existing";
    if (o.keepTimes)
        set << "keep-times";
    if (o.breakLinks)
        set << "break-links";
    if (o.dryRun)
        set << "dry-run";
    // minSaving and targetSize count as set only above zero, so a zero value never shows; %1
    // prints a double such as 2.5 as "2.5".
    if (o.minSaving > 0)
        set << QStringLiteral("min-saving %1").arg(o.minSaving);
    if (!o.filesFrom.isEmpty())
        set << QStringLiteral("files-from %1").arg(o.filesFrom);
    if (o.nulSeparated)
        set << "null";
    if (o.beside)
        set << "beside";
    if (o.notify)
        set << "notify";
    // The expected image text, such as "colour=150;grey=150;jpeg=70;grey-only", is whatever
    // ImageSettingsText makes of the parsed settings, as the image rows below spell out.
    if (!o.images.isEmpty())
        set << ImageSettingsText(o.images);
    if (o.targetSize > 0)
        set << QStringLiteral("target-size %1").arg(o.targetSize);
    return set.join(',');
}

} // namespace

// Each slot ending in _data adds named rows that QTest feeds, one at a time, to the slot of the
// same name without the suffix.
class TestCliOptions : public QObject
{
    Q_OBJECT

private slots:
    void validLine_data();
    void validLine();
    void usageError_data();
    void usageError();
    void helpAndVersion_answerAtOnce_data();
    void helpAndVersion_answerAtOnce();
    void namesThatAreNotText_areTold();
};

void TestCliOptions::validLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QStringList>("paths");

    const QStringList ab{"a.pdf", "b"};
    // The "defaults" row shows the values a bare line gets: preset ebook, suffix "-reduced",
    // timeout 1800, extension pdf, and jobs 3, which matches the 3 that validLine passes to
    // ParseCommandLine.
    QTest::newRow("defaults") << QStringList{"-o", "out", "a.pdf", "b"} << "ebook"
                              << "out" << false << "-reduced" << 3 << 1800 << "pdf"
                              << "" << ab;
    QTest::newRow("long options with =")
        << QStringList{"--preset=screen", "--output=out", "--jobs=2", "--timeout=60", "a.pdf", "b"}
        << "screen"
        << "out" << false << "-reduced" << 2 << 60 << "pdf"
        << "" << ab;
    // "Printer" comes back as "printer": the preset name is matched regardless of case and stored
    // in lower case.
    QTest::newRow("long options with a separate value")
        << QStringList{"--preset", "Printer", "--output", "out", "--suffix", "_small", "a.pdf", "b"}
        << "printer"
        << "out" << false << "_small" << 3 << 1800 << "pdf"
        << "" << ab;
    // "-qj4" is a cluster of -q and -j with its value 4 joined on, and "-pprepress" joins the
    // value straight to -p.
    QTest::newRow("short options, joined and clustered")
        << QStringList{"-qj4", "-pprepress", "-o", "out", "a.pdf", "b"} << "prepress"
        << "out" << false << "-reduced" << 4 << 1800 << "pdf"
        << "quiet" << ab;
    // Options may follow paths, and --same-name empties the suffix.
    QTest::newRow("same name") << QStringList{"a.pdf", "-o", "out", "--same-name", "b"} << "ebook"
                               << "out" << false << "" << 3 << 1800 << "pdf"
                               << "" << ab;
    // The extension ".PDF" is stored as "PDF": the leading dot goes but the case stays; --in-place
    // leaves the output folder empty.
    QTest::newRow("in place, every flag")
        << QStringList{"--in-place",  "--overwrite", "--no-squeeze", "--quiet", "--json",
                       "--extension", ".PDF",        "a.pdf",        "b"}
        << "ebook"
        << "" << true << "" << 3 << 1800 << "PDF"
        << "overwrite,no-squeeze,quiet,json" << ab;
    // After "--", words that look like options are taken as paths.
    QTest::newRow("-- ends the options")
        << QStringList{"-o", "out", "--", "--json", "-q"} << "ebook"
        << "out" << false << "-reduced" << 3 << 1800 << "pdf"
        << "" << QStringList{"--json", "-q"};
    QTest::newRow("a lone dash is a path") << QStringList{"-o", "out", "-"} << "ebook"
                                           << "out" << false << "-reduced" << 3 << 1800 << "pdf"
                                           << "" << QStringList{"-"};
    // A repeated option does not fail; its later value replaces the earlier one, for -j and -o
    // alike.
    QTest::newRow("the last of a repeated option counts")
        << QStringList{"-j", "2", "-j", "5", "-o", "a", "-o", "out", "a.pdf", "b"} << "ebook"
        << "out" << false << "-reduced" << 5 << 1800 << "pdf"
        << "" << ab;
    // "-0n" clusters -0 and -n, which set nulSeparated and dryRun; with --files-from no path word
    // is required, so the paths list is empty.
    QTest::newRow("a nightly run")
        << QStringList{"--files-from",     "-",  "-0n", "--skip-existing", "--keep-times",
                       "--min-saving=2.5", "-o", "out"}
        << "ebook"
        << "out" << false << "-reduced" << 3 << 1800 << "pdf"
        << "skip-existing,keep-times,dry-run,min-saving 2.5,files-from -,null" << QStringList{};
    QTest::newRow("in place, links broken")
        << QStringList{"--in-place", "--break-links", "--keep-times", "a.pdf", "b"} << "ebook"
        << "" << true << "" << 3 << 1800 << "pdf"
        << "keep-times,break-links" << ab;
    // --beside needs no output folder and is not in place, and keeps the default suffix.
    QTest::newRow("from the file manager")
        << QStringList{"--beside", "--notify", "-p", "screen", "--", "a.pdf", "b"} << "screen"
        << "" << false << "-reduced" << 3 << 1800 << "pdf"
        << "beside,notify" << ab;
    // A single --dpi value sets both the colour and grey resolutions but no mono one, and --grey
    // adds "grey-only".
    QTest::newRow("own image settings")
        << QStringList{"--dpi=150", "--jpeg-quality", "70", "--grey", "-o", "out", "a.pdf", "b"}
        << "ebook"
        << "out" << false << "-reduced" << 3 << 1800 << "pdf"
        << "colour=150;grey=150;jpeg=70;grey-only" << ab;
    // Three comma-separated resolutions go, in order, to colour, grey and mono.
    QTest::newRow("a resolution for each kind")
        << QStringList{"--dpi", "200,100,600", "-o", "out", "a.pdf", "b"} << "ebook"
        << "out" << false << "-reduced" << 3 << 1800 << "pdf"
        << "colour=200;grey=100;mono=600" << ab;
    // Size letters count in 1024s: 10M is 10 × 1024 × 1024 = 10485760.
    QTest::newRow("target size") << QStringList{"--target-size=10M", "-o", "out", "a.pdf", "b"}
                                 << "ebook"
                                 << "out" << false << "-reduced" << 3 << 1800 << "pdf"
                                 << "target-size 10485760" << ab;
    // A lower-case k and a fraction are accepted: 1.5k is 1.5 × 1024 = 1536.
    QTest::newRow("target size in kilobytes, as the next word")
        << QStringList{"--target-size", "1.5k", "-o", "out", "a.pdf", "b"} << "ebook"
        << "out" << false << "-reduced" << 3 << 1800 << "pdf"
        << "target-size 1536" << ab;
    // 2147483 is the largest timeout accepted; one more is refused in usageError_data.
    QTest::newRow("longest timeout")
        << QStringList{"--timeout", "2147483", "-o", "out", "a.pdf", "b"} << "ebook"
        << "out" << false << "-reduced" << 3 << 2147483 << "pdf"
        << "" << ab;
}

// Any action other than Run fails the row, with the parser's error text as the message, before the
// fields are compared.
void TestCliOptions::validLine()
{
    QFETCH(QStringList, arguments);
    const CommandLine line = ParseCommandLine(bytes(arguments), 3);
    QVERIFY2(line.action == CommandLine::Action::Run, qPrintable(line.error));
    const CliOptions& o = line.options;
    QTEST(o.preset, "preset");
    QTEST(o.outputFolder, "output");
    QTEST(o.inPlace, "inPlace");
    QTEST(o.suffix, "suffix");
    QTEST(o.jobs, "jobs");
    // The rows give the timeout as written on the line, so the duration's count() is compared in
    // the same unit.
    QTEST(int(o.timeout.count()), "timeout");
    QTEST(o.extension, "extension");
    QTEST(flags(o), "flags");
    QStringList paths;
    // Every path in these rows must be valid text; names that are not are covered by
    // namesThatAreNotText_areTold.
    for (const PathArgument& path : o.paths) {
        QVERIFY(path.validText);
        paths << path.path;
    }
    QTEST(paths, "paths");
}

// Each row must end in a usage error with exactly this message, so any change to a message's
// wording has to be made here too.
void TestCliOptions::usageError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    // The missing PATH is reported before the missing output mode, as the "no PATH" row still has
    // -o.
    QTest::newRow("nothing") << QStringList{} << "no PATH given";
    QTest::newRow("no PATH") << QStringList{"-o", "out"} << "no PATH given";
    QTest::newRow("no output mode")
        << QStringList{"a.pdf"} << "say where results go: -o DIR, --beside, or --in-place";
    QTest::newRow("both output modes") << QStringList{"-o", "out", "--in-place", "a.pdf"}
                                       << "-o and --in-place exclude each other";
    QTest::newRow("unknown long option")
        << QStringList{"-o", "out", "--fast", "a.pdf"} << "unknown option '--fast'";
    QTest::newRow("unknown short option")
        << QStringList{"-o", "out", "-qx", "a.pdf"} << "unknown option '-x'";
    QTest::newRow("output without its value")
        << QStringList{"a.pdf", "-o"} << "option '-o' needs a value";
    QTest::newRow("long option without its value")
        << QStringList{"a.pdf", "--in-place", "--jobs"} << "option '--jobs' needs a value";
    // An empty value after "=" is refused with its own message, not as a missing value.
    QTest::newRow("empty output") << QStringList{"--output=", "a.pdf"}
                                  << "option '--output' needs a folder";
    QTest::newRow("flag with a value")
        << QStringList{"--in-place", "--quiet=yes", "a.pdf"} << "option '--quiet' takes no value";
    QTest::newRow("unknown preset")
        << QStringList{"-p", "tiny", "--in-place", "a.pdf"}
        << "unknown preset 'tiny': choose default, screen, ebook, printer or prepress";
    // -j0 and a word both get the same range message, 1 to 1024.
    QTest::newRow("no jobs") << QStringList{"-j0", "--in-place", "a.pdf"}
                             << "option '--jobs' needs a whole number from 1 to 1024";
    QTest::newRow("jobs not a number") << QStringList{"-j", "many", "--in-place", "a.pdf"}
                                       << "option '--jobs' needs a whole number from 1 to 1024";
    // A unit letter is refused for --timeout, unlike --target-size, which takes K, M or G.
    QTest::newRow("timeout in minutes")
        << QStringList{"--timeout", "5m", "--in-place", "a.pdf"}
        << "option '--timeout' needs a whole number of seconds from 1 to 2147483";
    QTest::newRow("timeout beyond a timer")
        << QStringList{"--timeout", "2147484", "--in-place", "a.pdf"}
        << "option '--timeout' needs a whole number of seconds from 1 to 2147483";
    QTest::newRow("suffix with a folder")
        << QStringList{"--suffix", "/x", "-o", "out", "a.pdf"} << "the suffix must not contain '/'";
    QTest::newRow("suffix and same name")
        << QStringList{"--suffix", "_s", "--same-name", "-o", "out", "a.pdf"}
        << "--suffix and --same-name exclude each other";
    QTest::newRow("same name in place")
        << QStringList{"--same-name", "--in-place", "a.pdf"}
        << "--suffix and --same-name go with -o or --beside, not with --in-place";
    QTest::newRow("beside and an output folder")
        << QStringList{"--beside", "-o", "out", "a.pdf"} << "--beside excludes -o and --in-place";
    QTest::newRow("beside in place") << QStringList{"--beside", "--in-place", "a.pdf"}
                                     << "--beside excludes -o and --in-place";
    QTest::newRow("beside under the same name")
        << QStringList{"--beside", "--same-name", "a.pdf"}
        << "--same-name with --beside would replace each input; use --in-place for that";
    // "." leaves nothing once the leading dot is dropped, so it counts as no extension.
    QTest::newRow("empty extension") << QStringList{"--extension=.", "--in-place", "a.pdf"}
                                     << "option '--extension' needs an extension such as pdf";
    QTest::newRow("skip-existing and overwrite")
        << QStringList{"--skip-existing", "--overwrite", "-o", "out", "a.pdf"}
        << "--skip-existing and --overwrite exclude each other";
    QTest::newRow("skip-existing in place") << QStringList{"--skip-existing", "--in-place", "a.pdf"}
                                            << "--skip-existing goes with -o or --beside, not with --in-place";
    QTest::newRow("break-links out of place") << QStringList{"--break-links", "-o", "out", "a.pdf"}
                                              << "--break-links goes with --in-place";
    QTest::newRow("NUL names without a list")
        << QStringList{"-0", "-o", "out", "a.pdf"} << "-0 goes with --files-from";
    QTest::newRow("min-saving over 100")
        << QStringList{"--min-saving", "101", "-o", "out", "a.pdf"}
        << "option '--min-saving' needs a percentage from 0 to 100";
    QTest::newRow("min-saving not a number")
        << QStringList{"--min-saving", "5%", "-o", "out", "a.pdf"}
        << "option '--min-saving' needs a percentage from 0 to 100";
    const QString dpiError = "option '--dpi' needs one to three resolutions from 10 to 2400, "
                             "as 150 or 150,150,300";
    QTest::newRow("dpi too low") << QStringList{"--dpi=9", "-o", "out", "a.pdf"} << dpiError;
    QTest::newRow("dpi not a number") << QStringList{"--dpi=high", "-o", "out", "a.pdf"}
                                      << dpiError;
    QTest::newRow("four resolutions")
        << QStringList{"--dpi=1,2,3,4", "-o", "out", "a.pdf"} << dpiError;
    // A trailing comma makes an empty resolution, which fails the whole option.
    QTest::newRow("an empty resolution") << QStringList{"--dpi=150,", "-o", "out", "a.pdf"}
                                         << dpiError;
    QTest::newRow("JPEG quality 0") << QStringList{"--jpeg-quality=0", "-o", "out", "a.pdf"}
                                    << "option '--jpeg-quality' needs a whole number from 1 to 100";
    const QString sizeError = "option '--target-size' needs a size above 0 such as 10M: a "
                              "number of bytes, or with K, M or G";
    // One row per bad size, each named after it: zero, a two-letter unit, a negative size,
    // nothing, a word and a comma as the decimal mark.
    for (const char* size : {"0", "10MB", "-5M", "", "ten", "1,5M"})
        QTest::newRow(qPrintable(QStringLiteral("target size '%1'").arg(QLatin1String(size))))
            << QStringList{QStringLiteral("--target-size=") + QLatin1String(size), "-o", "out",
                           "a.pdf"}
            << sizeError;
    // Only "--bad" is reported, although "-j 0" and the missing PATH are wrong too: parsing stops
    // at the first error.
    QTest::newRow("first error counts")
        << QStringList{"--bad", "-j", "0"} << "unknown option '--bad'";
}

void TestCliOptions::usageError()
{
    QFETCH(QStringList, arguments);
    const CommandLine line = ParseCommandLine(bytes(arguments), 2);
    QCOMPARE(line.action, CommandLine::Action::UsageError);
    QTEST(line.error, "error");
}

// Help and version answer as soon as they are reached, even before an error or without any PATH,
// but an error that comes first wins.
void TestCliOptions::helpAndVersion_answerAtOnce_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::newRow("--help alone") << QStringList{"--help"} << int(CommandLine::Action::Help);
    QTest::newRow("-h before an error")
        << QStringList{"-h", "--bad"} << int(CommandLine::Action::Help);
    QTest::newRow("--version") << QStringList{"a.pdf", "--version"}
                               << int(CommandLine::Action::Version);
    // -V still counts inside a cluster after -q.
    QTest::newRow("-V in a cluster") << QStringList{"-qV"} << int(CommandLine::Action::Version);
    QTest::newRow("error before --help")
        << QStringList{"--bad", "--help"} << int(CommandLine::Action::UsageError);
}

void TestCliOptions::helpAndVersion_answerAtOnce()
{
    QFETCH(QStringList, arguments);
    QTEST(int(ParseCommandLine(bytes(arguments), 2).action), "action");
}

// The byte 0xE9 alone is not valid UTF-8, so this name cannot be held as text.
void TestCliOptions::namesThatAreNotText_areTold()
{
    const QByteArray latin1Name = "caf\xe9.pdf";
    const CommandLine line = ParseCommandLine({"--in-place", latin1Name, "ok.pdf"}, 2);
    QCOMPARE(line.action, CommandLine::Action::Run);
    QCOMPARE(line.options.paths.size(), 2);
    // A path that is not text is still accepted, with validText false, and the next path is
    // unaffected.
    QVERIFY(!line.options.paths[0].validText);
    QVERIFY(line.options.paths[1].validText);
    // Told by its bytes, as the walk and the window tell such names.
    QCOMPARE(line.options.paths[0].path, QStringLiteral("caf\\xe9.pdf"));

    // The same bytes as an output folder are a usage error instead, since the folder name must be
    // text.
    const CommandLine output = ParseCommandLine({"-o", latin1Name, "ok.pdf"}, 2);
    QCOMPARE(output.action, CommandLine::Action::UsageError);
    QCOMPARE(output.error, QStringLiteral("the output folder's name is not valid text"));
}

QTEST_GUILESS_MAIN(TestCliOptions)
#include "tst_clioptions.moc"
