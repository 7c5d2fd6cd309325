#pragma once
// Words that core hands out without wording them: the number of a text of
// the string table and the values of its placeholders (%1, %2, ...). Text 0
// stands for its first value as it is, a name that no language translates.
// A value may itself be a text of the table ("row", a list's name), worded in
// the same language as the phrase.
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace ru {

struct Phrase {
    int text = 0;
    QStringList args;

    Phrase() = default;
    Phrase(int t, QStringList a = {})
        : text(t)
        , args(std::move(a)) {}
    static Phrase name(QString n) { return Phrase(0, {std::move(n)}); }

    // Placeholder %(index + 1) takes the table's text `number`.
    QList<std::pair<int, int>> textArgs;
    Phrase &withText(int index, int number)
    {
        textArgs.append({index, number});
        return *this;
    }

    bool isEmpty() const { return text == 0 && args.value(0).isEmpty(); }
    bool operator==(const Phrase &o) const = default;
};

} // namespace ru
