// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/MousePointer.h"
#include "app/WindowParts.h"
#include "joblist/AddFiles.h"
#include "joblist/FilesToAdd.h"
#include "progress/RunProgress.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class Form2;
class JobList;
class Session;
struct FoundFiles;
class QLabel;
class JobListView;
class ReductionEngine;
struct JobResult;
class QShortcut;
class Platform;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The main window: the job list, the commands that fill it, the compression
// method and the button that starts a run. Closing it ends the program.
class Form1 final : public QWidget
{
    Q_OBJECT

public:
    // The session's program folder holds the skin, the pointer images, the
    // samples and the Ghostscript runtime.
    Form1(Platform& platform, Session& session, QWidget* parent = nullptr);
    ~Form1() override;

    WindowPointer& mousePointer() { return m_pointer; }
    JobList& jobList();
    ReductionEngine& reductionEngine();
    // The results window, made on first use and kept, hidden, from then on.
    Form2& resultsWindow();

    // Puts the files and folders the program was started with into the job
    // list: files as they are, folders searched for PDF files as "Add All"
    // searches them. Relative paths count from the current folder. Paths
    // that come while a run or a search is under way wait for its end.
    void openPaths(const QStringList& paths);
    // Brings the program's window forward, out of the task bar: the results
    // window while it is up, else this one.
    void comeForward();

    // Ends the program for a termination signal: a run under way stops as
    // Stop stops it, and results not yet saved go as closing their window
    // would delete them.
    void endProgramOnSignal();

signals:
    // An adding command that searches folders has put what it found into
    // the list.
    void addingFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the window is busy with: while a run or a folder walk is under way,
    // nothing may change the job list or the preset.
    enum class Busy { Idle, Walking, Running };
    void setBusy(Busy busy);

    void setupControls();
    void Form_Load();

    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton6_Click();
    void Combo1_Click(int index);
    // Picking "Own settings…", even again, opens its dialog.
    void Combo1_Activated(int index);
    // "Fit under … MB": stored as it changes, read when a run starts.
    void Check1_Click();
    void SpinBox1_Change();
    void Option1_Click();
    void Option2_Click();
    void storeOptionStates();
    void jobStarted(int index, const QString& input);
    void jobProgress(int index, int page, int pageCount);
    void jobChecking(int index);
    void jobFinished(const JobResult& result);
    void runFinished(bool stopped);
    void showProgress();
    void showProgressText(const QString& text);
    // Drop, the start paths and Add All search folders off the window's
    // thread; the list is locked until filesFound adds what they found.
    void startAdding(const AddingRequest& request);
    void startWaitingRequests();
    void filesFound(const FoundFiles& found);
    // Appends the rows not yet in the list and tells what was left out.
    void addRows(const QStringList& rows, AddingTally tally);
    // Shows Label1 with the text, hides it when there is none.
    void showLine(const QString& text, const QString& description);
    // Places Label1 over the foot of the list, as many lines high as its text.
    void placeLine();

    void PushButton1_Click();
    void PushButton5_Click();
    void ListView1_OLEDragDrop(const QStringList& items);

    Platform& m_platform;
    Session& m_session;
    const QString m_programFolder;
    WindowPointer m_pointer;
    JobListView* m_jobListView = nullptr;
    std::unique_ptr<Form2> m_results;
    Busy m_busy = Busy::Idle;
    QList<AddingRequest> m_waitingRequests; // made while busy
    bool m_closing = false;
    RunProgress m_progress;
    qint64 m_runStarted = 0; // the platform's clock when the run started
    QTimer m_tick;           // the time on the bar moves on while a long file runs
    int m_lastPreset = 0;    // the list's last preset, for a cancelled "Own settings…"
    QShortcut* m_stopKey = nullptr;
    // Drawn this much larger than designed, for the desktop's font size.
    double m_scale = 1;
    GrowingLayout m_layout;

    QTreeWidget* ListView1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QPushButton* PushButton6 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QComboBox* Combo1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QDoubleSpinBox* SpinBox1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    // A line over the foot of the list that tells what an adding command
    // left out, or a notice of the run; shown until the list next loses rows.
    QLabel* Label1 = nullptr;
};
