#pragma once
// Under the access map's grids: every problem of both lists, grouped by
// kind with counts, rare kinds first; a click on a problem asks for its cell.
#include "words/mapproblems.h"

#include <QTreeWidget>

namespace ru {

class StringTable;

class ProblemsPanel : public QTreeWidget {
    Q_OBJECT
public:
    ProblemsPanel(const StringTable &lang, QWidget *parent = nullptr);

    // `listNames`: the captions of the two lists' tabs.
    void setListNames(const QString &read, const QString &write);
    // Shows `problems`; nothing is redrawn when they did not change.
    void setProblems(const MapProblems &problems);
    const QList<MapProblem> &problems() const { return m_items; }
    // Shown again in the current language.
    void retranslate();
    // A typed key never moves to another problem.
    void keyboardSearch(const QString &) override {}

    // The group headers, then for each its problems: what the panel shows,
    // one entry a line, for tests and for the hint of a collapsed panel.
    QStringList shownTexts() const;

    // Only its summary line shows (the window at its opening size): that
    // line is then a button asking for the list.
    void setSummaryOnly(bool on, const QString &hint);
    bool summaryOnly() const { return m_summaryOnly; }

Q_SIGNALS:
    void problemPicked(ru::MapList list, int line, int column);
    // The summary line was clicked, or Enter or Space pressed, while it
    // showed alone.
    void listWanted();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void rebuild();
    QString groupTitle(MapProblem::Kind kind, int field, int count) const;

    const StringTable &m_lang;
    QList<MapProblem> m_items;
    int m_faultCount = 0;
    QString m_listNames[2];
    QSet<QString> m_collapsed; // group titles without their counts
    bool m_summaryOnly = false;
};

} // namespace ru
