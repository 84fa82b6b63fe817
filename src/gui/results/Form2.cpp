// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/Form2.h"

#include "app/AppTitle.h"
#include "app/ErrorReport.h"
#include "app/Message.h"
#include "app/ProgramArt.h"
#include "settings/SettingsStore.h"
#include "app/Skin.h"
#include "app/Twips.h"
#include "app/WindowParts.h"
#include "joblist/AddFolder.h"
#include "platform/FileSize.h"
#include "reduce/Job.h"
#include "platform/FileHelpers.h"
#include "platform/FolderDialog.h"
#include "platform/ProgramError.h"
#include "results/SaveResults.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {

QString location(const char* procedure)
{
    return QStringLiteral("in Ferncliffe2021/08/31.Form2.") + QLatin1String(procedure)
           + QLatin1Char(' ');
}

} // namespace

Form2::Form2(Platform& platform, QString programFolder, QWidget* mainWindow, QWidget* parent)
    : QWidget(parent, FixedWindowFlags())
    , m_platform(platform)
    , m_programFolder(std::move(programFolder))
    , m_mainWindow(mainWindow)
    , m_pointer(this)
{
    setupControls();
    Form_Load();
}

Form2::~Form2() = default;

void Form2::setupControls()
{
    setObjectName(QStringLiteral("Form2"));
    setFixedSize(Twips(8040), Twips(5880));
    setFont(WindowFont());

    ListView1 = MakeControl<QTreeWidget>(this, "ListView1", TwipsRect(120, 120, 7800, 3135));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setColumnCount(0);

    Frame3 = MakeControl<QGroupBox>(this, "Frame3", TwipsRect(120, 3285, 7800, 1035));
    Frame3->setTitle(QStringLiteral("Output Filename"));
    Option1 = MakeControl<QRadioButton>(Frame3, "Option1", TwipsRect(240, 300, 2895, 255));
    Option1->setText(QStringLiteral("Save x.pdf as x.pdf"));
    Option1->setChecked(true);
    Option2 = MakeControl<QRadioButton>(Frame3, "Option2", TwipsRect(240, 650, 2895, 255));
    Option2->setText(QStringLiteral("Save x.pdf as x-reduced.pdf"));

    Frame1 = MakeControl<QGroupBox>(this, "Frame1", TwipsRect(120, 4410, 7800, 810));
    Frame1->setTitle(QStringLiteral("Save File(s) To This Folder"));
    Text1 = MakeControl<QLineEdit>(Frame1, "Text1", TwipsRect(240, 300, 6540, 345));
    PushButton7 = MakeCommandButton(Frame1, "PushButton7", QStringLiteral("..."),
                                    TwipsRect(6840, 300, 720, 345));
    PushButton8 = MakeCommandButton(this, "PushButton8", QStringLiteral("< Back"),
                                    TwipsRect(120, 5355, 3720, 405));
    PushButton6 = MakeCommandButton(this, "PushButton6", QStringLiteral("Save Results"),
                                    TwipsRect(3960, 5355, 3960, 405));

    setTabOrder(ListView1, Option2);
    setTabOrder(Option2, Option1);
    setTabOrder(Option1, Text1);
    setTabOrder(Text1, PushButton7);
    setTabOrder(PushButton7, PushButton8);
    setTabOrder(PushButton8, PushButton6);

    m_pointer.watchButtons({PushButton6, PushButton7, PushButton8});
    m_pointer.watchSurfaces({Frame1, Frame3, Text1, ListView1->viewport()});

    connect(Text1, &QLineEdit::textChanged, this, &Form2::Text1_Change);
    connect(PushButton6, &QPushButton::clicked, this, &Form2::PushButton6_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form2::PushButton7_Click);
    connect(PushButton8, &QPushButton::clicked, this, &Form2::PushButton8_Click);

    CentreOnScreen(this);
}

void Form2::Form_Load()
{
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
    const QString handCursor = QDir(m_programFolder).filePath(QStringLiteral("HAND-M.CUR"));
    if (load.test(106, [&] { return PathExists(handCursor); }))
        load.step(108, [&] { m_pointer.setCustomCursor(LoadCursorFile(handCursor)); });
    load.step(110, [&] {
        // The default is worked out first: without a desktop folder the box stays empty.
        const QString desktop = GetDesktopFolder();
        Text1->setText(SettingsStore::ReadSetting(SettingsStore::Key::OutputFolder, desktop));
    });
    load.step(112, [&] {
        ListView1->setHeaderLabels({QStringLiteral("Preview"), QStringLiteral("Size Before"),
                                    QStringLiteral("Size After")});
        ListView1->setColumnWidth(0, Twips(5000));
        ListView1->setColumnWidth(1, Twips(1300));
        ListView1->setColumnWidth(2, Twips(1300));
    });
}

void Form2::beginRun(const QStringList& inputs)
{
    ListView1->clear();
    m_rowJobs.clear();
    m_inputs = inputs;
    mColFiles = QStringList(inputs.size(), QString());
}

void Form2::setJobResult(const JobResult& result)
{
    if (result.index < 0 || result.index >= mColFiles.size())
        return;
    mColFiles[result.index] = result.holding;
    if (!result.hasResult())
        return;
    const auto at = std::lower_bound(m_rowJobs.begin(), m_rowJobs.end(), result.index);
    const int row = int(at - m_rowJobs.begin());
    m_rowJobs.insert(row, result.index);
    ListView1->insertTopLevelItem(
        row, new QTreeWidgetItem(QStringList{result.input, FormatFileSize(result.sizeBefore),
                                             FormatFileSize(result.sizeAfter)}));
}

int Form2::resultCount() const
{
    return ListView1->topLevelItemCount();
}

void Form2::Text1_Change(const QString& text)
{
    try {
        SettingsStore::WriteSetting(SettingsStore::Key::OutputFolder, text);
    } catch (const ProgramError& error) {
        qWarning().noquote() << "Text1_Change failed:" << error.description();
    }
}

void Form2::PushButton7_Click()
{
    GuardedProcedure browse(m_platform, this, location("PushButton7_Click"));
    QString folder;
    browse.step(100, [&] {
        folder = BrowseForFolder(m_platform, this, QStringLiteral("Please select folder:"),
                                 SettingsStore::ReadSetting(SettingsStore::Key::LastFolder));
    });
    if (browse.test(102, [&] { return folder.isEmpty(); }))
        return;
    browse.step(104,
                [&] { SettingsStore::WriteSetting(SettingsStore::Key::LastFolderDot, folder); });
    browse.step(106, [&] { Text1->setText(WithTrailingSeparator(folder)); });
}

void Form2::PushButton6_Click()
{
    GuardedProcedure save(m_platform, this, location("PushButton6_Click"));
    if (save.test(100, [&] { return !IsFolder(Text1->text()); })) {
        save.step(102, [&] {
            ShowMessage(m_platform, this,
                        QStringLiteral("Folder does not exist. Please select another folder."));
        });
        return;
    }
    // Each result is paired with the run's own record of its input; a job
    // without a result has nothing to save.
    for (int i = 0; i < m_inputs.size() && i < mColFiles.size(); ++i) {
        if (mColFiles.at(i).isEmpty())
            continue;
        save.step(106, [&] {
            const QString name = MakeOutputName(FileNameOf(m_inputs.at(i)), Option2->isChecked());
            SaveCopy(mColFiles.at(i), WithTrailingSeparator(Text1->text()) + name);
        });
    }
    save.step(108, [&] { ShowMessage(m_platform, this, QStringLiteral("Done.")); });
}

void Form2::PushButton8_Click()
{
    GuardedProcedure back(m_platform, this, location("PushButton8_Click"));
    back.step(100, [&] { deleteHoldingCopies(); });
    back.step(102, [&] {
        m_mainWindow->show();
        hide();
    });
}

void Form2::deleteHoldingCopies()
{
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
    Form_QueryUnload();
    event->accept();
    m_platform.endProgram();
}
