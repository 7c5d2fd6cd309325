#pragma once
// A table the user reads, never types into. A typed letter or digit does not
// jump to the row whose first cell starts with it, as a view does by default:
// the current row stays where the engineer is looking.
#include <QTableWidget>

namespace ru {

class ReadOnlyTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    void keyboardSearch(const QString &) override {}
};

} // namespace ru
