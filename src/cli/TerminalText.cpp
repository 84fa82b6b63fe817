// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalText.h"

#include "progress/RunProgress.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

// An inclusive range of code points.
struct Range
{
    char32_t first;
    char32_t last;
};

// Wide and full-width blocks: what terminals draw two columns wide.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// The zero width space and the Hangul jamo that join a syllable take no column of their own.
int columnsOf(char32_t c)
{
    if (c == 0x200B || (c >= 0x1160 && c <= 0x11FF))
        return 0;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return 0;
    default:
        break;
    }
    // kWide is sorted by `first` and its ranges do not overlap, so only the range before the first
    // one starting after c can hold c. For c = 0x4E2D, upper_bound lands on {0xA000, 0xA4CF}; the
    // range before it is {0x4E00, 0x9FFF}, and 0x4E2D <= 0x9FFF gives 2.
    const auto wide
        = std::upper_bound(std::begin(kWide), std::end(kWide), c,
                           [](char32_t value, const Range& r) { return value < r.first; });
    if (wide != std::begin(kWide) && c <= std::prev(wide)->last)
        return 2;
    return 1;
}

bool isControl(char32_t c)
{
    // The C0 controls, DEL and the C1 controls 0x80 to 0x9F.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

constexpr int kBarCells = 20;
constexpr int kShortestName = 8;

QString bar(int done, int files)
{
    // Integer division rounds down, so the bar is full only when every file is done: 3 of 10 gives
    // 20 * 3 / 10 = 6 cells of '#'. A run of no files gives an empty bar.
    const int filled = files > 0 ? kBarCells * done / files : 0;
    return QLatin1Char('[') + QString(filled, QLatin1Char('#'))
           + QString(kBarCells - filled, QLatin1Char('.')) + QLatin1Char(']');
}

} // namespace

QString TerminalSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    // toUcs4 joins surrogate pairs, so each code point is tested whole.
    for (const char32_t c : text.toUcs4()) {
        if (!isControl(c)) {
            safe += QString::fromUcs4(&c, 1);
        } else if (c == '\n') {
            safe += QStringLiteral("\\n");
        } else if (c == '\t') {
            safe += QStringLiteral("\\t");
        } else if (c == '\r') {
            safe += QStringLiteral("\\r");
        } else {
            // Any other control becomes two or more upper-case hex digits: 0x1B gives "\x1B", 0x9B
            // gives "\x9B".
            safe += QStringLiteral("\\x")
                    + QString::number(uint(c), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        }
    }
    return safe;
}

int DisplayColumns(const QString& text)
{
    int columns = 0;
    for (const char32_t c : text.toUcs4())
        columns += columnsOf(c);
    return columns;
}

namespace {

// The end of the text that fits in `columns`, after "..." when it had to be
// cut: a file's own name is at the end of its path.
QString TailInColumns(const QString& text, int columns)
{
    if (DisplayColumns(text) <= columns)
        return text;
    // With fewer than 3 columns there is no room even for "...".
    if (columns < 3)
        return QString();
    const QList<uint> characters = text.toUcs4();
    // Counting starts at 3 for the "...", and characters are taken from the end while they fit.
    // "a/long/name.pdf" is 15 columns; in 10, seven characters fit after the dots, giving
    // "...ame.pdf". A wide character that would overflow is left out whole, so the result can be a
    // column short.
    int used = 3;
    qsizetype from = characters.size();
    while (from > 0) {
        const int next = columnsOf(characters[from - 1]);
        if (used + next > columns)
            break;
        used += next;
        --from;
    }
    QString tail;
    for (qsizetype i = from; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        tail += QString::fromUcs4(&c, 1);
    }
    return QStringLiteral("...") + tail;
}

} // namespace

QString ProgressLine(const TerminalProgress& progress, int columns)
{
    const QString count = QCoreApplication::translate("TerminalText", "%1 of %2")
                              .arg(progress.done)
                              .arg(progress.files);
    // The clock shows whole seconds; the rest of the milliseconds is dropped.
    QString time = ClockText(progress.elapsedMs / 1000);
    const QString estimate = progress.secondsLeft >= 0
                                 ? QCoreApplication::translate("TerminalText", ", about %1 left")
                                       .arg(ClockText(progress.secondsLeft))
                                 : QString();
    // The page shows only when both it and the page count are known.
    const QString page = progress.page > 0 && progress.pageCount > 0
                             ? QCoreApplication::translate("TerminalText", "page %1 of %2")
                                   .arg(progress.page)
                                   .arg(progress.pageCount)
                             : QString();
    const QString name = TerminalSafe(progress.current);

    // What is left out first goes first.
    bool withBar = true;
    bool withPage = !page.isEmpty();
    bool withEstimate = !estimate.isEmpty();
    const auto assemble = [&](int nameRoom) {
        QStringList parts;
        if (withBar)
            parts << bar(progress.done, progress.files) + QLatin1Char(' ') + count;
        else
            parts << count;
        parts << time + (withEstimate ? estimate : QString());
        if (withPage)
            parts << page;
        QString line = parts.join(QStringLiteral("  "));
        if (!name.isEmpty() && nameRoom >= kShortestName)
            line += QStringLiteral("  ") + TailInColumns(name, nameRoom);
        return line;
    };
    // assemble(0) leaves the name out, because 0 is below kShortestName, so this measures only the
    // parts that are not the name.
    const auto fixedColumns = [&] { return DisplayColumns(assemble(0)); };
    const int nameNeeds = name.isEmpty() ? 0 : 2 + kShortestName;
    // The bar goes first, then the page, then the estimate, each only while the fixed parts plus
    // room for the shortest name (two spaces and 8 columns) are still too wide. The count and the
    // time are never dropped here.
    for (bool* optional : {&withBar, &withPage, &withEstimate}) {
        if (fixedColumns() + nameNeeds <= columns)
            break;
        *optional = false;
    }
    // The name gets what the fixed parts and its two-space separator leave; with less than
    // kShortestName columns left it is not shown at all.
    QString line = assemble(columns - fixedColumns() - 2);
    // Narrower still: the line loses its end.
    while (DisplayColumns(line) > columns)
        line.chop(line.size() >= 2 && line.back().isLowSurrogate() ? 2 : 1);
    return line;
}
