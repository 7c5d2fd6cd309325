#pragma once
// The picture of one list's DeviceNet bytes beside its grid: one cell a byte
// from 1 to the list's byte count, coloured by how many rows name it, and
// after them one cell for the rows that name a byte beyond the count. Its
// hint names the lines of a byte; a click picks them.
#include "core/access/byteusage.h"

#include <QList>
#include <QWidget>

namespace ru {

class StringTable;

class ByteStrip : public QWidget {
    Q_OBJECT
public:
    ByteStrip(MapList list, const StringTable &lang, QWidget *parent = nullptr);

    ByteUsage &usage() { return m_usage; }
    const ByteUsage &usage() const { return m_usage; }

    // Cells: bytes 1..byteCount(), then the cell beyond the count while a row
    // names such a byte. Returns the cell under `pos`: a byte, byteCount()+1
    // for the cell beyond, 0 for none.
    int cellAt(QPoint pos) const;
    QRect cellRect(int cell) const;
    int cellCount() const;
    // The lines a cell stands for, and its hint.
    QList<int> linesOf(int cell) const;
    QString hint(int cell) const;
    QColor colour(int cell) const;

    // The notes (of usage().notes()) as one line and as a hint of one note
    // a line.
    QString notesLine(const QList<ByteNote> &notes) const;
    QString notesHint(const QList<ByteNote> &notes) const;

    // The usage has changed: paint again (not at once: the next frame).
    void changed();

Q_SIGNALS:
    void linesPicked(const QList<int> &lines);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    bool event(QEvent *e) override;

private:
    QString noteText(const ByteNote &n) const;
    struct Layout {
        int cells;
        int columns;
        int rows;
        QRect area;     // where the cells are
        bool numbered;  // every cell shows its number
        int gutter;     // width left of the cells for each row's first byte; 0 none
        int labelEvery; // rows between two gutter numbers
    };
    // The legend under the cells, when the picture is wide enough to hold it.
    QRect legendRect() const;
    Layout layout() const;
    // Columns of `n` cells that give the largest square cells in `area`.
    static int columns(int n, QSize area);
    QRect cellRect(int cell, const Layout &l) const;

    ByteUsage m_usage;
    const StringTable &m_lang;
};

} // namespace ru
