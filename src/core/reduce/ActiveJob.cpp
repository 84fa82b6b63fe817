// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/ActiveJob.h"

#include "reduce/GhostscriptRun.h"
#include "reduce/JobBound.h"
#include "reduce/PdfHelper.h"

#include <QStringList>

namespace {

// The phases of the helper's work, as its answers name them.
const QStringList kHelperPhases{QStringLiteral("read"),    QStringLiteral("inventory"),
                                QStringLiteral("text"),    QStringLiteral("restore"),
                                QStringLiteral("merge"),   QStringLiteral("fonts"),
                                QStringLiteral("deflate"), QStringLiteral("write")};

} // namespace

ActiveJob::~ActiveJob()
{
    // It may be telling of its bound passed right now.
    if (bound) {
        bound->disarm();
        bound->disconnect();
        bound->deleteLater();
    }
    // Both end with their whole process group; the children are reaped
    // after the job has gone. Either may be the one telling of its end.
    if (ghostscript) {
        ghostscript->disconnect();
        ghostscript->end();
        ghostscript->deleteLater();
    }
    if (helper) {
        helper->disconnect();
        helper->end();
        helper->deleteLater();
    }
}

double ActiveJob::progressNow() const
{
    if (phase == JobPhase::Copying)
        return double(copied->load(std::memory_order_relaxed));
    if (phase == JobPhase::Ghostscript)
        return ghostscript ? ghostscript->cpuMilliseconds() : 0.0;
    return helper ? helper->cpuMilliseconds() : 0.0;
}

void ActiveJob::countHelperTime(const HelperProtocol::Answer& answer)
{
    for (const QString& phase : kHelperPhases) {
        const double ms = answer.cpu.value(phase);
        if (ms > 0)
            result.cpu[phase] += ms;
    }
}
