#pragma once
// Undo steps of the table editors. Every change is kept as the texts of the
// lines it touched, before and after, so one kind of step serves a typed
// cell, the row buttons, a pasted block and an import alike.
#include "core/access/gridblock.h"

#include <QUndoCommand>
#include <functional>

namespace ru {

class ColumnGrid;

class LinesChange : public QUndoCommand {
public:
    // The change is already made: the first redo, which pushing runs, does
    // nothing.
    LinesChange(ColumnGrid *grid, LinesSnapshot before, LinesSnapshot after, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    ColumnGrid *grid() const { return m_grid; }
    int firstLine() const { return m_before.first(); }
    int lastLine() const { return m_before.last(); }

private:
    void apply(const LinesSnapshot &texts);

    ColumnGrid *m_grid;
    LinesSnapshot m_before;
    LinesSnapshot m_after;
    bool m_made = true;
};

// Runs `change`, which changes the grid's texts, and keeps what it changed as
// one step, a child of `parent`. Null when no text changed.
LinesChange *recordLinesChange(ColumnGrid *grid, const std::function<void()> &change, QUndoCommand *parent = nullptr);

// The grid and line that a step (or its first child) changed; null grid for
// none.
std::pair<ColumnGrid *, int> changedPlace(const QUndoCommand *step);
// The last line the same step (or its first child) changed; 0 for none.
int changedLastLine(const QUndoCommand *step);

} // namespace ru
