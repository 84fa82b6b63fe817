// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ErrorReport.h"

#include "platform/Platform.h"
#include "platform/ProgramError.h"

#include <QCoreApplication>
#include <QDebug>

#include <exception>
#include <utility>

QString SupportEmailAddress()
{
    // TOLLHAVEN_SUPPORT_EMAIL is a string literal set by the build.
    return QStringLiteral(TOLLHAVEN_SUPPORT_EMAIL);
}

QString ErrorReportText(const QString& location, int line, const QString& description)
{
    return description + QStringLiteral("\r\n") + location
           + QCoreApplication::translate("ErrorReport", "at line ") + QString::number(line)
           + QStringLiteral("\r\r")
           + QCoreApplication::translate("ErrorReport",
                                         "Please email screenshot of this message to ")
           + SupportEmailAddress();
}

void ErrorReport(Platform& platform, QWidget* owner, const QString& location, int line,
                 const QString& description)
{
    platform.messageBox(owner, ErrorReportText(location, line, description),
                        QCoreApplication::translate("ErrorReport", "Application Error"),
                        Platform::Buttons::Ok, Platform::Icon::Warning);
}

GuardedProcedure::GuardedProcedure(Platform& platform, QWidget* owner, QString location)
    : m_platform(platform)
    , m_owner(owner)
    , m_location(std::move(location))
{
}

// m_line is set before the body runs, so a failure carries this step's number. Only ProgramError
// and std::exception are reported; any other exception leaves the procedure.
void GuardedProcedure::step(int line, const std::function<void()>& body)
{
    m_line = line;
    try {
        body();
    } catch (const ProgramError& error) {
        report(error.description());
    } catch (const std::exception& error) {
        report(QString::fromLocal8Bit(error.what()));
    }
}

bool GuardedProcedure::test(int line, const std::function<bool()>& condition)
{
    bool holds = true;
    // holds starts true and stays true when the condition throws, so a failed test counts as true.
    step(line, [&] { holds = condition(); });
    return holds;
}

void GuardedProcedure::report(const QString& description)
{
    ErrorReport(m_platform, m_owner, m_location, m_line, description);
}

std::function<void(const QString& description)> ReportAt(Platform& platform, QWidget* owner,
                                                         const QString& location, int line)
{
    // The location and line are copied, but the Platform is held by reference and must outlive the
    // returned function.
    return [&platform, owner, location, line](const QString& description) {
        ErrorReport(platform, owner, location, line, description);
    };
}

// Only ProgramError is caught and logged with the handler's name; any other exception reaches the
// caller.
void WithoutReport(const char* handler, const std::function<void()>& body)
{
    try {
        body();
    } catch (const ProgramError& error) {
        qWarning().noquote() << handler << "failed:" << error.description();
    }
}
