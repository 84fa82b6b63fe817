// SPDX-License-Identifier: GPL-3.0-or-later
#include "CpuPhases.h"

#include <ctime>

namespace {

double processMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

CpuPhases::Phase::Phase(CpuPhases& phases, const char* name)
    : m_phases(phases)
{
    m_phases.charge();
    m_phases.m_open.emplace_back(name);
    m_phases.m_milliseconds.emplace(name, 0.0);
}

CpuPhases::Phase::~Phase()
{
    m_phases.charge();
    m_phases.m_open.pop_back();
}

void CpuPhases::charge()
{
    const double now = processMilliseconds();
    if (!m_open.empty())
        m_milliseconds[m_open.back()] += now - m_since;
    m_since = now;
}

QMap<QString, double> CpuPhases::milliseconds() const
{
    QMap<QString, double> phases;
    for (const auto& [name, milliseconds] : m_milliseconds)
        phases.insert(QString::fromStdString(name), milliseconds);
    return phases;
}
