/*
 * Moves rectangles of cell texts between a GridLines and tab-separated clipboard text, plans and
 * performs block pastes, shifts ranges of data lines and keeps snapshots of line ranges for undo.
 * planBlockPaste() does all the checking, and pasteBlock() trusts its answer. Row shifts and
 * snapshots touch columns from 1 on, leaving column 0 as it is. A LinesSnapshot stores its texts
 * line after line, colCount - 1 per line, and index() maps a (line, column) pair into that vector.
 */
#include "core/access/gridblock.h"

#include "core/text/inttext.h"
#include "core/xml/xmltext.h" // the character rule of XML 1.0

namespace ru {

namespace {

bool needsQuotes(const QString &cell)
{
    // A quote that is not the first character stays literal and unquoted, so a"b is written as it
    // is.
    return cell.startsWith(u'"') || cell.contains(u'\t') || cell.contains(u'\n') || cell.contains(u'\r');
}

// Stands on a cell that starts with a quote. When the quoted text closes
// right before a tab, a line break or the end, gives it unquoted and moves
// past it; otherwise leaves `i` alone and returns false.
bool readQuotedCell(QStringView s, qsizetype &i, QString &cell)
{
    // The text is built in a local, so `cell` and `i` stay unchanged when the cell turns out not
    // to be quoted.
    QString text;
    qsizetype k = i + 1;
    while (k < s.size()) {
        if (s[k] == u'"') {
            if (k + 1 < s.size() && s[k + 1] == u'"') {
                text += u'"';
                k += 2;
                continue;
            }
            ++k;
            // Example: "ab"c fails here, and the caller then reads the whole cell raw, quotes
            // included.
            if (k < s.size() && s[k] != u'\t' && s[k] != u'\n' && s[k] != u'\r')
                return false;
            cell = std::move(text);
            i = k;
            return true;
        }
        text += s[k++];
    }
    // No closing quote before the end: the caller reads it raw.
    return false;
}

} // namespace

// Every row, the last included, ends in '\n', and ragged rows are written as they are. A cell "x
// (starting with a quote) becomes """x".
QString blockToTsv(const CellBlock &block)
{
    QString out;
    for (const QStringList &row : block) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += u'\t';
            const QString &cell = row[c];
            if (!needsQuotes(cell)) {
                out += cell;
                continue;
            }
            out += u'"';
            for (QChar ch : cell) {
                if (ch == u'"')
                    out += u'"';
                out += ch;
            }
            out += u'"';
        }
        out += u'\n';
    }
    return out;
}

// Empty text gives no rows, and any other text gives at least one. Example: "a\n\nb" gives {a},
// {""}, {b}, while "a\tb\n" gives the single row {a, b}.
CellBlock tsvToBlock(const QString &text)
{
    CellBlock block;
    if (text.isEmpty())
        return block;
    QStringView s(text);
    // The line break after the last row closes it.
    if (s.endsWith(u"\r\n"))
        s.chop(2);
    else if (s.endsWith(u'\n') || s.endsWith(u'\r'))
        s.chop(1);
    QStringList row;
    qsizetype i = 0;
    for (;;) {
        QString cell;
        // A failed quoted read leaves `i` on the quote, so the plain scan keeps it as text.
        if (!(i < s.size() && s[i] == u'"' && readQuotedCell(s, i, cell))) {
            const qsizetype start = i;
            while (i < s.size() && s[i] != u'\t' && s[i] != u'\n' && s[i] != u'\r')
                ++i;
            cell = s.sliced(start, i - start).toString();
        }
        row.append(cell);
        if (i >= s.size())
            break;
        if (s[i] == u'\t') {
            ++i;
            continue;
        }
        // \r\n counts as one break, and a lone \r or \n also ends a row.
        if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
            ++i;
        ++i;
        block.append(row);
        row.clear();
    }
    // The last row never meets a break inside the loop, so it is added here.
    block.append(row);
    return block;
}

int blockWidth(const CellBlock &block)
{
    qsizetype w = 0;
    for (const QStringList &row : block)
        w = qMax(w, row.size());
    return int(w);
}

CellBlock gridBlock(const GridLines &grid, int first, int last, int firstCol, int lastCol)
{
    CellBlock block;
    for (int r = first; r <= last; ++r) {
        QStringList row;
        for (int c = firstCol; c <= lastCol; ++c)
            row.append(grid.cell(r, c));
        block.append(row);
    }
    return block;
}

BlockPaste planBlockPaste(const GridLines &grid, int row, int col, const CellBlock &block)
{
    BlockPaste p;
    // Checks run in a fixed order, and the first that fails decides: lines fit, columns fit,
    // characters, overwrite. Data lines run to rowCount - 1, so with rowCount 101 and row 95, 6
    // lines fit.
    p.lines = int(block.size());
    p.columns = blockWidth(block);
    p.linesFit = qMax(0, grid.rowCount() - row);
    p.columnsFit = qMax(0, grid.colCount() - col);
    if (p.lines > p.linesFit) {
        p.step = BlockPaste::Step::TooManyLines;
        return p;
    }
    if (p.columns > p.columnsFit) {
        p.step = BlockPaste::Step::TooManyColumns;
        return p;
    }
    for (int r = 0; r < p.lines; ++r) {
        const QStringList &cells = block[r];
        for (int c = 0; c < cells.size(); ++c) {
            // The first bad character in row order is reported, with its grid position.
            const qsizetype at = firstNonXmlChar(cells[c]);
            if (at >= 0) {
                p.step = BlockPaste::Step::BadCharacter;
                p.badLine = row + r;
                p.badColumn = col + c;
                p.badCode = cells[c][at].unicode();
                return p;
            }
        }
    }
    // Only texts that would be replaced count: filling empty cells of lines
    // in use loses nothing.
    for (int r = 0; r < p.lines; ++r)
        for (int c = 0; c < p.columns; ++c)
            if (!grid.isCheckBoxColumn(col + c) && !isBlankText(grid.cell(row + r, col + c))) {
                p.step = BlockPaste::Step::AskOverwrite;
                return p;
            }
    return p;
}

void pasteBlock(GridLines &grid, int row, int col, const CellBlock &block)
{
    // Short rows are padded with empty texts up to the widest row, clearing the cells to their
    // right.
    const int width = blockWidth(block);
    for (int r = 0; r < block.size(); ++r) {
        const QStringList &cells = block[r];
        for (int c = 0; c < width; ++c)
            grid.setCell(row + r, col + c, c < cells.size() ? cells[c] : QString());
    }
}

bool anyLineInUse(const GridLines &grid, int first, int last)
{
    for (int r = qMax(first, 1); r <= last && r < grid.rowCount(); ++r)
        if (gridLineInUse(grid, r))
            return true;
    return false;
}

void deleteGridRows(GridLines &grid, int first, int count)
{
    const int rows = grid.rowCount();
    if (first < 1 || first >= rows || count < 1)
        return;
    count = qMin(count, rows - first);
    // Copying top-down reads each source line before it is overwritten.
    for (int r = first; r + count < rows; ++r)
        for (int c = 1; c < grid.colCount(); ++c)
            grid.setCell(r, c, grid.cell(r + count, c));
    for (int r = rows - count; r < rows; ++r)
        for (int c = 1; c < grid.colCount(); ++c)
            grid.setCell(r, c, QString());
}

void insertGridRows(GridLines &grid, int at, int count)
{
    const int rows = grid.rowCount();
    if (at < 1 || at >= rows || count < 1)
        return;
    count = qMin(count, rows - at);
    // Copying bottom-up, starting where the last kept line lands on the last row, reads each
    // source line before it is overwritten.
    for (int r = rows - 1 - count; r >= at; --r)
        for (int c = 1; c < grid.colCount(); ++c)
            grid.setCell(r + count, c, grid.cell(r, c));
    for (int r = at; r < at + count; ++r)
        for (int c = 1; c < grid.colCount(); ++c)
            grid.setCell(r, c, QString());
}

// The range is clamped to the data lines. An empty range stores nothing, so restore() then writes
// nothing.
LinesSnapshot::LinesSnapshot(const GridLines &grid, int first, int last)
    : m_first(qMax(first, 1))
    , m_last(qMin(last, grid.rowCount() - 1))
    , m_cols(grid.colCount())
{
    if (m_last < m_first)
        return;
    m_texts.reserve(size_t(m_last - m_first + 1) * size_t(m_cols - 1));
    for (int r = m_first; r <= m_last; ++r)
        for (int c = 1; c < m_cols; ++c)
            m_texts.push_back(grid.cell(r, c));
}

void LinesSnapshot::restore(GridLines &grid) const
{
    size_t k = 0;
    for (int r = m_first; r <= m_last; ++r)
        for (int c = 1; c < m_cols; ++c)
            grid.setCell(r, c, m_texts[k++]);
}

bool LinesSnapshot::sameTexts(const LinesSnapshot &other) const
{
    // Only the range and the texts are compared.
    return m_first == other.m_first && m_last == other.m_last && m_texts == other.m_texts;
}

// `row` must lie within first..last and `col` within 1..m_cols - 1, as index() assumes.
const QString &LinesSnapshot::text(int row, int col) const
{
    return m_texts[index(row, col)];
}

void LinesSnapshot::setText(int row, int col, const QString &text)
{
    m_texts[index(row, col)] = text;
}

// The result covers the overlap of the two ranges. Lines are stored contiguously, so the overlap
// is one slice from its first line's column 1 to its last line's final column.
LinesSnapshot LinesSnapshot::part(int first, int last) const
{
    LinesSnapshot p;
    p.m_first = qMax(first, m_first);
    p.m_last = qMin(last, m_last);
    p.m_cols = m_cols;
    if (p.m_last < p.m_first)
        return p;
    p.m_texts.assign(m_texts.begin() + qsizetype(index(p.m_first, 1)),
                     m_texts.begin() + qsizetype(index(p.m_last, m_cols - 1)) + 1);
    return p;
}

std::pair<int, int> LinesSnapshot::differingLines(const GridLines &grid) const
{
    const auto differs = [&](int r) {
        for (int c = 1; c < m_cols; ++c)
            if (grid.cell(r, c) != text(r, c))
                return true;
        return false;
    };
    int first = m_first;
    while (first <= m_last && !differs(first))
        ++first;
    if (first > m_last)
        return {0, -1};
    int last = m_last;
    while (last > first && !differs(last))
        --last;
    return {first, last};
}

} // namespace ru
