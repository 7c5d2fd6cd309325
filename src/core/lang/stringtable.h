#pragma once
// The numbered string table every window and message box reads its texts
// from, and the language files that override it.
#include <QString>
#include <QList>
#include <QStringList>
#include <vector>

namespace ru {

struct BuiltinText {
    int number;
    const char16_t *text;
};
const std::vector<BuiltinText> &builtinTexts();

class StringTable {
public:
    static constexpr int Size = 1900;

    StringTable() = default;

    // Empties the table, fills the 1900 built-in texts, sets maxIndex.
    void reset();
    // Applies one language file; returns false when it is missing or cannot
    // be read, a special file included (the table is then left as it was).
    bool readLanguageFile(const QString &path);
    // Applies the lines of an already read file (the decoding step included).
    void applyLanguageData(const QByteArray &data);

    // Entry n; a blank for numbers outside the table or before reset.
    QString text(int n) const;
    QString operator[](int n) const { return text(n); }

    QStringList entries;
    int maxIndex = 0;
};

// One line of a language file that names an entry.
struct LanguageLine {
    int line = 0; // from 1
    qlonglong number = -1;
    QString text;         // as the table takes it
    QString written;      // as written, before the separating blanks of the
                          // built-in text are restored
    bool inRange = false; // 0 .. maxIndex - 1: the line takes effect
};

// Every line of the decoded file `all` that has the shape of an entry
// ("STRn = text" with a decimal n and a text that sets something), in file
// order, those outside 0 .. maxIndex - 1 included with inRange false.
QList<LanguageLine> parseLanguageLines(const QString &all, int maxIndex);

// The built-in English as a language file (UTF-8 with a byte-order mark):
// the template a translator starts from. Entries a file cannot set are left
// out.
QByteArray englishTemplate();

// The built-in text of `number`, or a null string when it has none.
QString builtinText(int number);

// Decodes a language file: BOM selects UTF-8 / UTF-16 LE / BE, otherwise
// Windows-1252.
QString decodeLanguageFile(const QByteArray &data);

} // namespace ru
