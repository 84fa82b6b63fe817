// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/Form2.h"

#include "app/AppTitle.h"
#include "app/ErrorReport.h"
#include "app/Message.h"
#include "app/ProgramArt.h"
#include "app/Skin.h"
#include "app/Twips.h"
#include "app/WindowParts.h"
#include "joblist/AddFolder.h"
#include "platform/FileHelpers.h"
#include "platform/FileSize.h"
#include "platform/FolderDialog.h"
#include "platform/ProgramError.h"
#include "reduce/Job.h"
#include "results/OutputFolder.h"
#include "results/ResultSummary.h"
#include "results/SaveReport.h"
#include "results/SaveResults.h"
#include "settings/SettingsStore.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QUrl>

#include <cmath>
#include <utility>

namespace {

// Column indices in the header's order. ReasonDelegate and setJobResult rely on SizeBeforeColumn
// to SavedColumn being consecutive and last.
enum Column { PreviewColumn, SizeBeforeColumn, SizeAfterColumn, SavedColumn };
// Marks the rows of jobs without a result, whose reason stands where the sizes would.
constexpr int kReasonRole = Qt::UserRole + 1;

// Builds the location prefix that GuardedProcedure is given for its reports, ending in the
// procedure's name and a space.
QString location(const char* procedure)
{
    return QStringLiteral("in Ferncliffe2021/08/31.Form2.") + QLatin1String(procedure)
           + QLatin1Char(' ');
}

// A folder as the questions name it: without a trailing separator.
QString shownFolder(const QString& folder)
{
    // cleanPath drops trailing and doubled separators, then the separators are turned into the
    // platform's own; e.g. on Windows "C:/Out/" is shown as "C:\Out".
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

// A row without a result shows its reason across the size and saved columns.
// Each cell of the span paints its background alone, and the last one paints
// the reason over all of them, so that no later cell covers it.
class ReasonDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints normally for the file column, for rows whose SizeBefore cell lacks kReasonRole, and
    // for any view that is not a tree view.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QModelIndex reason = index.siblingAtColumn(SizeBeforeColumn);
        const auto* view = qobject_cast<const QTreeView*>(option.widget);
        if (!view || index.column() < SizeBeforeColumn || !reason.data(kReasonRole).toBool()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Each reason cell first draws its own background and selection with the text cleared, so
        // no column shows the text a second time.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.text.clear();
        view->style()->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
        // Only the Saved cell, the last in the span, goes on to draw the text.
        if (index.column() != SavedColumn)
            return;
        // The reason is drawn with the SizeBefore cell's data but with the rectangle's left edge
        // moved to where that column starts in the viewport, so the text spans all three columns
        // while the right edge stays the Saved cell's.
        QStyleOptionViewItem across = option;
        initStyleOption(&across, reason);
        across.rect.setLeft(view->header()->sectionViewportPosition(SizeBeforeColumn));
        view->style()->drawControl(QStyle::CE_ItemViewItem, &across, painter, view);
    }
};

} // namespace

// The controls are built before Form_Load, which fills them from settings and program files.
Form2::Form2(Platform& platform, QString programFolder, QWidget* mainWindow, QWidget* parent)
    : QWidget(parent, ResizableWindowFlags())
    , m_platform(platform)
    , m_programFolder(std::move(programFolder))
    , m_mainWindow(mainWindow)
    , m_pointer(this)
{
    setupControls();
    Form_Load();
}

// A save under way ends within the file it is writing, which is then left
// out; the saver waits for that only so long.
Form2::~Form2() = default;

void Form2::setupControls()
{
    setObjectName(QStringLiteral("Form2"));
    NameWindow(this, tr("Tollhaven: results"));
    // Drawn at this size, and never smaller.
    setMinimumSize(Twips(8040), Twips(5880));
    resize(minimumSize());
    setFont(WindowFont());

    // The list gives up a line of its height to the totals under it.
    ListView1 = MakeControl<QTreeWidget>(this, "ListView1", TwipsRect(120, 120, 7800, 2790));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list has no columns until Form_Load's setHeaderLabels creates the four.
    ListView1->setColumnCount(0);
    // The delegate is parented to the list, which deletes it.
    ListView1->setItemDelegate(new ReasonDelegate(ListView1));
    ListView1->setAccessibleName(tr("Results"));
    // The file name is what matters at the end of a long path.
    ListView1->setTextElideMode(Qt::ElideMiddle);
    Label1 = MakeControl<QLabel>(this, "Label1", TwipsRect(120, 2940, 7800, 300));

    Frame3 = MakeControl<QGroupBox>(this, "Frame3", TwipsRect(120, 3285, 7800, 1035));
    Frame3->setTitle(tr("Output Filename"));
    Option1 = MakeControl<QRadioButton>(Frame3, "Option1", TwipsRect(240, 300, 2895, 255));
    Option1->setText(tr("Save x.pdf as x.pdf"));
    // Option1 starts checked; Form_Load switches to Option2 when the stored setting says so.
    Option1->setChecked(true);
    Option2 = MakeControl<QRadioButton>(Frame3, "Option2", TwipsRect(240, 650, 2895, 255));
    Option2->setText(tr("Save x.pdf as x-reduced.pdf"));

    Frame1 = MakeControl<QGroupBox>(this, "Frame1", TwipsRect(120, 4410, 7800, 810));
    Frame1->setTitle(tr("Save File(s) To This Folder"));
    Text1 = MakeControl<QLineEdit>(Frame1, "Text1", TwipsRect(240, 300, 6540, 345));
    Text1->setAccessibleName(Frame1->title());
    PushButton7 = MakeCommandButton(Frame1, "PushButton7", QStringLiteral("..."),
                                    TwipsRect(6840, 300, 720, 345));
    PushButton8
        = MakeCommandButton(this, "PushButton8", tr("< &Back"), TwipsRect(120, 5355, 3720, 405));
    PushButton6 = MakeCommandButton(this, "PushButton6", tr("&Save Results"),
                                    TwipsRect(3960, 5355, 2040, 405));
    PushButton9 = MakeCommandButton(this, "PushButton9", tr("&Open Folder"),
                                    TwipsRect(6120, 5355, 1800, 405));
    // Open Folder stays disabled until a save has set m_savedFolder; setSaving enables it then.
    PushButton9->setEnabled(false);

    // Top to bottom, left to right.
    setTabOrder(ListView1, Option1);
    setTabOrder(Option1, Option2);
    setTabOrder(Option2, Text1);
    setTabOrder(Text1, PushButton7);
    setTabOrder(PushButton7, PushButton8);
    setTabOrder(PushButton8, PushButton6);
    setTabOrder(PushButton6, PushButton9);

    m_pointer.watchButtons({PushButton6, PushButton7, PushButton8, PushButton9});
    m_pointer.watchSurfaces({Frame1, Frame3, Text1, ListView1->viewport(), Label1});

    // Larger fonts on the desktop make the window larger, as drawn, as the
    // main window does.
    m_scale = DesktopFontScale();
    // m_scale is kept so that Form_Load can scale the column widths the same way.
    ScaleWindow(this, m_scale);

    // The list and the frames grow with the window; the buttons keep to its
    // bottom, the folder button to its right.
    m_layout.add(ListView1, Qt::RightEdge | Qt::BottomEdge);
    // The label and both frames follow the window down and widen with it, so they stay under the
    // list as it grows.
    for (QWidget* below : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Frame3),
                           static_cast<QWidget*>(Frame1)})
        m_layout.add(below, Qt::TopEdge | Qt::BottomEdge | Qt::RightEdge);
    // Inside Frame1, the folder box only widens and the browse button shifts right.
    m_layout.add(Text1, Qt::RightEdge);
    m_layout.add(PushButton7, Qt::LeftEdge | Qt::RightEdge);
    m_layout.add(PushButton8, Qt::TopEdge | Qt::BottomEdge);
    for (QWidget* button : {PushButton6, PushButton9})
        m_layout.add(button, Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge);

    // setText also emits textChanged, so the settings that Form_Load and the browse button put
    // into the box are written back as well.
    connect(Text1, &QLineEdit::textChanged, this, &Form2::Text1_Change);
    // clicked, not toggled: only a user's click stores the choice, and Form_Load's setChecked
    // writes nothing back.
    connect(Option1, &QRadioButton::clicked, this, &Form2::Option_Click);
    connect(Option2, &QRadioButton::clicked, this, &Form2::Option_Click);
    connect(PushButton6, &QPushButton::clicked, this, &Form2::PushButton6_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form2::PushButton7_Click);
    connect(PushButton8, &QPushButton::clicked, this, &Form2::PushButton8_Click);
    connect(PushButton9, &QPushButton::clicked, this, &Form2::PushButton9_Click);

    // Centring comes after scaling, so it is the scaled window that is centred.
    CentreOnScreen(this);
}

void Form2::Form_Load()
{
    // Each step and test hands GuardedProcedure a number and a lambda; within a procedure the
    // numbers rise in twos.
    GuardedProcedure load(m_platform, this, location("Form_Load"));
    load.step(100, [&] { m_pointer.set(MousePointer::Default); });
    load.step(102, [&] {
        SetFormColors(this);
        // Both windows wear the same skin.
        setStyleSheet(SkinStyleSheet(m_programFolder));
    });
    load.step(104, [&] {
        setWindowTitle(kProductName);
        setWindowIcon(ProgramIcon());
    });
    // The hand cursor is optional. It is loaded only when the file exists in the program folder;
    // without it the pointer stays as step 100 set it.
    const QString handCursor = QDir(m_programFolder).filePath(QStringLiteral("HAND-M.CUR"));
    if (load.test(106, [&] { return PathExists(handCursor); }))
        load.step(108, [&] { m_pointer.setCustomCursor(LoadCursorFile(handCursor)); });
    load.step(110, [&] {
        // Through Text1_Change, this read also writes the folder setting back, the default
        // included.
        Text1->setText(
            SettingsStore::ReadSetting(SettingsStore::Key::OutputFolder, DefaultOutputFolder()));
    });
    load.step(112, [&] {
        ListView1->setHeaderLabels(
            {tr("Preview"), tr("Size Before"), tr("Size After"), tr("Saved")});
        // Widths are twips converted to pixels, scaled like the window and rounded; e.g. with
        // Twips(1200) at 80 and m_scale at 1.25, a size column is 100 pixels wide.
        const auto scaled = [this](int twips) { return int(std::lround(Twips(twips) * m_scale)); };
        ListView1->setColumnWidth(SizeBeforeColumn, scaled(1200));
        ListView1->setColumnWidth(SizeAfterColumn, scaled(1200));
        ListView1->setColumnWidth(SavedColumn, scaled(1400));
        // The file column takes whatever room the others leave.
        ListView1->header()->setStretchLastSection(false);
        ListView1->header()->setSectionResizeMode(PreviewColumn, QHeaderView::Stretch);
    });
    // The naming last chosen; anything else stored means the first.
    load.step(114, [&] {
        // Only the exact text "1" selects Option2; Option_Click writes "1" or "0".
        if (SettingsStore::ReadSetting(SettingsStore::Key::OutputFilename) == QLatin1String("1"))
            Option2->setChecked(true);
    });
}

void Form2::beginRun(const QStringList& inputs)
{
    // Each per-job list is sized to the inputs so that setJobResult can address jobs by index;
    // every row shows its input until its result arrives.
    ListView1->clear();
    m_inputs = inputs;
    // Holds each job's holding-copy path, empty until its result arrives. Saving and
    // deleteHoldingCopies both read it.
    mColFiles = QStringList(inputs.size(), QString());
    m_results = QList<JobResult>(inputs.size());
    m_saved = QList<bool>(inputs.size(), false);
    // A new run's results count as unsaved again.
    m_discarded = false;
    for (const QString& input : inputs) {
        auto* row = new QTreeWidgetItem(QStringList{input});
        row->setToolTip(PreviewColumn, input);
        ListView1->addTopLevelItem(row);
    }
    // The totals over default-constructed results reset the label for the new run.
    Label1->setText(TotalsText(TotalsOf(m_results)));
    // The folder button belongs to the results saved from it.
    m_savedFolder.clear();
    PushButton9->setEnabled(false);
}

void Form2::setJobResult(const JobResult& result)
{
    // A result whose index lies outside the current run is dropped; e.g. index 3 after beginRun
    // was given three inputs.
    if (result.index < 0 || result.index >= mColFiles.size())
        return;
    // Saving and deletion use the holding path, while the stored result supplies the sizes for the
    // totals and unsavedCount.
    mColFiles[result.index] = result.holding;
    m_results[result.index] = result;
    QTreeWidgetItem* row = ListView1->topLevelItem(result.index);
    row->setText(PreviewColumn, result.input);
    if (result.hasResult()) {
        row->setText(SizeBeforeColumn, FormatFileSize(result.sizeBefore));
        row->setText(SizeAfterColumn, FormatFileSize(result.sizeAfter));
        // A kept result reads "kept" rather than a saving figure.
        row->setText(SavedColumn, result.outcome == JobOutcome::Kept
                                      ? tr("kept")
                                      : SavedText(result.sizeBefore, result.sizeAfter));
        // Why a result is what it is ("nothing smaller was possible", what a
        // candidate would have lost), on demand and to screen readers.
        row->setToolTip(SavedColumn, result.reason);
        row->setData(SavedColumn, Qt::AccessibleDescriptionRole, result.reason);
    } else {
        // The reason goes into the SizeBefore cell only; kReasonRole there makes ReasonDelegate
        // draw it across all three size columns.
        const QString reason = result.reason.isEmpty() ? tr("failed") : result.reason;
        row->setText(SizeBeforeColumn, reason);
        row->setData(SizeBeforeColumn, kReasonRole, true);
        // Read out as what it is, not under the column's "Size Before".
        row->setData(SizeBeforeColumn, Qt::AccessibleTextRole, tr("Reason: ") + reason);
        for (int column : {SizeBeforeColumn, SizeAfterColumn, SavedColumn})
            row->setToolTip(column, reason);
    }
    // The totals are recomputed from every result on each call.
    Label1->setText(TotalsText(TotalsOf(m_results)));
}

int Form2::resultCount() const
{
    // Only reduced and kept results count, so failed jobs are left out.
    const RunTotals totals = TotalsOf(m_results);
    return totals.reduced + totals.kept;
}

int Form2::unsavedCount() const
{
    // Once the holding copies are gone there is nothing left to lose, so the count is 0.
    if (m_discarded)
        return 0;
    int unsaved = 0;
    for (qsizetype i = 0; i < m_results.size(); ++i)
        unsaved += m_results.at(i).hasResult() && !m_saved.value(i) ? 1 : 0;
    return unsaved;
}

bool Form2::mayDiscard()
{
    // An empty question means there is nothing to ask about, and discarding goes ahead without a
    // box. The default answer is No, so Enter keeps the results.
    const QString question = DiscardQuestion(unsavedCount());
    return question.isEmpty()
           || ShowMessage(m_platform, this, question, Platform::Buttons::YesNo,
                          Platform::Answer::No)
                  == Platform::Answer::Yes;
}

void Form2::Text1_Change(const QString& text)
{
    // Stores the folder text exactly as typed, an empty text included, on every change.
    WithoutReport("Text1_Change",
                  [&text] { SettingsStore::WriteSetting(SettingsStore::Key::OutputFolder, text); });
}

void Form2::PushButton7_Click()
{
    GuardedProcedure browse(m_platform, this, location("PushButton7_Click"));
    QString folder;
    browse.step(100, [&] {
        // The browser opens at the last folder used, not at the folder shown in Text1.
        folder = BrowseForFolder(m_platform, this, tr("Please select folder:"),
                                 SettingsStore::ReadSetting(SettingsStore::Key::LastFolder));
    });
    // A cancelled browse returns an empty path and leaves Text1 as it was.
    if (browse.test(102, [&] { return folder.isEmpty(); }))
        return;
    browse.step(104,
                [&] { SettingsStore::WriteSetting(SettingsStore::Key::LastFolderDot, folder); });
    // Text1 gets the folder with a trailing separator, and through Text1_Change that also becomes
    // the stored output folder.
    browse.step(106, [&] { Text1->setText(WithTrailingSeparator(folder)); });
}

void Form2::PushButton6_Click()
{
    // A second press while a save runs does nothing; setSaving also disables the button.
    if (m_saving)
        return;
    // Every way out but a started save ends the press here.
    auto ended = qScopeGuard([this] {
        // The guard emits saveFinished on every return before startSaving. Once startSaving has
        // set m_saving, savingEnded emits it instead, so there is one signal per press.
        if (!m_saving)
            emit saveFinished();
    });
    GuardedProcedure save(m_platform, this, location("PushButton6_Click"));
    // Only the expanded path is used from here on; the text in the box stays as typed.
    const QString folder = ExpandHome(Text1->text());
    // A missing folder has to be created, after asking, before any planning; if it is not, the
    // press ends.
    if (save.test(100, [&] { return !IsFolder(folder); }) && !madeOutputFolder(folder))
        return;

    // Each result is paired with the run's own record of its input; a job
    // without a result has nothing to save. Results that would take one name
    // are numbered.
    OutputPlan plan;
    // bytes adds up the after-sizes of the jobs that have a holding copy, as the room the folder
    // must provide.
    qint64 bytes = 0;
    QList<bool> overInputs;
    const QString suffix = Option2->isChecked() ? kReducedSuffix : QString();
    save.step(106, [&] {
        QList<OutputSource> sources;
        // Both bounds are checked, and jobs without a holding path have nothing to save and are
        // left out.
        for (int i = 0; i < m_inputs.size() && i < mColFiles.size(); ++i) {
            if (!mColFiles.at(i).isEmpty()) {
                sources.append({m_inputs.at(i), QString(), mColFiles.at(i)});
                bytes += m_results.value(i).sizeAfter;
            }
        }
        OutputPolicy policy;
        policy.folder = folder;
        policy.suffix = suffix;
        // Outputs may land on their inputs. LandsOnAnInput then marks those plan entries so that
        // they are asked about on their own.
        policy.mayReplaceInputs = true;
        plan = PlanOutputs(sources, policy);
        overInputs = LandsOnAnInput(plan, m_inputs);
    });
    // A folder that cannot take the files is told once, before anything is
    // written.
    if (const int error = m_platform.folderWriteError(folder, bytes); error != 0) {
        // The errno and the byte count go to FolderWriteProblem for the message; nothing has been
        // written yet.
        ShowMessage(m_platform, this, FolderWriteProblem(folder, error, bytes));
        return;
    }
    // Whatever is there already is asked about, originals on their own; no
    // answer Enter gives replaces anything.
    const int originals = int(overInputs.count(true));
    // Counts planned files that exist already and are not inputs; e.g. a plan of 5 in which 2
    // overwrite inputs and 1 other exists gives originals 2 and existing 1.
    int existing = 0;
    for (qsizetype i = 0; i < plan.size(); ++i)
        existing += plan.at(i).existed && !overInputs.value(i) ? 1 : 0;
    // Replacing originals needs Yes in a warning box whose default is Cancel; any other answer
    // ends the press with nothing written.
    if (originals > 0
        && m_platform.messageBox(this,
                                 tr("%1 of these are the original files you reduced. "
                                    "Replace the originals? This cannot be undone.")
                                     .arg(originals),
                                 AppTitle(), Platform::Buttons::YesCancel, Platform::Icon::Warning,
                                 QString(), Platform::Answer::Cancel)
               != Platform::Answer::Yes)
        return;
    // Other existing files get a Yes/No question that defaults to No. A No still saves the rest
    // but keeps those files.
    const bool replace
        = existing > 0
          && m_platform.messageBox(
                 this,
                 tr("%n file(s) already exist in %1. Replace them?", nullptr, existing)
                     .arg(shownFolder(folder)),
                 AppTitle(), Platform::Buttons::YesNo, Platform::Icon::Warning, QString(),
                 Platform::Answer::No)
                 == Platform::Answer::Yes;
    // An entry that existed becomes Replace when it is an input, already confirmed above, or when
    // the user agreed; new files and refused ones become Keep.
    for (qsizetype i = 0; i < plan.size(); ++i) {
        PlannedOutput& item = plan[i];
        item.existing = item.existed && (overInputs.value(i) || replace) ? ExistingFile::Replace
                                                                          : ExistingFile::Keep;
    }
    // The folder is passed absolute and cleaned, because it becomes the folder named in the report
    // and opened by Open Folder.
    startSaving(plan, QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), suffix);
}

bool Form2::madeOutputFolder(const QString& folder)
{
    // A folder that cannot be made is a typing mistake, told plainly.
    const QString problem = OutputFolderProblem(folder);
    // A problem text means the path cannot be made into a folder, so no question is asked.
    if (!problem.isEmpty()) {
        ShowMessage(m_platform, this, problem);
        return false;
    }
    // Declining to create the folder brings a second message asking for another folder.
    if (ShowMessage(m_platform, this,
                    tr("The folder %1 does not exist. Create it?").arg(shownFolder(folder)),
                    Platform::Buttons::YesNo)
        != Platform::Answer::Yes) {
        ShowMessage(m_platform, this, tr("Folder does not exist. Please select another folder."));
        return false;
    }
    // CreateOutputFolder reports failure by throwing ProgramError; its description is shown with
    // the same advice, and the press ends.
    try {
        CreateOutputFolder(folder);
    } catch (const ProgramError& error) {
        ShowMessage(m_platform, this, error.description() + tr(". Please select another folder."));
        return false;
    }
    return true;
}

void Form2::startSaving(const OutputPlan& plan, const QString& folder, const QString& suffix)
{
    // The buttons are disabled before the work starts, so neither another save nor Back can begin
    // while the plan is saved.
    setSaving(true);
    // SaveAll gets its own copy of the plan and the cancel token. The finishing lambda passes the
    // reports, with the same plan, folder and suffix, to savingEnded.
    m_saver.run<QList<SaveReport>>(
        this, [plan](const CancelToken& cancel) { return SaveAll(plan, cancel); },
        [this, plan, folder, suffix](QList<SaveReport> saves) {
            savingEnded(plan, saves, folder, suffix);
        });
}

void Form2::savingEnded(const OutputPlan& plan, const QList<SaveReport>& saves,
                        const QString& folder, const QString& suffix)
{
    // Open Folder now points at this folder, even when nothing was written.
    m_savedFolder = folder;
    SaveTally tally;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        // Reports are matched to plan entries by position, so there must be one report for each
        // entry.
        const SaveReport& saved = saves.at(i);
        QString failure;
        switch (saved.status) {
        case SaveStatus::Saved: {
            ++tally.written;
            // The job is found by its holding path, so a written file marks its own job saved and
            // unsavedCount stops counting it.
            const qsizetype job = mColFiles.indexOf(plan.at(i).holding);
            if (job >= 0 && job < m_saved.size())
                m_saved[job] = true;
            break;
        }
        case SaveStatus::LeftAlone:
            // A file that came while saving is not replaced unasked, nor is
            // its result lost without a word.
            if (plan.at(i).existed)
                ++tally.leftAlone;
            else
                failure = tr("appeared while saving and was left as it was");
            break;
        case SaveStatus::Failed:
        // Failed and NotSaved share one line; an empty reason reads "not saved".
        case SaveStatus::NotSaved:
            failure = saved.reason.isEmpty() ? tr("not saved") : saved.reason;
            break;
        }
        if (!failure.isEmpty()) {
            ++tally.failed;
            // Each failure line starts with the destination's file name; e.g. "a-reduced.pdf: not
            // saved".
            tally.failures << FileNameOf(plan.at(i).destination) + QStringLiteral(": ") + failure;
        }
    }
    tally.numbered = NumberedNameLines(plan, saves, suffix);
    // This runs before the closing check, so the buttons and the pointer are restored even while
    // the window closes.
    setSaving(false);
    // A window that closed during the save has nothing more to say.
    if (m_closing)
        return;
    // Reported under the save button's location, continuing that procedure's step numbers.
    GuardedProcedure save(m_platform, this, location("PushButton6_Click"));
    save.step(108, [&] {
        m_platform.messageBox(this, SaveReportText(tally, folder), AppTitle(),
                              Platform::Buttons::Ok,
                              tally.failed > 0 ? Platform::Icon::Warning : Platform::Icon::None,
                              SaveReportDetails(tally));
    });
    // Emitted here rather than by the press's guard, because m_saving was true when the press
    // returned; a closing window returns above without emitting it.
    emit saveFinished();
}

void Form2::setSaving(bool saving)
{
    m_saving = saving;
    // "< Back" would delete the holding copies being read.
    PushButton6->setEnabled(!saving);
    PushButton8->setEnabled(!saving);
    // Open Folder needs both that no save is running and that a folder has been saved to.
    PushButton9->setEnabled(!saving && !m_savedFolder.isEmpty());
    m_pointer.set(saving ? MousePointer::Busy : MousePointer::Default);
}

void Form2::PushButton9_Click()
{
    // When the desktop opens nothing, the user is told which folder it was. The button is disabled
    // while m_savedFolder is empty.
    if (!m_platform.openUrl(QUrl::fromLocalFile(m_savedFolder)))
        ShowMessage(m_platform, this,
                    tr("The folder %1 could not be opened.").arg(shownFolder(m_savedFolder)));
}

void Form2::PushButton8_Click()
{
    // Unsaved results are asked about first; after a No the window stays open and keeps its
    // holding copies.
    if (!mayDiscard())
        return;
    GuardedProcedure back(m_platform, this, location("PushButton8_Click"));
    // Deleting also sets m_discarded, so a later close of this window asks nothing.
    back.step(100, [&] { deleteHoldingCopies(); });
    back.step(102, [&] {
        // The main window is shown before this one hides.
        m_mainWindow->show();
        hide();
    });
}

void Form2::deleteHoldingCopies()
{
    // Set before removing, so unsavedCount reports 0 from here on.
    m_discarded = true;
    for (const QString& holdingCopy : std::as_const(mColFiles))
        RemoveFile(holdingCopy);
}

void Form2::Form_QueryUnload()
{
    GuardedProcedure unload(m_platform, this, location("Form_QueryUnload"));
    unload.step(100, [&] { deleteHoldingCopies(); });
}

void Form2::closeEvent(QCloseEvent* event)
{
    // discardAndClose skips the question; otherwise a No leaves the window open.
    if (!m_endingProgram && !mayDiscard()) {
        event->ignore();
        return;
    }
    // m_closing stops savingEnded from reporting, and a running save is told to stop before the
    // holding copies are deleted.
    m_closing = true;
    m_saver.cancel();
    Form_QueryUnload();
    event->accept();
    // Closing this window ends the program directly, without closing the main window.
    m_platform.endProgram();
}

void Form2::discardAndClose()
{
    // The flag is set before close() so that closeEvent sees it.
    m_endingProgram = true;
    close();
}

void Form2::keyPressEvent(QKeyEvent* event)
{
    // Keys no control took: Escape goes back, Enter saves, as the window's
    // buttons would while they can be pressed.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The keypad modifier is masked out so that the keypad's Enter counts as plain; Shift+Enter,
    // for example, is passed on.
    QPushButton* button = nullptr;
    if (plain && event->key() == Qt::Key_Escape)
        button = PushButton8;
    else if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        button = PushButton6;
    // A disabled button, as during a save, passes the key on instead of being clicked.
    if (button && button->isEnabled())
        button->click();
    else
        QWidget::keyPressEvent(event);
}

void Form2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // m_layout is given the window's growth over its minimum size; e.g. a window 100 pixels wider
    // than its minimum shifts or widens each anchored control by 100.
    m_layout.apply(size() - minimumSize());
}

void Form2::Option_Click()
{
    // Stores "1" for the suffixed naming and "0" otherwise, the only values Form_Load tells apart.
    WithoutReport("Option_Click", [this] {
        SettingsStore::WriteSetting(SettingsStore::Key::OutputFilename, Option2->isChecked()
                                                                            ? QStringLiteral("1")
                                                                            : QStringLiteral("0"));
    });
}
