// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>

#include <map>
#include <string>
#include <vector>

// The helper's own processor time (user and system) per phase of one
// request, in milliseconds, so that the program can tell where a job's time
// goes. A phase entered within another pauses it: each millisecond counts
// once, in the innermost phase.
class CpuPhases
{
public:
    // Counts the time until it ends, in `name`.
    class Phase
    {
    public:
        Phase(CpuPhases& phases, const char* name);
        ~Phase();
        Phase(const Phase&) = delete;
        Phase& operator=(const Phase&) = delete;

    private:
        CpuPhases& m_phases;
    };

    // Every phase entered, with its time.
    QMap<QString, double> milliseconds() const;

private:
    void charge();

    std::vector<std::string> m_open;
    std::map<std::string, double> m_milliseconds;
    double m_since = 0;
};
