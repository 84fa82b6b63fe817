// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/SampleFiles.h"

#include "app/Message.h"
#include "joblist/AddFolder.h"
#include "joblist/JobList.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

const QChar kListSeparator = QLatin1Char('|');

// Key bytes in turn, starting afresh with every text.
class KeyStream final
{
public:
    // The key is used as UTF-8 bytes, one per step.
    explicit KeyStream(const QString& key)
        : m_key(key.toUtf8())
    {
        // Refused here, since next would otherwise take a remainder by zero.
        if (m_key.isEmpty())
            throw ProgramError(
                QCoreApplication::translate("SampleFiles", "The cipher key is empty."));
    }

    int next()
    {
        // Read as unsigned, so bytes above 127 give 128 to 255 instead of negative values.
        const int k = static_cast<unsigned char>(m_key[m_position]);
        // Wraps to the key's first byte after its last.
        m_position = (m_position + 1) % m_key.size();
        return k;
    }

private:
    QByteArray m_key;
    qsizetype m_position = 0;
};

} // namespace

QString EncodeText(const QString& text, const QString& key)
{
    // A new stream for each call, so every text starts at the key's first byte.
    KeyStream keys(key);
    const QByteArray plain = text.toUtf8();
    QString coded;
    coded.reserve(plain.size());
    for (const char byte : plain) {
        // A byte of 200 with a key byte of 100 gives 300, wrapped to 45.
        int v = static_cast<unsigned char>(byte) + keys.next();
        if (v > 255)
            v -= 255;
        coded.append(QChar(v));
    }
    return coded;
}

QString DecodeText(const QString& coded, const QString& key)
{
    KeyStream keys(key);
    QByteArray plain;
    plain.reserve(coded.size());
    for (const QChar c : coded) {
        // Codes above 255 become the code of "?" before the key is taken away.
        const int d = c.unicode() > 255 ? '?' : c.unicode();
        int v = d - keys.next();
        // Continuing the example: 45 minus 100 gives -55, wrapped back to 200.
        if (v < 1)
            v += 255;
        plain.append(static_cast<char>(v));
    }
    return QString::fromUtf8(plain);
}

QString SampleFolder(const QString& programFolder)
{
    // No trailing separator after the folder name; callers add one where they need it.
    return WithTrailingSeparator(programFolder) + QStringLiteral("Samples");
}

void CaptureSampleList(const DirectoryReader& reader, const QString& programFolder)
{
    const QString folder = SampleFolder(programFolder);
    QStringList paths;
    // Every name is joined to the folder with kPathSeparator, since the folder has none at its
    // end.
    for (const QString& name : ListFolderFiles(reader, folder, QStringLiteral("*.*")))
        paths.append(folder + kPathSeparator + name);
    // Written even when there are no files, so the stored text is then empty.
    SettingsStore::WriteSetting(SettingsStore::Key::Snapshot,
                                EncodeText(paths.join(kListSeparator), kSampleListKey));
}

bool SampleListIsStale(const QString& list, const QString& programFolder)
{
    if (list.isEmpty())
        return false;
    // The trailing separator keeps a sibling folder whose name merely begins the same way from
    // passing the prefix test.
    const QString folder = WithTrailingSeparator(SampleFolder(programFolder));
    bool anyThere = false;
    for (const QString& path : list.split(kListSeparator, Qt::SkipEmptyParts)) {
        // A path in a subfolder is foreign too: after the prefix "/p/Samples/",
        // "/p/Samples/x/a.pdf" still has a separator.
        if (!path.startsWith(folder) || path.indexOf(kPathSeparator, folder.size()) >= 0)
            return true;
        // Once one file is found, PathExists is no longer called.
        anyThere = anyThere || PathExists(path);
    }
    // A list holding only separators has no parts, so it is stale.
    return !anyThere;
}

QString StoredSampleList()
{
    return DecodeText(SettingsStore::ReadSetting(SettingsStore::Key::Snapshot), kSampleListKey);
}

void CaptureSampleListIfNeeded(const DirectoryReader& reader, const QString& programFolder)
{
    const QString list = StoredSampleList();
    // The empty check is needed here because SampleListIsStale calls an empty list fresh.
    if (list.isEmpty() || SampleListIsStale(list, programFolder))
        CaptureSampleList(reader, programFolder);
}

void LoadSampleFiles(const DirectoryReader& reader, JobList& jobs, Platform& platform,
                     QWidget* owner, const QString& programFolder)
{
    const QString folder = SampleFolder(programFolder);
    if (!IsFolder(folder)) {
        ShowMessage(platform, owner,
                    QCoreApplication::translate(
                        "SampleFiles", "No sample files were found: the folder %1 is missing.")
                        .arg(folder));
        return;
    }
    QString list = StoredSampleList();
    // An empty stored list is neither stale nor captured again here, and adds no rows.
    if (SampleListIsStale(list, programFolder)) {
        CaptureSampleList(reader, programFolder);
        list = StoredSampleList();
    }
    for (const QString& path : list.split(kListSeparator, Qt::SkipEmptyParts)) {
        // Each path is checked with a scan of every row.
        if (PathExists(path) && !jobs.IsInJobList(path))
            jobs.AddJob(path);
    }
    const Platform::Answer answer = ShowMessage(
        platform, owner,
        QCoreApplication::translate(
            "SampleFiles",
            "Would you like this software to open the folder where these sample files "
            "are stored (so that you can view them before working with them)?"),
        Platform::Buttons::YesNo);
    if (answer == Platform::Answer::Yes)
        platform.openUrl(QUrl::fromLocalFile(WithTrailingSeparator(folder)));
}
