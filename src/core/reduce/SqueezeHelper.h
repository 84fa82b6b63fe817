// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

// The helper process (tollhaven-squeeze) that makes the lossless rewrites of
// a run, one after another, while Ghostscript works. One process serves many
// rewrites, so that none waits for a process to start. It runs in a process
// group of its own, so that ending it ends whatever it started too.
class SqueezeHelper final : public QObject
{
    Q_OBJECT

public:
    // `arguments` go to every helper process this object starts, which runs
    // in `folder`: relative names in requests are taken from there.
    SqueezeHelper(QString program, QStringList arguments, QString folder,
                  QObject* parent = nullptr);
    ~SqueezeHelper() override;
    Q_DISABLE_COPY_MOVE(SqueezeHelper)

    // Queues a rewrite of `in` into `out`, which appears only once complete.
    // Returns its ticket; `answered` tells when it is done or given up.
    int request(const QString& in, const QString& out);

    // Ends the helper at once with every rewrite it had not finished; each is
    // answered as given up. A later request starts a new helper.
    void end();

signals:
    void answered(int ticket);

private:
    bool isRunning() const;
    void readAnswers();
    void giveUpAll();

    const QString m_program;
    const QStringList m_arguments;
    const QString m_folder;
    QProcess* m_process = nullptr;
    int m_requested = 0; // tickets handed out
    int m_answered = 0;  // tickets done, failed or given up
};
