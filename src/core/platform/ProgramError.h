// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

// A failure of one step of a procedure. Guarded procedures catch it, show its
// description in the error report and go on with their next step.
class ProgramError : public std::runtime_error
{
public:
    explicit ProgramError(const QString& description)
        : std::runtime_error(description.toStdString())
        , m_description(description)
    {
    }

    QString description() const { return m_description; }

private:
    QString m_description;
};
