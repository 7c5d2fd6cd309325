/*
 * Undo steps store lines as LinesSnapshot texts, not as operations. recordLinesChange snapshots
 * every data line, lets the caller change the grid, then keeps only the span that differs. The
 * step is built after the change is made, so m_made makes the first redo, run by pushing onto a
 * QUndoStack, a no-op. changedPlace and changedLastLine look through a composite step's first
 * child to find what to show.
 */
#include "ui/access/gridundo.h"

#include "ui/access/columngrid.h"

namespace ru {

LinesChange::LinesChange(ColumnGrid *grid, LinesSnapshot before, LinesSnapshot after, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_grid(grid)
    , m_before(std::move(before))
    , m_after(std::move(after))
{
}

void LinesChange::undo()
{
    apply(m_before);
}

void LinesChange::redo()
{
    // The first redo comes from QUndoStack::push; the grid already holds m_after, so it is skipped
    // once, and every later redo writes m_after back.
    if (m_made) {
        m_made = false;
        return;
    }
    apply(m_after);
}

void LinesChange::apply(const LinesSnapshot &texts)
{
    // An open editor is dropped, not committed, so its text cannot be stored over the restored
    // cells once it closes.
    m_grid->discardOpenEditor();
    m_grid->changeLines([&texts](GridLines &g) { texts.restore(g); });
}

LinesChange *recordLinesChange(ColumnGrid *grid, const std::function<void()> &change, QUndoCommand *parent)
{
    const GridLines &lines = grid->lines();
    const LinesSnapshot before(lines, 1, lines.rowCount() - 1);
    change();
    const auto [first, last] = before.differingLines(grid->lines());
    if (first == 0)
        return nullptr;
    return new LinesChange(grid, before.part(first, last), LinesSnapshot(grid->lines(), first, last), parent);
}

std::pair<ColumnGrid *, int> changedPlace(const QUndoCommand *step)
{
    if (!step)
        return {nullptr, 0};
    if (auto *c = dynamic_cast<const LinesChange *>(step))
        return {c->grid(), c->firstLine()};
    // Only the first child is looked at: an import step holding both lists reports the list
    // recorded first.
    return step->childCount() > 0 ? changedPlace(step->child(0)) : std::pair<ColumnGrid *, int>{nullptr, 0};
}

int changedLastLine(const QUndoCommand *step)
{
    if (!step)
        return 0;
    if (auto *c = dynamic_cast<const LinesChange *>(step))
        return c->lastLine();
    return step->childCount() > 0 ? changedLastLine(step->child(0)) : 0;
}

} // namespace ru
