#pragma once
// The numbered string table every window and message box reads its texts
// from, and the language files that override it.
#include <QString>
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

// Decodes a language file: BOM selects UTF-8 / UTF-16 LE / BE, otherwise
// Windows-1252.
QString decodeLanguageFile(const QByteArray &data);

} // namespace ru
