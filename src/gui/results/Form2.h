// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/MousePointer.h"
#include "app/WindowParts.h"
#include "platform/BackgroundTask.h"
#include "reduce/Job.h"
#include "results/OutputPlan.h"
#include "results/SaveReport.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class Platform;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The results window: every job of the run with its sizes before and after
// and what it saved, or why it has no result; the totals; the naming choice
// and the output folder. Saving copies the holding copies on a worker thread;
// "< Back" (or Escape) and closing delete them, after asking when some were
// never saved. Closing it ends the program. It can grow, and its list with it.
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
    // A job of the run has ended: its row, one per job in job order, shows
    // what came of it.
    void setJobResult(const JobResult& result);
    // The jobs of the run that have a result to save (reduced, or kept as
    // they were); a run without any has nothing to show here.
    int resultCount() const;
    // The results that no save has written anywhere; none once they were
    // discarded.
    int unsavedCount() const;
    bool isSaving() const { return m_saving; }
    // Closes the window and ends the program without asking, as when the
    // program is told to end.
    void discardAndClose();

    WindowPointer& mousePointer() { return m_pointer; }

signals:
    // A press of "Save Results" has come to its end, whichever way.
    void saveFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupControls();
    void Form_Load();
    void Form_QueryUnload();
    void Text1_Change(const QString& text);
    void PushButton6_Click();
    void PushButton7_Click();
    void PushButton8_Click();
    void PushButton9_Click();
    void Option_Click();
    void deleteHoldingCopies();
    // Asks once, when some results were never saved, whether they may go.
    bool mayDiscard();

    // Offers to make a missing output folder; false, having said why, when
    // it is not made.
    bool madeOutputFolder(const QString& folder);
    void startSaving(const OutputPlan& plan, const QString& folder, const QString& suffix);
    void savingEnded(const OutputPlan& plan, const QList<SaveReport>& saves, const QString& folder,
                     const QString& suffix);
    void setSaving(bool saving);

    Platform& m_platform;
    const QString m_programFolder;
    QWidget* m_mainWindow;
    QStringList m_inputs;       // the run's inputs, in job order
    QList<JobResult> m_results; // by job index; index -1 until the job ends
    QList<bool> m_saved;        // by job index: a save has written the result
    bool m_discarded = false;   // the holding copies are gone
    bool m_endingProgram = false;
    WindowPointer m_pointer;
    GrowingLayout m_layout;
    double m_scale = 1; // the desktop's font size over the size the window is drawn for
    QString m_savedFolder; // where the last save went
    bool m_saving = false;
    bool m_closing = false;
    BackgroundTask m_saver;

    QTreeWidget* ListView1 = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* PushButton7 = nullptr;
    QPushButton* PushButton8 = nullptr;
    QPushButton* PushButton6 = nullptr;
    QPushButton* PushButton9 = nullptr;
};
