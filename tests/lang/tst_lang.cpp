/*
 * Tests the table of numbered program texts: its built-in values, how applyLanguageData reads
 * "STRn = text" lines in several encodings and line endings, and how AppState::loadLanguage picks
 * a .lng file from the language folder or falls back. Each StringTable test calls reset() before
 * anything else, so the built-in texts are in place before language data is laid over them. The
 * AppState tests first call setUpFolders on a temporary directory, so the language files they
 * write land in the folder loadLanguage searches. Data-driven slots pair a _data function with the
 * test of the same name through QFETCH.
 */
#include "core/app/appstate.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "core/options/languages.h"
#include "testutil.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using ru::StringTable;
namespace Text = ru::Text;

class TestLang : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builtins();
    void lines_data();
    void lines();
    void lineEndings();
    void encodings_data();
    void encodings();
    void rangeAndOrder();
    void loadLanguage();
    void unreadableAndGarbage();
    void languageNames_data();
    void languageNames();
};

void TestLang::builtins()
{
    StringTable t;
    t.reset();
    // The table has 1900 slots, but maxIndex is 1700: the range tests below show that lines
    // numbered 1700 or more are ignored, so slots 1700 to 1899 always keep their built-in text.
    QCOMPARE(t.entries.size(), 1900);
    QCOMPARE(t.maxIndex, 1700);
    QCOMPARE(t.text(Text::Begin), QStringLiteral("Begin"));
    QCOMPARE(t.text(Text::NoConfigurationOpen), QStringLiteral("None Configuration Opened "));
    QCOMPARE(t.text(Text::OpenedConfiguration), QStringLiteral("Opened Configuration of the Converter : "));
    QCOMPARE(t.text(Text::ProjectNotValid), QStringLiteral("Error! Project not Valid"));
    QCOMPARE(t.text(Text::NameRefused), QStringLiteral("Error! Name project is not valid"));
    QCOMPARE(t.text(Text::NameEmpty), QStringLiteral("Error! Name Project is not valid"));
    QCOMPARE(t.text(Text::EthernetGroup), QStringLiteral(" Ethernet  "));
    QCOMPARE(t.text(Text::CheckAddress), QStringLiteral("Error!!! Check the Ip Address"));
    QCOMPARE(t.text(Text::ReadColumn0), QStringLiteral("N"));
    // text() takes a plain int as well as a Text value.
    QCOMPARE(t.text(1319), QStringLiteral("Mnemonic"));
    QCOMPARE(t.text(Text::DeleteRowQuestion), QStringLiteral("Are you sure to delete the Row number "));
    // Slots without a text hold one blank, never an empty text.
    QCOMPARE(t.text(46), QStringLiteral(" "));
    QCOMPARE(t.text(1899), QStringLiteral(" "));
    // Holds for every slot, including those beyond maxIndex.
    for (const QString &s : t.entries)
        QVERIFY(!s.isEmpty());
}

void TestLang::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected"); // null: entry unchanged

    // A pilcrow (U+00B6) marks where a text starts and ends, so blanks next to it survive: "¶
    // DeviceNet Slave ¶" yields " DeviceNet Slave ".
    const QString pil = QString(QChar(0x00B6));
    QTest::newRow("plain") << "STR15 = New Configuration" << 15 << "New Configuration";
    QTest::newRow("leading zeros and comment") << "STR0015 = Nuova Configurazione /#/ button of Step 1" << 15
                                               << "Nuova Configurazione";
    QTest::newRow("pilcrows keep blanks") << "STR1200 = " + pil + " DeviceNet Slave " + pil << 1200
                                          << " DeviceNet Slave ";
    // With no blank before '=', the character in front of it goes with the separator: "15" loses
    // its 5, and slot 1 gets the text.
    QTest::newRow("separator eats a digit") << "STR15=New" << 1 << "New";
    // The same rule applied to a single digit leaves no number, so the line is ignored.
    QTest::newRow("no number left") << "STR5=New" << 5 << QString();
    // 1699 is the highest number accepted; 1700 is refused.
    QTest::newRow("1700 out of range") << "STR1700 = Text" << 1700 << QString();
    QTest::newRow("1699 in range") << "STR1699 = Text" << 1699 << "Text";
    QTest::newRow("lower case str") << "str15 = Text" << 15 << QString();
    QTest::newRow("empty text") << "STR15 =" << 15 << QString();
    QTest::newRow("empty after comment") << "STR15 = /#/ remark" << 15 << QString();
    QTest::newRow("negative") << "STR-3 = Text" << 3 << QString();
    QTest::newRow("not a number") << "STRAB = Text" << 15 << QString();
    // Only decimal digits count, so "$F" hexadecimal notation is refused.
    QTest::newRow("hex is not decimal") << "STR$F = Text" << 15 << QString();
    QTest::newRow("blanks around line") << "  \tSTR15 = Text  \t" << 15 << "Text";
    QTest::newRow("blanks around number") << "STR  15  = Text" << 15 << "Text";
    QTest::newRow("further equals") << "STR15 = a=b = c" << 15 << "a=b = c";
    QTest::newRow("single pilcrow empties") << "STR15 = " + pil << 15 << "";
    QTest::newRow("two pilcrows empty") << "STR15 = " + pil + pil << 15 << "";
    // The text ends at the second pilcrow, and anything after it is dropped.
    QTest::newRow("text after closing pilcrow dropped") << "STR15 = " + pil + "a " + pil + " tail" << 15 << "a ";
    QTest::newRow("pilcrow only at end") << "STR15 = abc " + pil + " x" << 15 << "abc ";
    QTest::newRow("no equals") << "STR15 Text" << 15 << QString();
    QTest::newRow("heading") << "[Main window]" << 15 << QString();
}

void TestLang::lines()
{
    QFETCH(QString, line);
    QFETCH(int, number);
    QFETCH(QString, expected);
    StringTable t;
    t.reset();
    const QStringList before = t.entries;
    // The UTF-8 byte-order mark makes the data decode as UTF-8, which the non-ASCII pilcrow rows
    // need.
    t.applyLanguageData(line.toUtf8().prepend("\xEF\xBB\xBF"));
    // A null expected value means no slot may change at all.
    if (expected.isNull()) {
        QCOMPARE(t.entries, before);
    } else {
        QCOMPARE(t.text(number), expected);
        int changed = 0;
        for (int i = 0; i < StringTable::Size; ++i)
            changed += t.entries[i] != before[i];
        // Zero changes is allowed as well: "plain" sets slot 15 to "New Configuration", which is
        // already its built-in text.
        QVERIFY(changed <= 1);
    }
}

void TestLang::lineEndings()
{
    StringTable t;
    t.reset();
    // CRLF, lone LF, lone CR, and an LF followed by CRLF (an empty line) each end a line, so all
    // five lines are read.
    t.applyLanguageData("STR1 = a\r\nSTR2 = b\nSTR3 = c\rSTR4 = d\n\r\nSTR5 = e");
    QCOMPARE(t.text(Text::Step1), QStringLiteral("a"));
    QCOMPARE(t.text(Text::Step2), QStringLiteral("b"));
    QCOMPARE(t.text(Text::Step3), QStringLiteral("c"));
    QCOMPARE(t.text(Text::Step4), QStringLiteral("d"));
    QCOMPARE(t.text(5), QStringLiteral("e"));
}

void TestLang::encodings_data()
{
    QTest::addColumn<QByteArray>("data");
    // The same two lines in four encodings; every row must produce the same two texts.
    const QString text = QStringLiteral("STR15 = Configurazione \u00e0 \u20ac\r\nSTR16 = \u00fc");
    QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    // The FF FE mark selects UTF-16 little-endian and FE FF big-endian; data with no mark is read
    // as Windows-1252.
    QTest::newRow("utf16 le") << QByteArray("\xFF\xFE") + QByteArray(le(text));
    QTest::newRow("utf16 be") << QByteArray("\xFE\xFF") + QByteArray(be(text));
    // Windows-1252: à = E0, € = 80, ü = FC.
    QTest::newRow("ansi") << QByteArray("STR15 = Configurazione \xE0 \x80\r\nSTR16 = \xFC");
}

void TestLang::encodings()
{
    QFETCH(QByteArray, data);
    StringTable t;
    t.reset();
    t.applyLanguageData(data);
    // NewConfiguration and OpenConfiguration are slots 15 and 16, the two numbers in the data.
    QCOMPARE(t.text(Text::NewConfiguration), QStringLiteral("Configurazione \u00e0 \u20ac"));
    QCOMPARE(t.text(Text::OpenConfiguration), QStringLiteral("\u00fc"));
}

void TestLang::rangeAndOrder()
{
    StringTable t;
    t.reset();
    // The built-in text of slot 1700 is kept so the test can show that a line for 1700 leaves it
    // unchanged.
    const QString builtin1700 = t.text(1700);
    // The second STR20 line replaces the first, and the 1700 and 1899 lines are refused even
    // though the table has slots for them.
    t.applyLanguageData("STR20 = first\nSTR20 = second\nSTR1699 = last\nSTR1700 = no\nSTR1899 = no\n");
    QCOMPARE(t.text(Text::SetCommunication), QStringLiteral("second"));
    QCOMPARE(t.text(1699), QStringLiteral("last"));
    QCOMPARE(t.text(1700), builtin1700);
    QCOMPARE(t.entries.size(), 1900);
}

void TestLang::loadLanguage()
{
    QTemporaryDir dir;
    ru::AppState s;
    s.setUpFolders(dir.path());
    QVERIFY(ru::test::writeFile(s.languageDir + "/Italiano.lng", "STR15 = Nuova\nSTR16 = Apri\n"));
    QVERIFY(ru::test::writeFile(s.languageDir + "/Deutsch.lng", "STR15 = Neu\n"));

    s.languageName = "Italiano";
    // loadLanguage returns the name it actually used, which the caller stores back as
    // languageName.
    s.languageName = s.loadLanguage(s.languageName);
    QCOMPARE(s.text(Text::NewConfiguration), QStringLiteral("Nuova"));
    QCOMPARE(s.text(Text::OpenConfiguration), QStringLiteral("Apri"));

    // A second language starts from the built-in texts again.
    s.languageName = "Deutsch";
    s.languageName = s.loadLanguage(s.languageName);
    QCOMPARE(s.text(Text::NewConfiguration), QStringLiteral("Neu"));
    // Slot 16 is back to its built-in text because Deutsch.lng sets only slot 15, which shows that
    // loading resets the table first.
    QCOMPARE(s.text(Text::OpenConfiguration), QStringLiteral("Open Configuration"));
    QCOMPARE(s.languageName, QStringLiteral("Deutsch"));

    // The extension in any letter case.
    QVERIFY(ru::test::writeFile(s.languageDir + "/Suomi.LNG", "STR15 = Uusi\n"));
    s.languageName = "Suomi";
    s.languageName = s.loadLanguage(s.languageName);
    QCOMPARE(s.languageName, QStringLiteral("Suomi"));
    QCOMPARE(s.text(Text::NewConfiguration), QStringLiteral("Uusi"));

    // Missing file: English.lng when there is one, else the built-in texts.
    s.languageName = "Klingon";
    s.languageName = s.loadLanguage(s.languageName);
    // With no file for the name and no English.lng, the name becomes "English" and the built-in
    // texts stay.
    QCOMPARE(s.languageName, QStringLiteral("English"));
    QCOMPARE(s.text(Text::NewConfiguration), QStringLiteral("New Configuration"));
    QVERIFY(ru::test::writeFile(s.languageDir + "/English.lng", "STR15 = New Config (file)\n"));
    s.languageName = "Klingon";
    s.languageName = s.loadLanguage(s.languageName);
    QCOMPARE(s.languageName, QStringLiteral("English"));
    QCOMPARE(s.text(Text::NewConfiguration), QStringLiteral("New Config (file)"));
}

void TestLang::unreadableAndGarbage()
{
    QTemporaryDir dir;
    ru::AppState s;
    s.setUpFolders(dir.path());
    // A folder where the file should be cannot be read: built-in texts stay.
    QVERIFY(QDir().mkpath(s.languageDir + "/Broken.lng"));
    s.languageName = "Broken";
    s.languageName = s.loadLanguage(s.languageName);
    QCOMPARE(s.text(Text::NewConfiguration), QStringLiteral("New Configuration"));

    StringTable t;
    t.reset();
    // readLanguageFile reports a missing file by returning false.
    QVERIFY(!t.readLanguageFile(dir.path() + "/missing.lng"));
    // A fixed seed gives the same junk on every run, so any failure can be repeated.
    QRandomGenerator rng(1234);
    for (int round = 0; round < 50; ++round) {
        QByteArray junk(4096, '\0');
        for (char &c : junk)
            c = char(rng.bounded(256));
        // Every third round starts with the UTF-16 little-endian mark, so the UTF-16 decoding path
        // is fed junk too.
        if (round % 3 == 0)
            junk.prepend("\xFF\xFE");
        t.applyLanguageData(junk);
        // Whatever the bytes are, the table keeps its 1900 slots.
        QCOMPARE(t.entries.size(), 1900);
    }
}

void TestLang::languageNames_data()
{
    QTest::addColumn<QString>("name"); // "@" stands for the base folder
    QTest::addColumn<bool>("used");
    QTest::newRow("plain") << "Italiano" << true;
    // A link inside the language folder that points to a file also inside it is accepted.
    QTest::newRow("link inside LANGUAGE") << "Alias" << true;
    QTest::newRow("parent folder") << "../Outside" << false;
    QTest::newRow("absolute") << "@/Outside" << false;
    QTest::newRow("sub-folder") << "sub/Inner" << false;
    QTest::newRow("backslash") << "sub\\Inner" << false;
    QTest::newRow("two dots") << ".." << false;
    // A link inside the language folder that points to a file outside it is refused.
    QTest::newRow("link leading outside") << "Linked" << false;
    QTest::newRow("empty") << "" << false;
}

// The language named by the settings is taken only from a file in LANGUAGE;
// any other name falls back to English, and the options list agrees.
void TestLang::languageNames()
{
    QFETCH(QString, name);
    QFETCH(bool, used);
    QTemporaryDir dir;
    ru::AppState s;
    s.setUpFolders(dir.path());
    const QString lang = s.languageDir + "/";
    const QByteArray foreign = "STR15 = Foreign\n";
    QVERIFY(ru::test::writeFile(lang + "English.lng", "STR15 = English file\n"));
    QVERIFY(ru::test::writeFile(lang + "Italiano.lng", foreign));
    QVERIFY(ru::test::writeFile(dir.filePath("Outside.lng"), foreign));
    QVERIFY(ru::test::writeFile(lang + "sub/Inner.lng", foreign));
    // Off Windows a backslash is an ordinary character in a file name, so this file exists, yet
    // the name "sub\Inner" is still refused.
    QVERIFY(ru::test::writeFile(lang + "sub\\Inner.lng", foreign));
    // Creates the file that the name ".." plus the extension ".lng" would open.
    QVERIFY(ru::test::writeFile(lang + "...lng", foreign));
    QVERIFY(QFile::link(lang + "Italiano.lng", lang + "Alias.lng"));
    QVERIFY(QFile::link(dir.filePath("Outside.lng"), lang + "Linked.lng"));

    // Turns "@" into the temporary directory path, which builds the absolute-name row.
    s.languageName = QString(name).replace("@", dir.path());
    s.languageName = s.loadLanguage(s.languageName);
    QCOMPARE(s.text(Text::NewConfiguration), used ? QStringLiteral("Foreign") : QStringLiteral("English file"));
    // A name that is used stays exactly as given; any refused name becomes "English".
    QCOMPARE(s.languageName, used ? name : QStringLiteral("English"));
    // The options list includes exactly the files that loadLanguage would accept.
    QCOMPARE(ru::listLanguageFiles(s.languageDir).contains(name + ".lng"), used);
}

QTEST_APPLESS_MAIN(TestLang)
#include "tst_lang.moc"
