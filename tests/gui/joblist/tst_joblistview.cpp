// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MousePointer.h"
#include "joblist/JobListView.h"
#include "platform/ProgramError.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// A job list on its own, as the main window sets it up.
struct ListFixture
{
    // Builds a 400 by 300 window whose only content is the tree widget, then shows it and waits
    // until it is exposed, so row rectangles and viewport grabs reflect a real layout.
    ListFixture()
    {
        window.resize(400, 300);
        list = new QTreeWidget(&window);
        list->setGeometry(0, 0, 400, 300);
        list->setHeaderLabels({QStringLiteral("PDF File(s)")});
        // The view takes over the tree widget and the window's pointer; the icon is the drag
        // pointer shown while a row is pressed, as reorder_showsDragPointerUntilRelease checks.
        view = std::make_unique<JobListView>(
            list, pointer, QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/drag.ico"));
        window.show();
        // On failure, QVERIFY inside a constructor only returns from the constructor, and the
        // running test records the failure.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QStringList rows() const
    {
        QStringList texts;
        // Job numbers run from 1 to JobCount, while tree rows count from 0.
        for (int i = 1; i <= view->jobs().JobCount(); ++i)
            texts << view->jobs().JobText(i);
        return texts;
    }

    QPoint centreOf(int row) const
    {
        // The centre of a row in viewport coordinates, which is where mouse() delivers its events.
        return list->visualItemRect(list->topLevelItem(row)).center();
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        // A move reports no button of its own but carries the held buttons, as a real drag does; a
        // press or a release reports the left button.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), button, buttons,
                          Qt::NoModifier);
        // Mouse events go to the viewport, where an item view receives them, with the position in
        // viewport coordinates and the global position mapped from it.
        QApplication::sendEvent(list->viewport(), &event);
    }

    // Presses on one row, moves over the given rows in turn and lets go.
    void drag(int fromRow, std::initializer_list<int> overRows)
    {
        mouse(QEvent::MouseButtonPress, centreOf(fromRow), Qt::LeftButton);
        for (int row : overRows)
            mouse(QEvent::MouseMove, centreOf(row), Qt::LeftButton);
        // The release happens over the last row passed, so overRows must not be empty.
        mouse(QEvent::MouseButtonRelease, centreOf(*(overRows.end() - 1)), Qt::NoButton);
    }

    void doubleClick(QPoint at)
    {
        // Press, release, double-click, release: the order of events that a real double-click
        // produces.
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    void pressDelete()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // The key goes to the tree widget itself rather than to the viewport that takes the mouse
        // events.
        QApplication::sendEvent(list, &press);
    }

    QWidget window;
    // The pointer wraps the window, so the view can read and set the window's pointer state, as
    // hover_resetsWindowPointerUnlessBusy checks.
    WindowPointer pointer{&window};
    QTreeWidget* list = nullptr;
    // Declared last, so it is destroyed first, while the tree widget it uses still exists; the
    // window, declared first, is destroyed last and deletes the tree widget as its child.
    std::unique_ptr<JobListView> view;
};

} // namespace

class TestJobListView : public QObject
{
    Q_OBJECT

private slots:
    void operations();
    void addNewJobs_listsEachPathOnce_data();
    void addNewJobs_listsEachPathOnce();
    void rows_showTheirWholePathAsToolTip();
    void rows_showHowTheLastRunEnded();
    void emptyList_showsTheDropHint();
    void reorder_data();
    void reorder();
    void reorder_selectionFollowsTheDraggedText();
    void reorder_equalTextsNeverExchange();
    void reorder_showsDragPointerUntilRelease();
    void reorder_scrollsByScreenHeightOfPointer_data();
    void reorder_scrollsByScreenHeightOfPointer();
    void rowToReveal_data();
    void rowToReveal();
    void remove_data();
    void remove();
    void doubleClickOnEmptyArea_removesSelectedRow();
    void hover_resetsWindowPointerUnlessBusy();
};

void TestJobListView::operations()
{
    ListFixture f;
    JobList& jobs = f.view->jobs();
    jobs.AddJob(QStringLiteral("/a/One.pdf"));
    // AddJobs lists a path again even when it is already there, so "/a/One.pdf" appears twice.
    jobs.AddJobs({QStringLiteral("/a/two.pdf"), QStringLiteral("/a/One.pdf")});

    QCOMPARE(jobs.JobCount(), 3);
    QCOMPARE(f.rows(), (QStringList{"/a/One.pdf", "/a/two.pdf", "/a/One.pdf"}));
    QVERIFY(jobs.IsInJobList(QStringLiteral("/a/two.pdf")));
    // Path matching is case-sensitive.
    QVERIFY(!jobs.IsInJobList(QStringLiteral("/a/one.pdf")));
    // Job numbers outside 1..JobCount throw ProgramError, at both ends of the range.
    QVERIFY_THROWS_EXCEPTION(ProgramError, jobs.JobText(4));
    QVERIFY_THROWS_EXCEPTION(ProgramError, jobs.JobText(0));

    // With no row selected, removing does nothing.
    jobs.RemoveSelectedJob();
    QCOMPARE(jobs.JobCount(), 3);
    // Selecting tree row 1, which is job 2, removes only that row and keeps both equal rows.
    f.list->topLevelItem(1)->setSelected(true);
    jobs.RemoveSelectedJob();
    QCOMPARE(f.rows(), (QStringList{"/a/One.pdf", "/a/One.pdf"}));
    jobs.ClearJobs();
    QCOMPARE(jobs.JobCount(), 0);
}

void TestJobListView::addNewJobs_listsEachPathOnce_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("adding");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("all new") << QStringList{"/a.pdf"} << QStringList{"/b.pdf", "/c.pdf"}
                             << QStringList{"/a.pdf", "/b.pdf", "/c.pdf"};
    // Paths already listed are skipped wherever they stand among the new ones, and the rest are
    // appended in their given order.
    QTest::newRow("already listed")
        << QStringList{"/a.pdf", "/b.pdf"} << QStringList{"/b.pdf", "/c.pdf", "/a.pdf"}
        << QStringList{"/a.pdf", "/b.pdf", "/c.pdf"};
    // A path given twice in one call is listed once.
    QTest::newRow("twice in one go") << QStringList{} << QStringList{"/a.pdf", "/b.pdf", "/a.pdf"}
                                     << QStringList{"/a.pdf", "/b.pdf"};
    // Paths that differ only in letter case count as different paths.
    QTest::newRow("letter case counts") << QStringList{"/docs/A.pdf"} << QStringList{"/docs/a.pdf"}
                                        << QStringList{"/docs/A.pdf", "/docs/a.pdf"};
    QTest::newRow("nothing new") << QStringList{"/a.pdf"} << QStringList{"/a.pdf"}
                                 << QStringList{"/a.pdf"};
}

void TestJobListView::addNewJobs_listsEachPathOnce()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, adding);
    QFETCH(QStringList, rows);
    ListFixture f;
    f.view->jobs().AddJobs(listed);
    // AddNewJobs returns the number of rows it appended, which is the growth of the list.
    QCOMPARE(f.view->jobs().AddNewJobs(adding), rows.size() - listed.size());
    QCOMPARE(f.rows(), rows);
}

void TestJobListView::rows_showTheirWholePathAsToolTip()
{
    ListFixture f;
    // A 200-character folder name makes the path much wider than the 400-pixel list, so only
    // elision keeps it on one line.
    const QString longPath = QStringLiteral("/home/someone/") + QString(200, u'x')
                             + QStringLiteral("/Annual Report.pdf");
    f.view->jobs().AddJobs({longPath, QStringLiteral("/b.pdf")});
    // Shortened in the middle: the file name stays in sight.
    QCOMPARE(f.list->textElideMode(), Qt::ElideMiddle);
    QCOMPARE(f.list->topLevelItem(0)->toolTip(0), longPath);
    // The tip follows the path when a drag moves it.
    f.drag(0, {1});
    QCOMPARE(f.rows(), (QStringList{"/b.pdf", longPath}));
    QCOMPARE(f.list->topLevelItem(0)->toolTip(0), QStringLiteral("/b.pdf"));
    QCOMPARE(f.list->topLevelItem(1)->toolTip(0), longPath);
}

void TestJobListView::rows_showHowTheLastRunEnded()
{
    ListFixture f;
    JobList& jobs = f.view->jobs();
    jobs.AddJobs({"/a.pdf", "/b.pdf", "/c.pdf", "/d.pdf"});
    // States are set by job number; job 4 gets none.
    jobs.SetJobState(1, JobOutcome::Reduced);
    jobs.SetJobState(2, JobOutcome::Kept, QStringLiteral("nothing smaller was possible"));
    jobs.SetJobState(3, JobOutcome::Failed, QStringLiteral("needs a password"));
    const auto row = [&f](int i) { return f.list->topLevelItem(i); };
    const auto mark = [&row](int i) { return row(i)->icon(0).pixmap(16).toImage(); };

    // A mark of its own for each ending, words in the tool tip and for a
    // screen reader; the path stays the row's text.
    QCOMPARE(jobs.JobState(1), QStringLiteral("reduced"));
    // A reason given with Kept is not part of the state text; only Failed adds ": reason".
    QCOMPARE(jobs.JobState(2), QStringLiteral("kept"));
    QCOMPARE(jobs.JobState(3), QStringLiteral("failed: needs a password"));
    QCOMPARE(jobs.JobState(4), QString());
    QCOMPARE(jobs.JobText(3), QStringLiteral("/c.pdf"));
    // The tool tip is the path, a line break and the state text.
    QCOMPARE(row(2)->toolTip(0), QStringLiteral("/c.pdf\nfailed: needs a password"));
    QCOMPARE(row(2)->data(0, Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("failed: needs a password"));
    // Only rows with a state show a mark; the marks are compared as 16-pixel images.
    QVERIFY(!row(0)->icon(0).isNull());
    QVERIFY(row(3)->icon(0).isNull());
    QVERIFY(mark(0) != mark(1) && mark(1) != mark(2) && mark(0) != mark(2));

    // A state goes with its path when a drag moves it.
    const QImage failedMark = mark(2);
    f.drag(2, {3});
    QCOMPARE(f.rows(), (QStringList{"/a.pdf", "/b.pdf", "/d.pdf", "/c.pdf"}));
    // Job 3 is now /d.pdf, which had no state, so the empty state and empty mark moved along with
    // it.
    QCOMPARE(jobs.JobState(3), QString());
    QVERIFY(row(2)->icon(0).isNull());
    QCOMPARE(jobs.JobState(4), QStringLiteral("failed: needs a password"));
    QCOMPARE(mark(3), failedMark);
    QCOMPARE(row(3)->toolTip(0), QStringLiteral("/c.pdf\nfailed: needs a password"));

    // A new run starts with none.
    jobs.ClearJobStates();
    // Job numbers 1 to 4 map to tree rows 0 to 3.
    for (int i = 1; i <= 4; ++i) {
        QCOMPARE(jobs.JobState(i), QString());
        QVERIFY(row(i - 1)->icon(0).isNull());
    }
    // Once its state is cleared, the tool tip is the bare path again.
    QCOMPARE(row(3)->toolTip(0), QStringLiteral("/c.pdf"));
}

void TestJobListView::emptyList_showsTheDropHint()
{
    ListFixture f;
    // The middle of the list, where no row of a short list lies.
    const auto inkInTheMiddle = [&f] {
        // Counts the pixels in the middle third of the viewport that differ from the base colour;
        // there the drop hint is the only thing that can draw.
        const QImage image = f.list->viewport()->grab().toImage();
        const QRgb base = f.list->palette().color(QPalette::Base).rgb();
        int ink = 0;
        for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y) {
            for (int x = 0; x < image.width(); ++x)
                ink += image.pixel(x, y) != base ? 1 : 0;
        }
        return ink;
    };
    // An empty list draws the hint; one row, drawn near the top, leaves the middle blank; clearing
    // the list brings the hint back.
    QVERIFY(inkInTheMiddle() > 0);
    f.view->jobs().AddJob(QStringLiteral("/a.pdf"));
    QCOMPARE(inkInTheMiddle(), 0);
    f.view->jobs().ClearJobs();
    QVERIFY(inkInTheMiddle() > 0);
}

void TestJobListView::reorder_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("over");
    QTest::addColumn<QStringList>("result");
    // Each row passed over exchanges places with the dragged row: jumping from A straight to D
    // swaps just those two, while passing B, C and D in turn walks A to the end.
    QTest::newRow("one jump") << 0 << QList<int>{3} << QStringList{"D", "B", "C", "A"};
    QTest::newRow("slow pass") << 0 << QList<int>{1, 2, 3} << QStringList{"B", "C", "D", "A"};
    // Dragging D up over C gives A B D C, and then over B gives A D B C.
    QTest::newRow("up again") << 3 << QList<int>{2, 1} << QStringList{"A", "D", "B", "C"};
    // Moving onto the pressed row itself changes nothing.
    QTest::newRow("staying on the row") << 1 << QList<int>{1} << QStringList{"A", "B", "C", "D"};
}

void TestJobListView::reorder()
{
    QFETCH(int, from);
    QFETCH(QList<int>, over);
    QFETCH(QStringList, result);
    ListFixture f;
    f.view->jobs().AddJobs({"A", "B", "C", "D"});

    f.mouse(QEvent::MouseButtonPress, f.centreOf(from), Qt::LeftButton);
    for (int row : over)
        f.mouse(QEvent::MouseMove, f.centreOf(row), Qt::LeftButton);
    f.mouse(QEvent::MouseButtonRelease, f.centreOf(over.last()), Qt::NoButton);

    QCOMPARE(f.rows(), result);
    // The drag ends with the release.
    QVERIFY(!f.view->isDragging());
    // Moving without a pressed button afterwards exchanges nothing.
    f.mouse(QEvent::MouseMove, f.centreOf(0), Qt::NoButton);
    QCOMPARE(f.rows(), result);
}

void TestJobListView::reorder_selectionFollowsTheDraggedText()
{
    ListFixture f;
    f.view->jobs().AddJobs({"A", "B", "C", "D"});
    f.drag(0, {1, 2});
    QCOMPARE(f.list->selectedItems().size(), 1);
    // The selection stays on the dragged text A, now at row 2, rather than on the row index that
    // was pressed.
    QCOMPARE(f.list->selectedItems().first()->text(0), QStringLiteral("A"));

    QCOMPARE(f.rows(), (QStringList{"B", "C", "A", "D"}));
}

void TestJobListView::reorder_equalTextsNeverExchange()
{
    ListFixture f;
    f.view->jobs().AddJobs({"X", "Y", "X", "Z"});
    // Rows 0 and 2 both read X, so passing over row 2 exchanges nothing.
    f.drag(0, {2});
    QCOMPARE(f.rows(), (QStringList{"X", "Y", "X", "Z"}));
    // The second drag passes row 2 without effect and then swaps row 0 with Z at row 3.
    f.drag(0, {2, 3});
    QCOMPARE(f.rows(), (QStringList{"Z", "Y", "X", "X"}));
}

void TestJobListView::reorder_showsDragPointerUntilRelease()
{
    ListFixture f;
    f.view->jobs().AddJobs({"A", "B"});
    f.mouse(QEvent::MouseButtonPress, f.centreOf(0), Qt::LeftButton);
    // Pressing alone already shows the bitmap drag pointer, before any move.
    QCOMPARE(f.list->viewport()->cursor().shape(), Qt::BitmapCursor);
    f.mouse(QEvent::MouseButtonRelease, f.centreOf(0), Qt::NoButton);
    QCOMPARE(f.list->viewport()->cursor().shape(), Qt::ArrowCursor);
}

void TestJobListView::reorder_scrollsByScreenHeightOfPointer_data()
{
    QTest::addColumn<int>("screenY");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("inside the quiet band") << 330 << false;
    QTest::newRow("below the band") << 365 << true;
}

void TestJobListView::reorder_scrollsByScreenHeightOfPointer()
{
    QFETCH(int, screenY);
    QFETCH(bool, scrolls);
    ListFixture f;
    QStringList many;
    // Sixty rows overflow the 300-pixel list, so there is always a row below the visible ones.
    for (int i = 0; i < 60; ++i)
        many << QString::number(i);
    f.view->jobs().AddJobs(many);

    // The last fully shown row and the one half hidden below it.
    int lastShown = 0;
    // Stops at the last row whose rectangle lies wholly inside the viewport; the next row is cut
    // off.
    while (f.list->viewport()->rect().contains(
        f.list->visualItemRect(f.list->topLevelItem(lastShown + 1))))
        ++lastShown;
    // The scroll decision uses the real screen position of the pointer, not the position in the
    // sent events, so the pointer is moved there first.
    QCursor::setPos(QPoint(50, screenY));
    // Fails here, not later, if the platform does not let the test move the pointer.
    QCOMPARE(QCursor::pos().y(), screenY);
    f.drag(lastShown - 1, {lastShown});

    const QRect below = f.list->visualItemRect(f.list->topLevelItem(lastShown + 1));
    // Scrolling shows up as the previously cut-off row now lying wholly inside the viewport.
    QCOMPARE(f.list->viewport()->rect().contains(below), scrolls);
}

void TestJobListView::rowToReveal_data()
{
    QTest::addColumn<int>("screenY");
    QTest::addColumn<int>("rowUnder");
    QTest::addColumn<int>("reveal");
    // Above the band, the row above the one under the pointer is revealed, unless the pointer is
    // on row 0.
    QTest::newRow("high: the row above") << 304 << 5 << 4;
    QTest::newRow("high at the first row") << 100 << 0 << -1;
    // 305 and 364 both lie in the band, so it is inclusive at both ends; inside it nothing is
    // revealed and the result is -1.
    QTest::newRow("band starts at 305") << 305 << 5 << -1;
    QTest::newRow("band ends at 364") << 364 << 5 << -1;
    QTest::newRow("low: the row below") << 365 << 5 << 6;
    // Below the band, rowUnder 9 gives -1 when the third argument is 10, as no row 10 exists.
    QTest::newRow("low at the last row") << 900 << 9 << -1;
}

void TestJobListView::rowToReveal()
{
    QFETCH(int, screenY);
    QFETCH(int, rowUnder);
    QFETCH(int, reveal);
    QCOMPARE(RowToReveal(screenY, rowUnder, 10), reveal);
}

void TestJobListView::remove_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("result");
    // Three cases for each gesture, six rows in all; only a selected row with a pointer that is
    // not busy is removed.
    for (bool byKey : {true, false}) {
        const char* how = byKey ? "Delete" : "double-click";
        QTest::addRow("%s, selected", how) << byKey << true << false << QStringList{"A", "C"};
        QTest::addRow("%s, nothing selected", how)
            << byKey << false << false << QStringList{"A", "B", "C"};
        QTest::addRow("%s, busy", how) << byKey << true << true << QStringList{"A", "B", "C"};
    }
}

void TestJobListView::remove()
{
    QFETCH(bool, byKey);
    QFETCH(bool, selected);
    QFETCH(bool, busy);
    QFETCH(QStringList, result);
    ListFixture f;
    f.view->jobs().AddJobs({"A", "B", "C"});
    if (selected)
        f.list->topLevelItem(1)->setSelected(true);
    if (busy)
        f.pointer.set(MousePointer::Busy);

    if (byKey)
        f.pressDelete();
    else
        f.doubleClick(f.list->viewport()->rect().bottomLeft() + QPoint(5, -5));
    QCOMPARE(f.rows(), result);
}

void TestJobListView::doubleClickOnEmptyArea_removesSelectedRow()
{
    ListFixture f;
    f.view->jobs().AddJobs({"A", "B", "C"});
    // A click on row 2 selects C, so the double-click on the empty area below removes it.
    f.mouse(QEvent::MouseButtonPress, f.centreOf(2), Qt::LeftButton);
    f.mouse(QEvent::MouseButtonRelease, f.centreOf(2), Qt::NoButton);
    f.doubleClick(f.list->viewport()->rect().bottomLeft() + QPoint(5, -5));
    QCOMPARE(f.rows(), (QStringList{"A", "B"}));

    // An empty list ignores the gesture.
    f.view->jobs().ClearJobs();
    // With no rows, neither the double-click nor Delete has anything to remove, and neither
    // throws.
    f.doubleClick(QPoint(5, 5));
    f.pressDelete();
    QCOMPARE(f.view->jobs().JobCount(), 0);
}

void TestJobListView::hover_resetsWindowPointerUnlessBusy()
{
    ListFixture f;
    f.pointer.set(MousePointer::Custom);
    // Hovering without a button resets a Custom window pointer to Default.
    f.mouse(QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
    QCOMPARE(f.pointer.value(), MousePointer::Default);
    f.pointer.set(MousePointer::Busy);
    // A Busy pointer is left as it is.
    f.mouse(QEvent::MouseMove, QPoint(6, 6), Qt::NoButton);
    QCOMPARE(f.pointer.value(), MousePointer::Busy);
}

// QTEST_MAIN supplies main and runs each private slot; the moc file is included because the test
// class is declared here.
QTEST_MAIN(TestJobListView)
#include "tst_joblistview.moc"
