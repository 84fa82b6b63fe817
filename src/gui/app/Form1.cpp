// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Form1.h"

#include "app/AppTitle.h"
#include "app/ErrorReport.h"
#include "app/Message.h"
#include "app/PresetTips.h"
#include "app/ProgramArt.h"
#include "app/RandomWebVisit.h"
#include "app/Session.h"
#include "app/Skin.h"
#include "app/Twips.h"
#include "app/WindowParts.h"
#include "joblist/AddFiles.h"
#include "joblist/AddFolder.h"
#include "joblist/FilesToAdd.h"
#include "joblist/JobListView.h"
#include "joblist/SampleFiles.h"
#include "platform/FileHelpers.h"
#include "platform/FileSize.h"
#include "platform/FolderDialog.h"
#include "platform/Platform.h"
#include "platform/ProgramError.h"
#include "progress/RunProgress.h"
#include "reduce/BatchScript.h"
#include "reduce/CompressionPreset.h"
#include "reduce/ProgramFiles.h"
#include "reduce/ReductionEngine.h"
#include "results/Form2.h"
#include "results/ResultSummary.h"
#include "results/SaveReport.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

const char* const kListTip = QT_TRANSLATE_NOOP(
    "Form1",
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out of "
    "window to reveal full names.");

// The window's own white, with black text whatever the desktop's palette.
void paintWhite(QWidget* widget)
{
    PaintSurface(widget, Qt::white, Qt::black);
}

// The stored list position of the compression method, read as a 16-bit whole
// number.
int toWholeNumber16(const QString& text)
{
    bool isNumber = false;
    const qlonglong value = text.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        throw ProgramError(Form1::tr("Type mismatch"));
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        throw ProgramError(Form1::tr("Overflow"));
    return static_cast<int>(value);
}

// Relative luminance, as the web's accessibility guidelines define it.
double luminance(const QColor& colour)
{
    const auto channel
        = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
           + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The part done of the bar: the base tinted with the highlight, as far as
// the text drawn on the base still reads on it (4.5 to 1, the guidelines'
// floor for ordinary text). So one text colour, the base's partner, serves
// the whole bar on any palette; the palette's own highlighted text does not
// always reach that floor on its highlight.
QColor partDoneColour(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor text = palette.color(QPalette::Text);
    const auto tint = [&](double part) {
        return QColor::fromRgbF(float(base.redF() + (highlight.redF() - base.redF()) * part),
                                float(base.greenF() + (highlight.greenF() - base.greenF()) * part),
                                float(base.blueF() + (highlight.blueF() - base.blueF()) * part));
    };
    for (double part = 0.5; part > 0.05; part -= 0.05) {
        if (contrast(tint(part), text) >= 4.5)
            return tint(part);
    }
    return tint(0.1);
}

// Shows its text as it is: a "%" in a file name is no placeholder. Draws the
// part done itself, in a colour on which the palette's text reads, and the
// text over it.
class LiteralProgressBar final : public QProgressBar
{
public:
    using QProgressBar::QProgressBar;
    QString text() const override { return format(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionProgressBar option;
        initStyleOption(&option);
        painter.drawControl(QStyle::CE_ProgressBarGroove, option);
        const QRect contents
            = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
        const double part = maximum() > minimum()
                                ? double(value() - minimum()) / double(maximum() - minimum())
                                : 0.0;
        QRect done = contents;
        done.setWidth(int(std::lround(contents.width() * part)));
        painter.fillRect(done, partDoneColour(palette()));
        if (!isTextVisible() || format().isEmpty())
            return;
        // A line longer than the bar loses its middle; the tool tip has it whole.
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(contents, Qt::AlignCenter,
                         fontMetrics().elidedText(format(), Qt::ElideMiddle, contents.width() - 8));
    }
};

// What "Own settings…" last stored; a preset word that is not one of the
// five reads as "default".
OwnSettings storedOwnSettings()
{
    OwnSettings own;
    const QString preset = SettingsStore::ReadSetting(SettingsStore::Key::OwnPreset);
    if (IsPresetWord(preset))
        own.preset = preset;
    own.images = ImageSettingsFromText(SettingsStore::ReadSetting(SettingsStore::Key::OwnImages));
    return own;
}

// What the "?" button tells: each method and what it does to images.
QString presetHelp()
{
    QStringList lines{Form1::tr("What each compression method does to the images:"), QString()};
    for (const QString& name : CompressionPresetNames())
        lines << name + QStringLiteral(": ") + PresetTip(name);
    return lines.join(QLatin1Char('\n'));
}

// The bar's steps: fine enough to move by a page of a long run.
constexpr int kProgressScale = 1000;

void selectListPosition(QComboBox* combo, int position)
{
    // -1 clears the selection; anything else must name an entry.
    if (position < -1 || position >= combo->count())
        throw ProgramError(Form1::tr("Invalid property value"));
    combo->setCurrentIndex(position);
}

} // namespace

Form1::Form1(Platform& platform, Session& session, QWidget* parent)
    : QWidget(parent, ResizableWindowFlags())
    , m_platform(platform)
    , m_session(session)
    , m_programFolder(session.programFolder())
    , m_pointer(this)
{
    // A settings file that cannot be read or written is told of once; the
    // program goes on with its defaults.
    SettingsStore::SetProblemHandler([this](const QString& message) {
        m_platform.messageBox(this, message, AppTitle(), Platform::Buttons::Ok,
                              Platform::Icon::Warning);
    });
    setupControls();
    Form_Load();
}

Form1::~Form1()
{
    // A run or a search still under way ends without telling a window that
    // is going.
    m_session.disconnect(this);
    m_session.cancelFinding();
    reductionEngine().disconnect(this);
    reductionEngine().stop();
    SettingsStore::SetProblemHandler({});
}

ReductionEngine& Form1::reductionEngine()
{
    return m_session.engine();
}

JobList& Form1::jobList()
{
    return m_jobListView->jobs();
}

void Form1::setupControls()
{
    setObjectName(QStringLiteral("Form1"));
    NameWindow(this, tr("Tollhaven: files to reduce"));
    // Drawn at this size, and never smaller.
    setMinimumSize(Twips(8040), Twips(5580));
    resize(minimumSize());
    setFont(WindowFont());
    paintWhite(this);

    ListView1 = MakeControl<QTreeWidget>(this, "ListView1", TwipsRect(120, 120, 7800, 2385));
    ListView1->setToolTip(tr(kListTip));
    ListView1->setAccessibleName(tr("Job list"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setColumnCount(0);
    m_jobListView = new JobListView(
        ListView1, m_pointer, QDir(m_programFolder).filePath(QStringLiteral("drag.ico")), this);

    ProgressBar1
        = MakeControl<LiteralProgressBar>(this, "ProgressBar1", TwipsRect(120, 5055, 7800, 405));
    ProgressBar1->setRange(0, kProgressScale);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    showProgressText(QString());

    // Each button has a letter of its own for Alt.
    PushButton1 = MakeCommandButton(this, "PushButton1", tr("&Add PDF File(s)"),
                                    TwipsRect(120, 2610, 3840, 405));
    PushButton4 = MakeCommandButton(this, "PushButton4", tr("Add All PDF File(s) In &Folder"),
                                    TwipsRect(4080, 2610, 3840, 405));
    PushButton2 = MakeCommandButton(this, "PushButton2", tr("&Start Reducing"),
                                    TwipsRect(120, 4530, 7800, 405));
    PushButton3 = MakeCommandButton(this, "PushButton3", tr("&Clear List"),
                                    TwipsRect(120, 3135, 3840, 405));
    PushButton5 = MakeCommandButton(this, "PushButton5", tr("&Load Sample/Example Files"),
                                    TwipsRect(4080, 3135, 3840, 405));

    Frame1 = MakeControl<QGroupBox>(this, "Frame1", TwipsRect(120, 3600, 7800, 800));
    Frame1->setTitle(tr("Compression Method"));
    paintWhite(Frame1);
    Combo1 = MakeControl<QComboBox>(Frame1, "Combo1", TwipsRect(240, 300, 3735, 345));
    Combo1->setAccessibleName(Frame1->title());
    // Beside the method: each result made to fit under a size, for e-mail.
    Check1 = MakeControl<QCheckBox>(Frame1, "Check1", TwipsRect(4095, 300, 1260, 345));
    Check1->setText(tr("Fit &under"));
    paintWhite(Check1);
    SpinBox1 = MakeControl<QDoubleSpinBox>(Frame1, "SpinBox1", TwipsRect(5415, 300, 1440, 345));
    SpinBox1->setDecimals(1);
    SpinBox1->setRange(0.1, 100000);
    SpinBox1->setValue(10);
    SpinBox1->setSuffix(tr(" MB"));
    SpinBox1->setAccessibleName(tr("Fit under this many megabytes"));
    SpinBox1->setEnabled(false);
    PushButton6 = MakeCommandButton(Frame1, "PushButton6", QStringLiteral("?"),
                                    TwipsRect(6960, 300, 600, 345));

    // Lies below the bottom edge of the window, so it is never seen. Hidden
    // as well, so that neither Tab nor a screen reader finds it or its
    // options.
    Frame2 = MakeControl<QGroupBox>(this, "Frame2", TwipsRect(120, 5790, 7800, 795));
    Frame2->hide();
    Frame2->setTitle(tr("Reduction Options"));
    paintWhite(Frame2);
    Option2 = MakeControl<QRadioButton>(Frame2, "Option2", TwipsRect(240, 360, 2295, 255));
    Option2->setText(tr("Acrobat Not Installed"));
    Option2->setChecked(true);
    paintWhite(Option2);
    Option1 = MakeControl<QRadioButton>(Frame2, "Option1", TwipsRect(2760, 360, 4095, 255));
    Option1->setText(tr("Acrobat Installed"));
    paintWhite(Option1);

    // Top to bottom, left to right.
    setTabOrder(ListView1, PushButton1);
    setTabOrder(PushButton1, PushButton4);
    setTabOrder(PushButton4, PushButton3);
    setTabOrder(PushButton3, PushButton5);
    setTabOrder(PushButton5, Combo1);
    setTabOrder(Combo1, Check1);
    setTabOrder(Check1, SpinBox1);
    setTabOrder(SpinBox1, PushButton6);
    setTabOrder(PushButton6, PushButton2);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont lineFont = font();
    lineFont.setBold(false);
    Label1->setFont(lineFont);
    Label1->setContentsMargins(4, 2, 4, 2);
    Label1->setWordWrap(true);
    Label1->setAutoFillBackground(true);
    Label1->setBackgroundRole(QPalette::ToolTipBase);
    Label1->setForegroundRole(QPalette::ToolTipText);
    // Clicks go through to the list below.
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Label1->hide();

    // Larger fonts on the desktop make the window larger, as drawn; it may
    // grow further, the list taking the room and the two columns of buttons
    // sharing it.
    m_scale = DesktopFontScale();
    ScaleWindow(this, m_scale);
    ListView1->setIconSize(QSize(ListView1->fontMetrics().height(),
                                 ListView1->fontMetrics().height()));
    const GrowingLayout::Follow below{0, 1, 1, 1};
    const GrowingLayout::Follow leftColumn{0, 1, 0.5, 1};
    const GrowingLayout::Follow rightColumn{0.5, 1, 1, 1};
    m_layout.add(ListView1, Qt::RightEdge | Qt::BottomEdge);
    m_layout.add(PushButton1, leftColumn);
    m_layout.add(PushButton3, leftColumn);
    m_layout.add(PushButton4, rightColumn);
    m_layout.add(PushButton5, rightColumn);
    for (QWidget* control : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(PushButton2),
                             static_cast<QWidget*>(ProgressBar1)})
        m_layout.add(control, below);
    m_layout.add(Combo1, Qt::RightEdge);
    m_layout.add(PushButton6, Qt::LeftEdge | Qt::RightEdge);
    m_layout.add(Check1, Qt::LeftEdge | Qt::RightEdge);
    m_layout.add(SpinBox1, Qt::LeftEdge | Qt::RightEdge);

    m_pointer.watchButtons(
        {PushButton1, PushButton2, PushButton3, PushButton4, PushButton5, PushButton6});
    m_pointer.watchSurfaces({Frame1, Frame2});

    ReductionEngine* engine = &reductionEngine();
    connect(engine, &ReductionEngine::jobStarted, this, &Form1::jobStarted);
    connect(engine, &ReductionEngine::jobProgress, this, &Form1::jobProgress);
    connect(engine, &ReductionEngine::jobChecking, this, &Form1::jobChecking);
    connect(engine, &ReductionEngine::jobFinished, this, &Form1::jobFinished);
    connect(engine, &ReductionEngine::runFinished, this, &Form1::runFinished);
    // Such as that documents are read unconfined: said once a run.
    connect(engine, &ReductionEngine::notice, this,
            [this](const QString& text) { showLine(text, QString()); });
    connect(&m_session, &Session::filesFound, this, &Form1::filesFound);
    m_stopKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_stopKey->setEnabled(false);
    connect(m_stopKey, &QShortcut::activated, engine, &ReductionEngine::stop);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &Form1::showProgress);

    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(PushButton6, &QPushButton::clicked, this, &Form1::PushButton6_Click);
    connect(Combo1, &QComboBox::currentIndexChanged, this, &Form1::Combo1_Click);
    connect(Combo1, &QComboBox::activated, this, &Form1::Combo1_Activated);
    connect(Check1, &QCheckBox::clicked, this, &Form1::Check1_Click);
    connect(SpinBox1, &QDoubleSpinBox::valueChanged, this, &Form1::SpinBox1_Change);
    connect(Option1, &QRadioButton::clicked, this, &Form1::Option1_Click);
    connect(Option2, &QRadioButton::clicked, this, &Form1::Option2_Click);
    // Queued: the file manager that dragged the files waits for the drop to
    // end and should not wait for a folder walk.
    connect(m_jobListView, &JobListView::filesDropped, this, &Form1::ListView1_OLEDragDrop,
            Qt::QueuedConnection);
    connect(ListView1->model(), &QAbstractItemModel::rowsRemoved, Label1, &QWidget::hide);
    connect(ListView1->model(), &QAbstractItemModel::modelReset, Label1, &QWidget::hide);

    CentreOnScreen(this);
}

void Form1::Form_Load()
{
    GuardedProcedure load(m_platform, this,
                          QStringLiteral("in Ferncliffe2021/08/31.Form1.Form_Load "));

    load.step(100, [&] { ApplySkin(this, m_programFolder); });
    load.step(102, [&] { setWindowTitle(kProductName); });
    load.step(104, [&] { setWindowIcon(ProgramIcon()); });
    load.step(106, [&] { SetAppTitle(); });
    const QString handCursor = QDir(m_programFolder).filePath(QStringLiteral("HAND-M.CUR"));
    if (load.test(108, [&] { return PathExists(handCursor); }))
        load.step(110, [&] { m_pointer.setCustomCursor(LoadCursorFile(handCursor)); });
    load.step(112, [&] { RandomWebVisit(m_platform); });
    // Captured again when empty, or when it names another copy's samples or
    // samples that have all gone.
    load.step(114,
              [&] { CaptureSampleListIfNeeded(m_session.directoryReader(), m_programFolder); });
    load.step(116, [&] {
        ListView1->setHeaderLabels({tr("PDF File(s)")});
        ListView1->setColumnWidth(0, int(std::lround(Twips(7000) * m_scale)));
    });
    load.step(118, [&] {
        // Filling the list selects nothing; the stored position does.
        const QSignalBlocker quiet(Combo1);
        Combo1->addItems(CompressionPresetNames());
        Combo1->addItem(OwnSettingsEntry());
        for (int i = 0; i < Combo1->count(); ++i)
            Combo1->setItemData(i, PresetTip(Combo1->itemText(i)), Qt::ToolTipRole);
        Combo1->setCurrentIndex(-1);
    });
    load.step(120, [&] {
        selectListPosition(Combo1, toWholeNumber16(SettingsStore::ReadSetting(
                                       SettingsStore::Key::Combo1, QStringLiteral("0"))));
    });
    load.step(121, [&] {
        // A stored size that is not a number leaves the 10 MB it starts with.
        bool number = false;
        const double megabytes
            = SettingsStore::ReadSetting(SettingsStore::Key::SpinBox1).toDouble(&number);
        const QSignalBlocker quiet(SpinBox1);
        if (number)
            SpinBox1->setValue(megabytes);
        Check1->setChecked(SettingsStore::ReadSetting(SettingsStore::Key::Check1)
                           == SettingsStore::TruthText(true));
        SpinBox1->setEnabled(Check1->isChecked());
    });
    load.step(122, [&] { Option2->setChecked(true); });
    if (load.test(124, [&] { return !GhostscriptFound(m_programFolder); }))
        load.step(126, [&] {
            m_platform.messageBox(this, NoGhostscriptMessage(), AppTitle(), Platform::Buttons::Ok,
                                  Platform::Icon::Warning);
        });
}

Form2& Form1::resultsWindow()
{
    if (!m_results)
        m_results = std::make_unique<Form2>(m_platform, m_programFolder, this);
    return *m_results;
}

void Form1::PushButton2_Click()
{
    // During a run the button reads "Stop".
    if (reductionEngine().isRunning()) {
        reductionEngine().stop();
        return;
    }
    GuardedProcedure run(m_platform, this,
                         QStringLiteral("in Ferncliffe2021/08/31.Form1.PushButton2_Click "));
    if (run.test(100, [&] { return jobList().JobCount() == 0; })) {
        run.step(102, [&] { ShowMessage(m_platform, this, tr("No files added.")); });
        return;
    }
    Form2* results = nullptr;
    run.step(104, [&] { results = &resultsWindow(); });
    if (!results)
        return;
    // The preset is read once: the whole run uses what the list shows now.
    QList<ReductionJob> jobs;
    ImageSettings images;
    run.step(106, [&] {
        if (Combo1->currentIndex() < 0)
            Combo1->setCurrentIndex(0);
        QString preset = PresetWord(Combo1->currentText());
        if (Combo1->currentText() == OwnSettingsEntry()) {
            const OwnSettings own = storedOwnSettings();
            preset = own.preset;
            images = own.images;
        }
        const int count = jobList().JobCount();
        for (int i = 1; i <= count; ++i)
            jobs.append({jobList().JobText(i), preset});
    });
    if (jobs.isEmpty())
        return;
    QStringList inputs;
    for (const ReductionJob& job : std::as_const(jobs))
        inputs.append(job.input);
    run.step(108, [&] { results->beginRun(inputs); });

    ReductionEngine::Settings settings = reductionEngine().settings();
    settings.images = images;
    settings.targetSize
        = Check1->isChecked() ? qint64(std::llround(SpinBox1->value() * 1024 * 1024)) : 0;
    reductionEngine().setSettings(settings);
    const ReductionEngine::Start start = reductionEngine().start(jobs);
    if (!start.started()) {
        m_platform.messageBox(this, start.refusal, AppTitle(), Platform::Buttons::Ok,
                              Platform::Icon::Warning);
        return;
    }
    m_progress = RunProgress(reductionEngine().jobCount());
    m_runStarted = m_platform.clockMilliseconds();
    jobList().ClearJobStates();
    setBusy(Busy::Running);
    ProgressBar1->setValue(0);
    m_tick.start();
    // The user's files are not at fault: told plainly, once.
    if (!start.stagingFailures.isEmpty())
        m_platform.messageBox(this,
                              tr("Some of Ghostscript's files could not be made ready, "
                                 "so reducing may fail:\n")
                                  + start.stagingFailures.join(QLatin1Char('\n')),
                              AppTitle(), Platform::Buttons::Ok, Platform::Icon::Warning);
}

void Form1::jobStarted(int index, const QString& input)
{
    m_progress.jobStarted(index, input);
    showProgress();
}

void Form1::jobProgress(int index, int page, int pageCount)
{
    m_progress.jobProgress(index, page, pageCount);
    showProgress();
}

void Form1::jobChecking(int index)
{
    m_progress.jobChecking(index);
    showProgress();
}

void Form1::jobFinished(const JobResult& result)
{
    m_progress.jobFinished(result.index);
    if (m_results)
        m_results->setJobResult(result);
    // The list is locked during the run: row i is job i.
    WithoutReport("jobFinished",
                  [&] { jobList().SetJobState(result.index + 1, result.outcome, result.reason); });
    showProgress();
}

void Form1::showProgress()
{
    if (m_busy != Busy::Running)
        return;
    ProgressBar1->setValue(m_progress.value(kProgressScale));
    // Until the first job starts the bar has nothing to say.
    const QString text
        = m_progress.statusText(m_platform.clockMilliseconds() - m_runStarted);
    if (!text.isEmpty())
        showProgressText(text);
}

void Form1::showProgressText(const QString& text)
{
    ProgressBar1->setFormat(text);
    ProgressBar1->setToolTip(text);
    // A screen reader reads the bar by its name.
    ProgressBar1->setAccessibleName(text.isEmpty() ? tr("Progress") : text);
}

void Form1::runFinished(bool stopped)
{
    // A run that ends while the person is elsewhere calls them back.
    const bool away = !isActiveWindow();
    m_tick.stop();
    setBusy(Busy::Idle);
    m_progress = RunProgress();
    ProgressBar1->setValue(0);
    showProgressText(QString());
    if (m_closing)
        return;
    GuardedProcedure end(m_platform, this,
                         QStringLiteral("in Ferncliffe2021/08/31.Form1.PushButton2_Click "));
    end.step(142, [&] {
        if (m_results && m_results->resultCount() > 0) {
            m_results->show();
            hide();
            if (away)
                m_platform.requestAttention(m_results.get());
        } else if (!stopped) {
            if (away)
                m_platform.requestAttention(this);
            // Why each job failed is one click away.
            m_platform.messageBox(
                this, tr("Failed to convert pdf files."), AppTitle(), Platform::Buttons::Ok,
                Platform::Icon::None,
                FailureLines(reductionEngine().results()).join(QLatin1Char('\n')));
        }
    });
}

void Form1::setBusy(Busy busy)
{
    m_busy = busy;
    const bool idle = busy == Busy::Idle;
    for (QWidget* control : {static_cast<QWidget*>(PushButton1), static_cast<QWidget*>(PushButton3),
                             static_cast<QWidget*>(PushButton4), static_cast<QWidget*>(PushButton5),
                             static_cast<QWidget*>(Option1), static_cast<QWidget*>(Option2)})
        control->setEnabled(idle);
    PushButton2->setEnabled(busy != Busy::Walking);
    PushButton2->setText(busy == Busy::Running ? tr("&Stop") : tr("&Start Reducing"));
    Combo1->setEnabled(idle && !Option1->isChecked());
    Check1->setEnabled(idle);
    SpinBox1->setEnabled(idle && Check1->isChecked());
    m_jobListView->setLocked(!idle);
    m_stopKey->setEnabled(busy == Busy::Running);
    m_pointer.set(idle ? MousePointer::Default : MousePointer::Busy);
    if (idle && !m_waitingRequests.isEmpty())
        QTimer::singleShot(0, this, &Form1::startWaitingRequests);
}

void Form1::startWaitingRequests()
{
    while (m_busy == Busy::Idle && !m_waitingRequests.isEmpty())
        startAdding(m_waitingRequests.takeFirst());
}

void Form1::PushButton3_Click()
{
    GuardedProcedure clear(m_platform, this,
                           QStringLiteral("in Ferncliffe2021/08/31.Form1.PushButton3_Click "));
    if (clear.test(100, [&] { return !m_pointer.isBusy(); }))
        clear.step(102, [&] { jobList().ClearJobs(); });
}

void Form1::PushButton4_Click()
{
    GuardedProcedure add(m_platform, this,
                         QStringLiteral("in Ferncliffe2021/08/31.Form1.PushButton4_Click "));
    QString extension;
    add.step(100, [&] {
        // "pdf", ".pdf" and "*.pdf" all mean the PDF files.
        extension = ExtensionFromAnswer(m_platform.inputBox(
            this,
            tr("Enter file extension to load:\r\r"
               "(* for all files, txt for all txt files, doc for all doc files, etc.)"),
            AppTitle(),
            SettingsStore::ReadSetting(SettingsStore::Key::Extension, QStringLiteral("pdf"))));
    });
    if (add.test(102, [&] { return extension.isEmpty(); }))
        return;
    add.step(104, [&] { SettingsStore::WriteSetting(SettingsStore::Key::Extension, extension); });

    QString folder;
    add.step(106, [&] {
        folder = BrowseForFolder(m_platform, this, tr("Please select folder:"),
                                 SettingsStore::ReadSetting(SettingsStore::Key::LastFolder));
    });
    if (add.test(108, [&] { return folder.isEmpty(); }))
        return;
    add.step(110, [&] { SettingsStore::WriteSetting(SettingsStore::Key::LastFolder, folder); });

    add.step(112, [&] {
        startAdding({AddingWay::AddAll, {folder}, QStringLiteral("*.") + extension});
    });
}

void Form1::startAdding(const AddingRequest& request)
{
    // A request made while busy (files handed over by a later start, a
    // folder chosen in a dialog while they were searched) waits its turn.
    if (m_busy != Busy::Idle)
        m_waitingRequests.append(request);
    else if (m_session.findFiles(request))
        setBusy(Busy::Walking);
}

void Form1::filesFound(const FoundFiles& found)
{
    if (found.cancelled) {
        setBusy(Busy::Idle);
        return;
    }
    // A folder the user picked that cannot be read is told plainly, once.
    if (!found.errors.isEmpty())
        m_platform.messageBox(this,
                              tr("Some folders could not be searched, so their files "
                                 "were not added:\n")
                                  + found.errors.join(QLatin1Char('\n')),
                              AppTitle(), Platform::Buttons::Ok, Platform::Icon::Warning);
    AddingTally tally;
    tally.missing = found.missing;
    tally.skipped = found.skipped;
    GuardedProcedure add(m_platform, this,
                         QStringLiteral("in Ferncliffe2021/08/31.Form1.AddRows "));
    add.step(100, [&] { addRows(found.rows, tally); });
    // Only now: an error box above turns the event loop, and a request
    // waiting for the window must not overtake these rows.
    setBusy(Busy::Idle);
    emit addingFinished();
}

void Form1::addRows(const QStringList& rows, AddingTally tally)
{
    tally.added = jobList().AddNewJobs(rows);
    tally.duplicates += int(rows.size()) - tally.added;
    // A screen reader reads every one left out, where the line names only the first.
    showLine(AddingSummary(tally), LeftOutLines(tally.skipped).join(QLatin1Char('\n')));
}

void Form1::showLine(const QString& text, const QString& description)
{
    Label1->setText(text);
    Label1->setAccessibleDescription(description);
    Label1->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        placeLine();
}

void Form1::placeLine()
{
    const QRect list = ListView1->geometry();
    const int width = list.width() - 4;
    const int height = std::min(Label1->heightForWidth(width), list.height() / 2);
    Label1->setGeometry(list.left() + 2, list.bottom() - 1 - height, width, height);
    Label1->raise();
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_layout.apply(size() - minimumSize());
    if (Label1->isVisible())
        placeLine();
}

void Form1::PushButton6_Click()
{
    GuardedProcedure hint(m_platform, this,
                          QStringLiteral("in Ferncliffe2021/08/31.Form1.PushButton6_Click "));
    hint.step(100, [&] { ShowMessage(m_platform, this, presetHelp()); });
}

void Form1::Combo1_Click(int index)
{
    if (index >= 0 && index < CompressionPresetNames().size())
        m_lastPreset = index;
    // The closed list tells what its shown method does, too.
    Combo1->setToolTip(Combo1->itemData(index, Qt::ToolTipRole).toString());
    Combo1->setAccessibleDescription(Combo1->toolTip());
    WithoutReport("Combo1_Click", [&] {
        SettingsStore::WriteSetting(SettingsStore::Key::Combo1, QString::number(index));
    });
}

void Form1::Combo1_Activated(int index)
{
    if (Combo1->itemText(index) != OwnSettingsEntry())
        return;
    const std::optional<OwnSettings> chosen = m_platform.ownSettings(this, storedOwnSettings());
    if (!chosen) {
        Combo1->setCurrentIndex(m_lastPreset);
        return;
    }
    WithoutReport("Combo1_Activated", [&] {
        SettingsStore::WriteSetting(SettingsStore::Key::OwnPreset, chosen->preset);
        SettingsStore::WriteSetting(SettingsStore::Key::OwnImages,
                                    ImageSettingsText(chosen->images));
    });
}

void Form1::Check1_Click()
{
    SpinBox1->setEnabled(Check1->isChecked());
    WithoutReport("Check1_Click", [&] {
        SettingsStore::WriteSetting(SettingsStore::Key::Check1,
                                    SettingsStore::TruthText(Check1->isChecked()));
    });
}

void Form1::SpinBox1_Change()
{
    WithoutReport("SpinBox1_Change", [&] {
        SettingsStore::WriteSetting(SettingsStore::Key::SpinBox1,
                                    QString::number(SpinBox1->value()));
    });
}

void Form1::Option1_Click()
{
    storeOptionStates();
    Combo1->setEnabled(false);
}

void Form1::Option2_Click()
{
    storeOptionStates();
    Combo1->setEnabled(true);
}

void Form1::storeOptionStates()
{
    WithoutReport("Option_Click", [&] {
        SettingsStore::WriteSetting(SettingsStore::Key::Option2,
                                    SettingsStore::TruthText(Option2->isChecked()));
        SettingsStore::WriteSetting(SettingsStore::Key::Option1,
                                    SettingsStore::TruthText(Option1->isChecked()));
    });
}

void Form1::closeEvent(QCloseEvent* event)
{
    // A run under way, and what it has made so far, go only when the user
    // says so.
    if (reductionEngine().isRunning()
        && ShowMessage(m_platform, this, StopRunQuestion(m_results ? m_results->resultCount() : 0),
                       Platform::Buttons::YesNo, Platform::Answer::No)
               != Platform::Answer::Yes) {
        event->ignore();
        return;
    }
    event->accept();
    m_closing = true;
    reductionEngine().stop();
    m_platform.endProgram();
}

void Form1::keyPressEvent(QKeyEvent* event)
{
    // Enter that no control took starts the run, as a dialog's default
    // button would; during a run it does not stop it.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && plain && m_busy == Busy::Idle) {
        PushButton2_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form1::PushButton1_Click()
{
    GuardedProcedure add(m_platform, this,
                         QStringLiteral("in Ferncliffe2021/08/31.Form1.PushButton1_Click "));
    QStringList picked;
    add.step(100, [&] {
        picked = m_platform.openFiles(
            this, tr("Add File(s) - Hold Ctrl to select multiple files"), tr("PDF Files (*.pdf)"),
            SettingsStore::ReadSetting(SettingsStore::Key::LastFileFolder));
    });
    if (add.test(102, [&] { return picked.isEmpty(); }))
        return;
    // The dialog opens where the user last picked files.
    WithoutReport("PushButton1_Click", [&] {
        SettingsStore::WriteSetting(SettingsStore::Key::LastFileFolder,
                                    QFileInfo(picked.first()).absolutePath());
    });
    if (add.test(104, [&] { return TooManyPickedFiles(picked); })) {
        add.step(106, [&] {
            ShowMessage(m_platform, this,
                        tr("You've selected too many files to add.\r\r"
                           "Please try adding via the \"Add All\" button."));
        });
        return;
    }
    add.step(108, [&] {
        AddingTally tally;
        QStringList rows;
        for (const QString& row : PickedFileRows(picked)) {
            if (PathIsValidText(row))
                rows.append(row);
            else
                tally.skipped.add(&SkippedEntries::invalidNames, row);
        }
        addRows(rows, tally);
    });
}

void Form1::PushButton5_Click()
{
    GuardedProcedure samples(m_platform, this,
                             QStringLiteral("in Ferncliffe2021/08/31.Form1.PushButton5_Click "));
    samples.step(100, [&] {
        LoadSampleFiles(m_session.directoryReader(), jobList(), m_platform, this, m_programFolder);
    });
}

void Form1::ListView1_OLEDragDrop(const QStringList& items)
{
    // Nothing changes the list while a run or a walk is under way.
    startAdding({AddingWay::Dropped, items, QString()});
}

void Form1::openPaths(const QStringList& paths)
{
    startAdding({AddingWay::Opened, paths, QString()});
}

void Form1::comeForward()
{
    QWidget* shown
        = m_results && m_results->isVisible() ? static_cast<QWidget*>(m_results.get()) : this;
    shown->setWindowState((shown->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    shown->raise();
    shown->activateWindow();
}

void Form1::endProgramOnSignal()
{
    // A stopped run with results shows them; closing that window deletes
    // them and ends the program.
    reductionEngine().stop();
    if (m_results && m_results->isVisible())
        m_results->discardAndClose();
    else
        m_platform.endProgram();
}
