// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the Debian package from this build tree with scripts/package, unpacks
// it into a temporary folder, checks it with lintian and runs both programs
// from it.
#include "support/PdfMaker.h"
#include "support/RunTool.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// initTestCase builds the package and unpacks it once. m_work holds the .deb, m_root the unpacked
// tree, and every test reads one or the other.
class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void control_data();
    void control();
    void contents_data();
    void contents();
    void lintian_findsNoErrors();
    void programs_tellTheirVersion_data();
    void programs_tellTheirVersion();
    void commandLine_reducesAFileWithTheSystemsGhostscript();

private:
    // Maps a path inside the package, such as "usr/bin/tollhaven", to its place in the unpacked
    // tree.
    QString unpacked(const QString& relative) const { return m_root.filePath(relative); }

    QTemporaryDir m_work;
    QTemporaryDir m_root;
    QString m_deb;
};

void TestPackage::initTestCase()
{
    for (const char* tool : {"dpkg-buildpackage", "dh", "lintian"}) {
        // QSKIP in initTestCase skips every test of this class, so a machine without the packaging
        // tools reports skips, not failures.
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is missing; scripts/package --tools-only "
                                            "installs what packaging needs")
                                 .arg(QLatin1String(tool))));
    }
    QVERIFY(m_work.isValid() && m_root.isValid());
    const ToolRun package
        = RunTool(QStringLiteral("bash"),
                  {QStringLiteral(TOLLHAVEN_SOURCE_FOLDER "/scripts/package"),
                   QStringLiteral("--from-tree"), QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER),
                   QStringLiteral("--output"), m_work.path()});
    // Only the last 4000 characters of a failed build are shown; those hold the error that stopped
    // it.
    QVERIFY2(package.exitCode == 0, qPrintable(package.output.right(4000)));
    const QStringList debs = QDir(m_work.path()).entryList({QStringLiteral("tollhaven_*.deb")});
    // Exactly one package must match, so m_deb names it without doubt.
    QCOMPARE(debs.size(), 1);
    m_deb = m_work.filePath(debs.first());
    const ToolRun unpack
        = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root.path()});
    QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.output));
}

void TestPackage::control_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name") << "Package"
                          << "tollhaven";
    // TOLLHAVEN_VERSION is the build's version, fixed when the test is compiled.
    QTest::newRow("version") << "Version" << TOLLHAVEN_VERSION;
    // Computed from the libraries the programs link, plus the one program
    // they start.
    QTest::newRow("Qt Widgets") << "Depends"
                                << "libqt6widgets6";
    // The check is a substring search, so "libqpdf" matches the package name with whatever suffix
    // follows it. Several rows can check the same field.
    QTest::newRow("qpdf") << "Depends"
                          << "libqpdf";
    QTest::newRow("Ghostscript") << "Depends"
                                 << "ghostscript";
}

void TestPackage::control()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // dpkg-deb -f prints the value of the named control field.
    const ToolRun value = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, field});
    QCOMPARE(value.exitCode, 0);
    // contains, not equality: the expected text only has to appear somewhere in the field.
    QVERIFY2(value.output.contains(expected), qPrintable(value.output));
}

void TestPackage::contents_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("window program") << "usr/bin/tollhaven";
    QTest::newRow("command line") << "usr/bin/tollhaven-cli";
    QTest::newRow("squeeze helper") << "usr/lib/tollhaven/tollhaven-squeeze";
    QTest::newRow("a sample") << "usr/lib/tollhaven/Samples/Brochure.pdf";
    QTest::newRow("German translation") << "usr/lib/tollhaven/translations/tollhaven_de.qm";
    QTest::newRow("launcher") << "usr/share/applications/example.brackwater.Tollhaven.desktop";
    QTest::newRow("file manager's entry")
        << "usr/share/applications/example.brackwater.Tollhaven.Reduce.desktop";
    QTest::newRow("Dolphin's menu") << "usr/share/kio/servicemenus/tollhaven-reduce.desktop";
    QTest::newRow("Nautilus script")
        << "usr/share/tollhaven/nautilus-scripts/Reduce with Tollhaven/Screen";
    QTest::newRow("metainfo") << "usr/share/metainfo/example.brackwater.Tollhaven.metainfo.xml";
    QTest::newRow("scalable icon") << "usr/share/icons/hicolor/scalable/apps/tollhaven.svg";
    QTest::newRow("48 px icon") << "usr/share/icons/hicolor/48x48/apps/tollhaven.png";
    // Inside the package the manuals are gzip-compressed, unlike the plain pages of the
    // installation test.
    QTest::newRow("window's manual") << "usr/share/man/man1/tollhaven.1.gz";
    QTest::newRow("command line's manual") << "usr/share/man/man1/tollhaven-cli.1.gz";
    QTest::newRow("copyright") << "usr/share/doc/tollhaven/copyright";
}

void TestPackage::contents()
{
    QFETCH(QString, path);
    const QFileInfo file(unpacked(path));
    // The path is the failure message, so it names the file that is missing or empty.
    QVERIFY2(file.isFile() && file.size() > 0, qPrintable(path));
}

void TestPackage::lintian_findsNoErrors()
{
    // With --fail-on error, lintian's exit status fails only on errors; warnings and notes pass.
    const ToolRun check = RunTool(QStringLiteral("lintian"),
                                  {QStringLiteral("--fail-on"), QStringLiteral("error"), m_deb});
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    const QStringList errors
        = check.output.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^E: ")));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
}

void TestPackage::programs_tellTheirVersion_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("window") << "tollhaven";
    QTest::newRow("command line") << "tollhaven-cli";
}

void TestPackage::programs_tellTheirVersion()
{
    QFETCH(QString, program);
    const ToolRun version
        = RunTool(unpacked(QStringLiteral("usr/bin/") + program), {QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    // The output must begin with the program's name, a space and the build's version, e.g.
    // "tollhaven-cli " followed by TOLLHAVEN_VERSION.
    QVERIFY2(version.output.startsWith(program + QStringLiteral(" " TOLLHAVEN_VERSION)),
             qPrintable(version.output));
}

void TestPackage::commandLine_reducesAFileWithTheSystemsGhostscript()
{
    QTemporaryDir files;
    const QString input = files.filePath(QStringLiteral("photo.pdf"));
    MakePdf(input, 1, true);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TEMP points into the test's own folder, which is removed when the test ends.
    environment.insert(QStringLiteral("TEMP"), files.path());
    const ToolRun run
        = RunTool(unpacked(QStringLiteral("usr/bin/tollhaven-cli")),
                  {QStringLiteral("--preset"), QStringLiteral("screen"), QStringLiteral("--output"),
                   files.filePath(QStringLiteral("out")), input},
                  environment);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    // The result goes into the --output folder, and its name is the input's with "-reduced" before
    // ".pdf".
    const QFileInfo result(files.filePath(QStringLiteral("out/photo-reduced.pdf")));
    QVERIFY2(result.isFile(), qPrintable(run.output));
    // Strictly smaller: a copy of the same size would fail.
    QVERIFY(result.size() < QFileInfo(input).size());
}

QTEST_MAIN(TestPackage)
#include "tst_package.moc"
