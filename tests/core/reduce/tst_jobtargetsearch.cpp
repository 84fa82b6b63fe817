// SPDX-License-Identifier: GPL-3.0-or-later
// One job's search for a target size, over its real candidate files: each
// Ghostscript run is answered by a fake helper whose restored output has the
// size the row gives.
#include "reduce/JobCandidates.h"
#include "reduce/JobTargetSearch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr qint64 kInput = 1000;
const QString kPreset = QStringLiteral("ebook");

bool writeFile(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}

struct Job
{
    explicit Job(qint64 target)
        : search(kPreset, ImageSettings(), target, folder.path(),
                 [this](int recipe) { return candidate(recipe); })
    {
        input.pageCount = 3;
        candidates.inputCopied(kInput);
        writeFile(candidate(RecipeIndex(Recipe::Step::Input)), kInput);
    }

    QString candidate(int recipe) const
    {
        return folder.path() + QLatin1Char('/') + JobRecipes().at(recipe).file;
    }

    // One Ghostscript run, and what the helper makes of it, all judged: its
    // restored output has `size` bytes.
    void run(qint64 size)
    {
        const int gs = RecipeIndex(Recipe::Step::Ghostscript);
        writeFile(candidate(gs), size);
        candidates.madeOutside(gs, size, QString());
        for (QList<JobCandidates::Next> next = candidates.next(); !next.isEmpty();
             next = candidates.next()) {
            for (const JobCandidates::Next& asked : std::as_const(next)) {
                if (asked.make) {
                    writeFile(candidate(asked.recipe), size);
                    candidates.made(asked.recipe, HelperProtocol::Answer(), true);
                } else {
                    HelperProtocol::Answer check;
                    check.pages = input.pageCount;
                    candidates.checked(asked.recipe, check, size, input);
                }
            }
        }
    }

    QTemporaryDir folder;
    InputFacts input;
    JobCandidates candidates{kInput, false};
    JobTargetSearch search;
};

} // namespace

class TestJobTargetSearch : public QObject
{
    Q_OBJECT

private slots:
    void keepsOneRun_data();
    void keepsOneRun();
    void furtherRun_startsAfresh_keepsTheLastAside();
};

void TestJobTargetSearch::keepsOneRun_data()
{
    QTest::addColumn<qint64>("target");
    QTest::addColumn<QList<qint64>>("runs"); // each run's restored size
    QTest::addColumn<bool>("cutShort");      // at the last run
    QTest::addColumn<qint64>("kept");
    QTest::newRow("no target") << qint64(0) << QList<qint64>{800} << false << qint64(800);
    QTest::newRow("the first run fits")
        << qint64(500) << QList<qint64>{400} << false << qint64(400);
    QTest::newRow("cut short after one run")
        << qint64(500) << QList<qint64>{800} << true << qint64(800);
    // The earlier run's candidate goes back where this run's lay.
    QTest::newRow("cut short: the smaller earlier run is put back")
        << qint64(500) << QList<qint64>{600, 700} << true << qint64(600);
}

void TestJobTargetSearch::keepsOneRun()
{
    QFETCH(qint64, target);
    QFETCH(QList<qint64>, runs);
    QFETCH(bool, cutShort);
    QFETCH(qint64, kept);
    Job job(target);
    for (int i = 0; i < runs.size(); ++i) {
        QCOMPARE(job.search.furtherRun(), i > 0);
        job.run(runs[i]);
        const bool last = i == runs.size() - 1;
        QCOMPARE(job.search.judged(job.candidates, kInput, last && cutShort), !last);
    }
    QVERIFY(job.candidates.settled());
    const int restored = RecipeIndex(QStringLiteral("Ghostscript restored"));
    QCOMPARE(ChooseCandidate(job.candidates.reports(), kInput).best, restored);
    QCOMPARE(job.candidates.reports().at(restored).size, kept);
    QCOMPARE(QFileInfo(job.candidate(restored)).size(), kept);
}

void TestJobTargetSearch::furtherRun_startsAfresh_keepsTheLastAside()
{
    Job job(500);
    QCOMPARE(job.search.images(), ImageSettings());
    job.run(800);
    QVERIFY(job.search.judged(job.candidates, kInput, false));

    // Images brought further down than the preset brings them.
    QVERIFY(job.search.images().colourDpi > 0);
    QVERIFY(job.search.images().colourDpi < PresetImageDpi(kPreset));
    // Ghostscript's candidates are to be made afresh; the input stays.
    for (int i = 0; i < JobRecipes().size(); ++i) {
        const bool lossless = JobRecipes().at(i).lossless;
        QCOMPARE(QFile::exists(job.candidate(i)), JobRecipes().at(i).step == Recipe::Step::Input);
        if (!lossless)
            QCOMPARE(job.candidates.state(i), JobCandidates::State::Waiting);
    }
    // The run's restored output is kept aside for the end of the search.
    QCOMPARE(QFileInfo(job.folder.path() + QStringLiteral("/try-0.pdf")).size(), 800);
}

QTEST_GUILESS_MAIN(TestJobTargetSearch)
#include "tst_jobtargetsearch.moc"
