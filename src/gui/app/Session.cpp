// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Session.h"

#include "reduce/ReductionEngine.h"
#include "settings/SettingsStore.h"

#include <QThread>

#include <algorithm>
#include <utility>

namespace {

// Jobs at once: the stored number, else one per processor core.
int storedJobCount()
{
    bool isNumber = false;
    const int stored
        = SettingsStore::ReadSetting(SettingsStore::Key::Jobs).trimmed().toInt(&isNumber);
    return isNumber && stored >= 1 ? stored : std::max(1, QThread::idealThreadCount());
}

} // namespace

Session::Session(QString programFolder, QObject* parent)
    : QObject(parent)
    , m_programFolder(std::move(programFolder))
{
}

Session::~Session()
{
    if (m_engine)
        m_engine->stop();
}

ReductionEngine& Session::engine()
{
    if (!m_engine) {
        ReductionEngine::Settings settings;
        settings.programFolder = m_programFolder;
        settings.jobs = storedJobCount();
        m_engine = std::make_unique<ReductionEngine>(settings);
    }
    return *m_engine;
}

bool Session::findFiles(const AddingRequest& request)
{
    // The reader is copied: a search left behind at exit must not read
    // through a reader that has gone.
    return m_finder.run<FoundFiles>(
        this,
        [reader = m_reader, request](const CancelToken& cancel) {
            return FindFilesToAdd(reader, request, cancel);
        },
        [this](FoundFiles found) { emit filesFound(found); });
}
