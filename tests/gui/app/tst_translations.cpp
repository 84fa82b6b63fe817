// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Translation.h"
#include "support/MainWindowFixture.h"
#include "support/RunTool.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString kSource = QStringLiteral(TOLLHAVEN_SOURCE_FOLDER "/src");
const QString kGerman = QStringLiteral(TOLLHAVEN_SOURCE_FOLDER "/translations/tollhaven_de.ts");
// Paths baked into the build: the source tree, the shipped German translation, and the built
// programs.
const QString kProgramFolder = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER);

// The environment with no locale of its own but `settings` ("LANGUAGE=de").
QProcessEnvironment localeEnvironment(const QStringList& settings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The four variables message languages come from are removed first, so only the row's settings
    // count. Each setting is split at its first '=', so a value may itself contain '='.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QLatin1String(name));
    for (const QString& setting : settings)
        environment.insert(setting.section(QLatin1Char('='), 0, 0),
                           setting.section(QLatin1Char('='), 1));
    return environment;
}

QStringList placeholders(const QString& text)
{
    QStringList found;
    // The pattern matches %1 to %9 and %n. It takes one digit only, so %10 reads as %1.
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("%(\\d|n)")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    // Sorting and removing duplicates make order and repeats irrelevant. For example, "%2 of %1,
    // %1" gives {"%1", "%2"}.
    found.sort();
    found.removeDuplicates();
    return found;
}

// What is wrong with a .ts file that lupdate has just brought up to date:
// texts without a translation (new in the source, or never translated),
// translations of texts the source no longer has, and translations that lose
// or add a placeholder.
QStringList problemsOf(const QString& tsFile)
{
    QFile file(tsFile);
    // An unreadable file is reported as a single problem, not as an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + tsFile};
    QStringList problems;
    QXmlStreamReader xml(&file);
    // These carry over from element to element. type and forms are reset only at a translation
    // element, and context at each "name" element.
    QString context;
    QString source;
    QString type;
    QStringList forms;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText();
            else if (xml.name() == QLatin1String("source"))
                source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (xml.name() == QLatin1String("translation")) {
                // A missing type attribute reads as an empty string, which the message end treats
                // as finished.
                type = xml.attributes().value(QLatin1String("type")).toString();
                forms.clear();
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // A translation that is only whitespace counts as none and is reported as not
                // translated.
                if (!text.trimmed().isEmpty())
                    forms << text;
            } else if (xml.name() == QLatin1String("numerusform"))
                forms << xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            const QString where = context + QStringLiteral(": \"") + source + QLatin1Char('"');
            // Vanished and obsolete translations are reported as such, but their placeholders are
            // still checked below.
            if (type == QLatin1String("unfinished") || forms.isEmpty())
                problems << QStringLiteral("not translated: ") + where;
            else if (type == QLatin1String("vanished") || type == QLatin1String("obsolete"))
                problems << QStringLiteral("no longer in the source: ") + where;
            for (const QString& form : std::as_const(forms)) {
                // Each form is compared with the source as a set of placeholders, so moving or
                // repeating %1 is allowed while dropping or adding one is not.
                if (placeholders(form) != placeholders(source))
                    problems << QStringLiteral("placeholders differ: ") + where;
            }
        }
    }
    // A broken file keeps any problems found before the error and adds the parser's message.
    if (xml.hasError())
        problems << tsFile + QStringLiteral(": ") + xml.errorString();
    return problems;
}

// The argument text of the call that opens at `open` (the index of its "("),
// strings skipped over.
QString argumentsAt(const QString& code, qsizetype open)
{
    // The opening bracket itself raises depth to 1, and the matching ')' brings it back to 0.
    // Quoted strings are skipped along with their backslash escapes. For "f(a(b), \")\")" with
    // open at 1, the result is "a(b), \")\"". An unclosed call gives everything after the bracket.
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            for (++i; i < code.size() && code.at(i) != QLatin1Char('"'); ++i) {
                if (code.at(i) == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return code.mid(open + 1, i - open - 1);
        }
    }
    return code.mid(open + 1);
}

// The contents of the string literals in `code`, in order.
QStringList literalsIn(const QString& code)
{
    QStringList literals;
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (code.at(i) != QLatin1Char('"'))
            continue;
        // The content is taken as written, escapes included. A literal that is never closed runs
        // to the end of the code, and adjacent literals come out as separate entries.
        const qsizetype start = ++i;
        for (; i < code.size() && code.at(i) != QLatin1Char('"'); ++i) {
            if (code.at(i) == QLatin1Char('\\'))
                ++i;
        }
        literals << code.mid(start, i - start);
    }
    return literals;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void sourceTexts_allHaveAGermanTranslation();
    void shownTexts_allGoThroughTranslation();
    void messageLanguages_data();
    void messageLanguages();
    void window_speaksTheLanguage_data();
    void window_speaksTheLanguage();
    void commandLines_speakTheLanguage_data();
    void commandLines_speakTheLanguage();
};

void TestTranslations::sourceTexts_allHaveAGermanTranslation()
{
    // lupdate over the source, into a copy of the shipped file: a text new in
    // the source comes in unfinished, a text gone from it as vanished.
    QTemporaryDir temp;
    const QString updated = temp.filePath(QStringLiteral("tollhaven_de.ts"));
    // lupdate runs on a copy so the shipped file stays as it is. "-locations none" keeps line
    // numbers out of it.
    QVERIFY(QFile::copy(kGerman, updated));
    const ToolRun lupdate = RunTool(QStringLiteral(TOLLHAVEN_LUPDATE),
                                    {QStringLiteral("-silent"), QStringLiteral("-locations"),
                                     QStringLiteral("none"), kSource, QStringLiteral("-ts"), updated});
    QVERIFY2(lupdate.exitCode == 0, qPrintable(lupdate.output));
    const QStringList problems = problemsOf(updated);
    QVERIFY2(problems.isEmpty(),
             qPrintable(QStringLiteral("translations/tollhaven_de.ts wants `cmake --build <tree> "
                                       "--target update_translations` and a translation of:\n")
                        + problems.join(QLatin1Char('\n'))));
}

void TestTranslations::shownTexts_allGoThroughTranslation()
{
    // A literal handed straight to what shows text would stay English: each
    // must come from tr(), QCoreApplication::translate() or a
    // QT_TRANSLATE_NOOP table. Names of objects and files are single words
    // without spaces and stay as they are.
    static const QRegularExpression shownBy(QStringLiteral(
        "\\b(setText|setTitle|setWindowTitle|setToolTip|setAccessibleName|setPlaceholderText|"
        "setSpecialValueText|setHeaderLabels|addRow|addItem|MakeCommandButton|NameWindow|"
        "ShowMessage|messageBox|drawText|ProgramError|fail|warn)\\s*\\("));
    static const QRegularExpression translated(
        QStringLiteral("\\b(tr|translate|QT_TRANSLATE_NOOP)\\s*\\("));
    // A literal counts as shown text if it holds whitespace or is a single capitalised word,
    // optionally ending in '.' or ':'. "Cancel" and "Name:" count; "ListView1" and "tollhaven" do
    // not.
    static const QRegularExpression text(QStringLiteral("\\s|^[A-Z][a-z]+[.:]?$"));
    QStringList untranslated;
    QDirIterator files(kSource, {QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1String("/squeeze/")))
            continue; // the helper speaks only to the program
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString code = QString::fromUtf8(file.readAll());
        QRegularExpressionMatchIterator calls = shownBy.globalMatch(code);
        while (calls.hasNext()) {
            const QRegularExpressionMatch call = calls.next();
            // Only the arguments of each showing call are searched.
            QString arguments = argumentsAt(code, call.capturedEnd() - 1);
            // What a translation call wraps is accounted for.
            for (QRegularExpressionMatch wrap = translated.match(arguments); wrap.hasMatch();
                 wrap = translated.match(arguments)) {
                const QString inner = argumentsAt(arguments, wrap.capturedEnd() - 1);
                // The removal covers the wrapper's name and "(", its arguments, and the closing
                // bracket. In `tr("Add files"), x`, it removes 3 + 11 + 1 = 15 characters and
                // leaves ", x". The loop repeats until no wrapper is left, so several wrappers in
                // one call all go.
                arguments.remove(wrap.capturedStart(), wrap.capturedLength() + inner.size() + 1);
            }
            for (const QString& literal : literalsIn(arguments)) {
                if (text.match(literal).hasMatch())
                    untranslated << QDir(kSource).relativeFilePath(path) + QStringLiteral(": ")
                                        + call.captured(1) + QStringLiteral("(\"") + literal
                                        + QStringLiteral("\")");
            }
        }
    }
    // Every untranslated literal is listed, each with its file and the call that shows it.
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char('\n'))));
}

void TestTranslations::messageLanguages_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("languages");
    // These rows pin the precedence. LANGUAGE comes before the locale, LC_ALL outranks LANG, a C
    // locale clears LANGUAGE, and an English entry ahead of German leaves no language at all.
    QTest::newRow("LANGUAGE") << QStringList{"LANGUAGE=de"} << QStringList{"de"};
    QTest::newRow("LANG, its code set left out")
        << QStringList{"LANG=de_AT.UTF-8@euro"} << QStringList{"de_AT"};
    QTest::newRow("LANGUAGE first, then the locale")
        << QStringList{"LANGUAGE=fr:de", "LANG=de_DE.UTF-8"} << QStringList{"fr", "de", "de_DE"};
    QTest::newRow("LC_ALL outranks LANG") << QStringList{"LC_ALL=fr_FR", "LANG=de_DE"}
                                          << QStringList{"fr_FR"};
    QTest::newRow("LC_ALL=C outranks LANGUAGE") << QStringList{"LC_ALL=C", "LANGUAGE=de"}
                                                << QStringList{};
    QTest::newRow("LANG=C.UTF-8 outranks LANGUAGE")
        << QStringList{"LANG=C.UTF-8", "LANGUAGE=de"} << QStringList{};
    QTest::newRow("English asked before German") << QStringList{"LANGUAGE=en_GB:de"}
                                                 << QStringList{};
    QTest::newRow("nothing set") << QStringList{} << QStringList{};
}

void TestTranslations::messageLanguages()
{
    QFETCH(QStringList, settings);
    QFETCH(QStringList, languages);
    // The comparison is exact, so the order of the languages matters too.
    QCOMPARE(MessageLanguages(localeEnvironment(settings)), languages);
}

void TestTranslations::window_speaksTheLanguage_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("ownSettings");
    QTest::newRow("LANGUAGE=de") << QStringList{"LANGUAGE=de"}
                                 << "Tollhaven: zu verkleinernde Dateien"
                                 << "Verkleinern &starten"
                                 << "Eigene Einstellungen\u2026";
    QTest::newRow("LANGUAGE=C") << QStringList{"LANGUAGE=C"} << "Tollhaven: files to reduce"
                                << "&Start Reducing"
                                << "Own settings\u2026";
    QTest::newRow("LC_ALL=C") << QStringList{"LC_ALL=C", "LANGUAGE=de"}
                              << "Tollhaven: files to reduce"
                              << "&Start Reducing"
                              << "Own settings\u2026";
}

void TestTranslations::window_speaksTheLanguage()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, name);
    QFETCH(QString, start);
    QFETCH(QString, ownSettings);
    // Declared before the fixture, so it outlives the window, which is destroyed first.
    const Translations translations(kProgramFolder,
                                    MessageLanguages(localeEnvironment(settings)));
    MainWindowFixture started;
    QCOMPARE(started.form->accessibleName(), name);
    QCOMPARE(started.control<QPushButton>("PushButton2")->text(), start);
    const auto* methods = started.control<QComboBox>("Combo1");
    // The last method in the list must be the translated "own settings" entry.
    QCOMPARE(methods->itemText(methods->count() - 1), ownSettings);
}

void TestTranslations::commandLines_speakTheLanguage_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("said");
    const QString cli = QStringLiteral("tollhaven-cli");
    const QString window = QStringLiteral("tollhaven");
    // said is a prefix of the output. A trailing "\n" also pins where that line ends.
    QTest::newRow("help, LANGUAGE=de") << cli << "--help" << QStringList{"LANGUAGE=de"}
                                       << "Aufruf: tollhaven-cli [OPTION]... -o ORDNER PFAD...";
    QTest::newRow("help, LANGUAGE=C") << cli << "--help" << QStringList{"LANGUAGE=C"}
                                      << "Usage: tollhaven-cli [OPTION]... -o DIR PATH...";
    QTest::newRow("usage error, LANG=de_DE.UTF-8")
        << cli << "--bogus" << QStringList{"LANG=de_DE.UTF-8"}
        << "tollhaven-cli: unbekannte Option '--bogus' (siehe 'tollhaven-cli --help')\n";
    QTest::newRow("usage error, LC_ALL=C")
        << cli << "--bogus" << QStringList{"LC_ALL=C", "LANGUAGE=de"}
        << "tollhaven-cli: unknown option '--bogus' (see 'tollhaven-cli --help')\n";
    QTest::newRow("window's help, LANGUAGE=de")
        << window << "--help" << QStringList{"LANGUAGE=de"}
        << "Aufruf: tollhaven [OPTION]... [DATEI|ORDNER]...";
    QTest::newRow("window's usage error, LANGUAGE=de")
        << window << "--bogus" << QStringList{"LANGUAGE=de"}
        << "tollhaven: Unbekannte Option 'bogus'. Siehe 'tollhaven --help'.\n";
    QTest::newRow("no display, LANGUAGE=de")
        << window << "a.pdf" << QStringList{"LANGUAGE=de"}
        << "tollhaven: keine Anzeige, auf der sich das Fenster öffnen ließe";
    QTest::newRow("no display, LANGUAGE=C")
        << window << "a.pdf" << QStringList{"LANGUAGE=C"}
        << "tollhaven: no display to open the window on";
}

void TestTranslations::commandLines_speakTheLanguage()
{
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QFETCH(QStringList, settings);
    QFETCH(QString, said);
    QProcessEnvironment environment = localeEnvironment(settings);
    // With no display variables and no platform override, the window program finds no display,
    // which the "no display" rows rely on.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    const ToolRun run
        = RunTool(kProgramFolder + QLatin1Char('/') + program, {argument}, environment, 60000);
    QVERIFY2(run.output.startsWith(said), qPrintable(run.output));
}

// QTEST_MAIN makes the application object that the window fixture needs.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
