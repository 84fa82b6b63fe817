// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reduce/HelperProtocol.h"

#include <QObject>
#include <QString>

#include <memory>
#include <set>

class ChildProcess;
class Confinement;

// One job's helper process (tollhaven-squeeze): it reads the job's documents'
// structure and makes their lossless rewrites, confined to the job's folder,
// so that whatever a document does to qpdf costs that job alone. Each job has
// a helper of its own, so that no job waits for another's rewrites.
class PdfHelper final : public QObject
{
    Q_OBJECT

public:
    // The helper starts with the first request, in `folder`, confined by
    // `confinement`; names in requests are relative to the folder.
    PdfHelper(QString program, QString folder, std::shared_ptr<const Confinement> confinement,
              QString recordFolder, QObject* parent = nullptr);
    ~PdfHelper() override;
    Q_DISABLE_COPY_MOVE(PdfHelper)

    // The longest answer line read; a longer one ends the helper.
    static constexpr qint64 kLongestAnswer = qint64(16) << 20;

    // Sends a request; returns its id. `answered` follows for every id, with
    // a failure when the helper could not do it, ended, was ended, or
    // answered more than kLongestAnswer; a helper that answers an id it was
    // not asked is ended.
    int request(const HelperProtocol::What& what);

    // Ends the helper at once; every open request is answered as given up.
    void end();

    // The processor time the helper has used so far, in milliseconds, in
    // every process of it that has run.
    double cpuMilliseconds() const;

signals:
    void answered(const HelperProtocol::Answer& answer);
    // The program could not be started at all: every later request is
    // answered as failed at once.
    void failedToStart(const QString& why);

private:
    void readAnswers();
    // Ends the process and answers every open request with `failure`.
    void endWith(HelperProtocol::Failure failure, const QString& reason);
    void failAll(HelperProtocol::Failure failure, const QString& reason);

    const QString m_program;
    const QString m_folder;
    const std::shared_ptr<const Confinement> m_confinement;
    const QString m_recordFolder;
    ChildProcess* m_child = nullptr;
    QString m_broken;      // why the helper cannot be started
    double m_cpuEnded = 0; // what the processes of it that ended used
    int m_nextId = 0;
    std::set<int> m_open; // ids asked and not yet answered
};
