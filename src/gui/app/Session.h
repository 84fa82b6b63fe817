// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "joblist/FilesToAdd.h"
#include "platform/BackgroundTask.h"
#include "platform/DirectoryReader.h"

#include <QObject>
#include <QString>

#include <memory>

class ReductionEngine;

// The program's state that outlives any one window: the reduction engine and
// the search for files to add. The windows observe it by its signals and the
// engine's; it holds no widget.
class Session final : public QObject
{
    Q_OBJECT

public:
    // programFolder: the folder of the executable, where the Ghostscript
    // runtime and the helper lie.
    explicit Session(QString programFolder, QObject* parent = nullptr);
    ~Session() override;
    Q_DISABLE_COPY_MOVE(Session)

    const QString& programFolder() const { return m_programFolder; }
    // Made on first use, so that reading its stored settings can be told of
    // by a window that is there by then.
    ReductionEngine& engine();
    const DirectoryReader& directoryReader() const { return m_reader; }

    // Searches for the files the request names on a worker thread; false,
    // and nothing started, while another search is under way. filesFound
    // follows.
    bool findFiles(const AddingRequest& request);
    bool isFindingFiles() const { return m_finder.isBusy(); }
    // Ends the search under way early; its filesFound follows with what it
    // found so far, marked cancelled.
    void cancelFinding() { m_finder.cancel(); }

signals:
    void filesFound(const FoundFiles& found);

private:
    const QString m_programFolder;
    DirectoryReader m_reader;
    std::unique_ptr<ReductionEngine> m_engine;
    BackgroundTask m_finder;
};
