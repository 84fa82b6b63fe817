// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/MousePointer.h"

#include <QStringList>
#include <QWidget>

struct JobResult;
class Platform;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The results window: every reduced file with its size before and after, the
// naming choice and the output folder. Saving copies the holding copies;
// "< Back" and closing delete them. Closing it ends the program.
class Form2 final : public QWidget
{
    Q_OBJECT

public:
    // mainWindow is shown again by "< Back".
    Form2(Platform& platform, QString programFolder, QWidget* mainWindow,
          QWidget* parent = nullptr);
    ~Form2() override;

    // The holding copy of every job of the last run, in job order, failed
    // jobs included (theirs does not exist).
    QStringList mColFiles;

    // A new run over these inputs: the rows and mColFiles of the last run go,
    // without deleting any file.
    void beginRun(const QStringList& inputs);
    // A job of the run has ended; a job with a result gets its row, in job
    // order whatever order the jobs end in.
    void setJobResult(const JobResult& result);
    int resultCount() const;

    WindowPointer& mousePointer() { return m_pointer; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setupControls();
    void Form_Load();
    void Form_QueryUnload();
    void Text1_Change(const QString& text);
    void PushButton6_Click();
    void PushButton7_Click();
    void PushButton8_Click();
    void deleteHoldingCopies();

    Platform& m_platform;
    const QString m_programFolder;
    QWidget* m_mainWindow;
    QStringList m_inputs;   // the run's inputs, in job order
    QList<int> m_rowJobs;   // the job index of each row, ascending
    WindowPointer m_pointer;

    QTreeWidget* ListView1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* PushButton7 = nullptr;
    QPushButton* PushButton8 = nullptr;
    QPushButton* PushButton6 = nullptr;
};
