// The shipped language files, the English template, `ru40517-cli lang`, and
// how installed and user files combine.
#include "clirun.h"
#include "configfixture.h"
#include "core/app/appstate.h"
#include "core/app/settings.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "core/options/languages.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace ru;

namespace {

// Shipped .lng files sit in the lang folder of the tree named by RU_SOURCE_DIR; when that variable
// is unset, the path is just "/lang".
QString sourceLanguages()
{
    return qEnvironmentVariable("RU_SOURCE_DIR") + QStringLiteral("/lang");
}

// The five shipped languages; the completeness, install and per-language inspect tests all loop
// over this list.
const QStringList kShipped{QStringLiteral("Deutsch"), QStringLiteral("English"), QStringLiteral("Español"),
                           QStringLiteral("Français"), QStringLiteral("Italiano")};

// (kind, number) of every finding of `lang check --json` on one file.
QList<QPair<QString, int>> findings(const QByteArray &content, int *exitCode)
{
    // The temporary directory and its file are removed when this function returns, after the
    // command has finished.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Test.lng"));
    if (!test::writeFile(file, content))
        return {{QStringLiteral("fixture not written"), -1}};
    const test::CliRun r = test::runCli({QStringLiteral("lang"), QStringLiteral("check"), QStringLiteral("--json"), file});
    *exitCode = r.code;
    QList<QPair<QString, int>> out;
    // The command's JSON has a "files" array whose entries each hold "faults" with "kind" and
    // "number"; a finding with no number gives -1 through toInt(-1), which matches the -1 in the
    // data rows.
    const QJsonArray files = QJsonDocument::fromJson(r.out).object().value(QStringLiteral("files")).toArray();
    for (const QJsonValue f : files)
        for (const QJsonValue v : f.toObject().value(QStringLiteral("faults")).toArray())
            out.append({v[QStringLiteral("kind")].toString(), v[QStringLiteral("number")].toInt(-1)});
    return out;
}

// The longest stretch of `text` between its placeholders: what any use of
// the text shows whatever fills them.
QString fixedPart(const QString &text)
{
    QString longest;
    // Splits on '%' followed by a digit: "Copied to %1 (%2)" gives "Copied to ", " (" and ")", so
    // the longest piece is "Copied to ".
    for (const QString &piece : text.split(QRegularExpression(QStringLiteral("%\\d"))))
        if (piece.size() > longest.size())
            longest = piece;
    return longest;
}

} // namespace

class TestLangFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shippedFilesComplete_data();
    void shippedFilesComplete();
    void englishIsTheTemplate();
    void separatingBlanks_data();
    void separatingBlanks();
    void checkFindsEachFault_data();
    void checkFindsEachFault();
    void checkUsage();
    void glossaryTermsOneWay_data();
    void glossaryTermsOneWay();
    void installedAndUserFiles();
    void cliFollowsChosenLanguage();
    void bankDumpInEachLanguage_data();
    void bankDumpInEachLanguage();
};

void TestLangFiles::shippedFilesComplete_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &n : kShipped)
        QTest::newRow(qPrintable(n)) << n;
}

// Every shipped file sets exactly the texts the program uses, with their
// placeholders and blanks, and `lang check` agrees.
void TestLangFiles::shippedFilesComplete()
{
    QFETCH(QString, name);
    const QString file = sourceLanguages() + QLatin1Char('/') + name + QStringLiteral(".lng");
    const QByteArray data = test::readFile(file);
    // A shipped file must start with the UTF-8 byte-order mark.
    QVERIFY2(data.startsWith("\xEF\xBB\xBF"), "UTF-8 with a byte-order mark");
    StringTable table;
    table.reset();
    QSet<int> set;
    // Parses the lines the same way the program does, bounded by maxIndex; builtinText returns
    // null for a number that has no built-in text, and such a number counts as unknown.
    for (const LanguageLine &l : parseLanguageLines(decodeLanguageFile(data), table.maxIndex)) {
        QVERIFY2(l.inRange && !builtinText(int(l.number)).isNull(), qPrintable(QStringLiteral("unknown STR%1").arg(l.number)));
        QVERIFY2(!set.contains(int(l.number)), qPrintable(QStringLiteral("STR%1 twice").arg(l.number)));
        set.insert(int(l.number));
    }
    // Every built-in text below maxIndex must be set in the file; numbers at or above maxIndex are
    // never read.
    for (const BuiltinText &t : builtinTexts())
        if (t.number < table.maxIndex)
            QVERIFY2(set.contains(t.number), qPrintable(QStringLiteral("STR%1 missing").arg(t.number)));

    const test::CliRun r = test::runCli({QStringLiteral("lang"), QStringLiteral("check"), file});
    QVERIFY2(r.code == 0, r.out.constData());
    // The last line of a clean report states that the file is complete.
    QVERIFY(r.out.endsWith("complete, nothing to report\n"));

    // Each translation differs from English in most texts: a file left
    // half in English would pass the checks above.
    if (name != QLatin1String("English")) {
        table.applyLanguageData(data);
        int same = 0;
        for (const BuiltinText &t : builtinTexts())
            same += table.text(t.number) == QString::fromUtf16(t.text);
        // Fewer than one built-in text in five may stay identical: with 1000 texts, 199 passes and
        // 200 fails.
        QVERIFY2(same * 5 < int(builtinTexts().size()), qPrintable(QString::number(same)));
    }
}

// English.lng is the built-in table written out, so it cannot drift; the
// template command writes the same bytes.
void TestLangFiles::englishIsTheTemplate()
{
    // A language file line carries no line break: a text that needs one is
    // put together by the code from texts of one line each.
    for (const BuiltinText &t : builtinTexts())
        QVERIFY2(!QStringView(t.text).contains(u'\n') && !QStringView(t.text).contains(u'\r'),
                 qPrintable(QStringLiteral("STR%1 holds a line break").arg(t.number)));
    const QByteArray shipped = test::readFile(sourceLanguages() + QStringLiteral("/English.lng"));
    // The file must match englishTemplate() byte for byte, and the message gives the command that
    // rewrites it.
    QVERIFY2(shipped == englishTemplate(),
             "lang/English.lng differs from the built-in texts: ru40517-cli lang template -o lang/English.lng");
    const test::CliRun r = test::runCli({QStringLiteral("lang"), QStringLiteral("template")});
    QCOMPARE(r.code, 0);
    // The template command writes exactly those bytes to standard output.
    QCOMPARE(r.out, shipped);
    StringTable english;
    english.reset();
    const QStringList builtin = english.entries;
    // Reading English.lng back must leave every slot equal to its built-in text, blanks and all,
    // which proves the template survives the pilcrow and blank rules unchanged.
    english.applyLanguageData(shipped);
    QCOMPARE(english.entries, builtin);
}

void TestLangFiles::separatingBlanks_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    const QString pil(QChar(0x00B6));
    // STR1452's built-in text ends with a blank, so a plain "Unterschiede:" gets that blank back.
    QTest::newRow("trailing blank back") << "STR1452 = Unterschiede:" << 1452 << "Unterschiede: ";
    QTest::newRow("both ends back") << "STR306 = /" << 306 << " / ";
    // The built-in " Ethernet  " has one blank before and two after, and a plain "Ethernet" gets
    // all three.
    QTest::newRow("two trailing blanks back") << "STR413 = Ethernet" << 413 << " Ethernet  ";
    // With pilcrows, the file's own blanks apply, here none.
    QTest::newRow("pilcrows rule") << "STR1452 = " + pil + "Diff:" + pil << 1452 << "Diff:";
    QTest::newRow("built-in without blanks") << "STR15 = Neu" << 15 << "Neu";
    QTest::newRow("own blank kept") << "STR1452 = " + pil + "Diff:  " + pil << 1452 << "Diff:  ";
}

// "Differences: 7", never "Differences:7": a text written without pilcrows
// keeps the blanks that part its label from the value.
void TestLangFiles::separatingBlanks()
{
    QFETCH(QString, line);
    QFETCH(int, number);
    QFETCH(QString, expected);
    StringTable t;
    t.reset();
    t.applyLanguageData("\xEF\xBB\xBF" + line.toUtf8());
    QCOMPARE(t.text(number), expected);
}

// `base` with the line of `number` replaced by `line` (removed when empty).
QByteArray withLine(const QByteArray &base, int number, const QByteArray &line)
{
    // Splitting on '\n' leaves a '\r' at the end of each CRLF line; a replacement gets its '\r'
    // back, so joining restores CRLF endings.
    QList<QByteArray> lines = base.split('\n');
    // The prefix includes " = ", so looking for 15 never matches STR150.
    const QByteArray prefix = "STR" + QByteArray::number(number) + " = ";
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(prefix))
            continue;
        if (line.isEmpty())
            lines.removeAt(i);
        else
            lines[i] = line + '\r';
        // Only the first matching line is replaced; if no line matches, base comes back unchanged.
        break;
    }
    return lines.join('\n');
}

QByteArray templateWith(int number, const QByteArray &line)
{
    return withLine(englishTemplate(), number, line);
}

void TestLangFiles::checkFindsEachFault_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind"); // empty: nothing to find
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("alone"); // the only finding
    const QByteArray full = englishTemplate();
    // The untouched template gives no finding and exit code 0.
    QTest::newRow("complete") << full << QString() << -1 << true;
    // An empty line argument deletes the STR52 line.
    QTest::newRow("missing") << templateWith(52, {}) << "missing" << 52 << true;
    QTest::newRow("not used") << full + "STR999 = Spare\r\n"
                              << "unused" << 999 << true;
    // A number past the table is reported as unused, the same as a spare number inside it.
    QTest::newRow("outside the table") << full + "STR1750 = Late\r\n"
                                       << "unused" << 1750 << true;
    QTest::newRow("placeholder lost") << templateWith(52, "STR52 = Kopiert nach %1") << "placeholders" << 52 << true;
    QTest::newRow("placeholder of another kind") << templateWith(52, "STR52 = Kopiert nach %1: %s") << "placeholders" << 52
                                                 << true;
    // A '%' followed by a blank is not a placeholder, so this text gives no finding.
    QTest::newRow("percent sign in prose") << templateWith(1456, "STR1456 = \xC2\xB6 octets (100 % des) diff\xC3\xA8rent\xC2\xB6")
                                           << QString() << -1 << true;
    // Pilcrows that drop the built-in text's blanks are reported as a blanks finding.
    QTest::newRow("blanks differ") << templateWith(1452, "STR1452 = \xC2\xB6Unterschiede:\xC2\xB6") << "blanks" << 1452
                                   << true;
    QTest::newRow("mnemonic twice in a window")
        << withLine(templateWith(15, "STR15 = &Neu"), 16, "STR16 = &nicht neu") << "mnemonic" << 15 << true;
    QTest::newRow("same letter, other windows")
        << withLine(templateWith(15, "STR15 = &Neu"), 102, "STR102 = &Name") << QString() << -1 << true;
    QTest::newRow("set twice") << full + "STR15 = New Configuration\r\n"
                               << "duplicate" << 15 << true;
    // Without the mark, other findings may come along with the encoding finding, so the row is not
    // alone.
    QTest::newRow("UTF-8 without mark") << full.mid(3) << "encoding" << -1 << false;
    // Invalid UTF-8 is reported even when it sits in a comment line.
    QTest::newRow("not UTF-8 after the mark") << full + "/#/ broken \xC3\x28 here\r\n"
                                              << "encoding" << -1 << true;
    // Escape and bell characters in a text are reported as control characters, while a tab is
    // allowed.
    QTest::newRow("escape sequence in a text") << templateWith(15, "STR15 = New \x1B]0;owned\x07Configuration")
                                               << "control" << -1 << true;
    QTest::newRow("bell in a text") << templateWith(15, "STR15 = New\x07 Configuration") << "control" << -1 << true;
    QTest::newRow("tab is fine") << templateWith(15, "STR15 = New\tConfiguration") << QString() << -1 << true;
}

void TestLangFiles::checkFindsEachFault()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    QFETCH(int, number);
    QFETCH(bool, alone);
    int code = -1;
    const QList<QPair<QString, int>> found = findings(content, &code);
    // An empty kind means no finding at all and exit code 0.
    if (kind.isEmpty()) {
        QCOMPARE(found, (QList<QPair<QString, int>>{}));
        QCOMPARE(code, 0);
        return;
    }
    // When alone, the finding must be the only one; otherwise the failure message shows the first
    // kind found.
    if (alone)
        QCOMPARE(found, (QList<QPair<QString, int>>{{kind, number}}));
    else
        QVERIFY2(found.contains({kind, number}), qPrintable(found.isEmpty() ? QString() : found.constFirst().first));
    // Any finding makes the command exit with 1.
    QCOMPARE(code, 1);
}

void TestLangFiles::checkUsage()
{
    QTemporaryDir dir;
    // Running with no file argument is a usage error and exits with 2.
    test::CliRun r = test::runCli({QStringLiteral("lang"), QStringLiteral("check")});
    QCOMPARE(r.code, 2);
    // A missing file exits with 1, and the output names it.
    r = test::runCli({QStringLiteral("lang"), QStringLiteral("check"), dir.filePath(QStringLiteral("absent.lng"))});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.contains("absent.lng"));
    // A FIFO is refused, never waited on.
    const QString fifo = dir.filePath(QStringLiteral("pipe.lng"));
    // mkfifo is an external command, and it must succeed before the check runs.
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    r = test::runCli({QStringLiteral("lang"), QStringLiteral("check"), fifo});
    QCOMPARE(r.code, 1);
    // Text lines name the file and the line.
    const QString file = dir.filePath(QStringLiteral("Mini.lng"));
    QVERIFY(test::writeFile(file, englishTemplate() + "STR999 = x\r\n"));
    r = test::runCli({QStringLiteral("lang"), QStringLiteral("check"), file});
    QCOMPARE(r.code, 1);
    // Each finding line starts with the file path in native separators followed by ':'.
    QVERIFY2(r.out.contains(QDir::toNativeSeparators(file).toUtf8() + ':'), r.out.constData());
    QVERIFY(r.out.contains("STR999 is not a text the program uses"));
}

// `cmake --install` puts the shipped files in a read-only data folder; the
// program lists them with the user's, and a user's file of the same name
// wins over the installed one.
void TestLangFiles::installedAndUserFiles()
{
    QTemporaryDir prefix;
    QProcess install;
    // Installs the build folder into a temporary prefix and allows two minutes for it.
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), test::binDir(), QStringLiteral("--prefix"), prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    const QString shared = prefix.filePath(QStringLiteral("share/ru40517/LANGUAGE"));
    QStringList expected;
    for (const QString &n : kShipped)
        expected << n + QStringLiteral(".lng") << n + QStringLiteral(".bmp");
    expected << QStringLiteral("DefaultFlag.bmp") << QStringLiteral("glossary.txt");
    QStringList installed = QDir(shared).entryList(QDir::Files);
    installed.sort();
    expected.sort();
    // The installed folder holds exactly a .lng and a .bmp for each shipped language, plus
    // DefaultFlag.bmp and glossary.txt, and nothing else.
    QCOMPARE(installed, expected);
    for (const QString &n : kShipped)
        QCOMPARE(test::readFile(shared + QLatin1Char('/') + n + QStringLiteral(".lng")),
                 test::readFile(sourceLanguages() + QLatin1Char('/') + n + QStringLiteral(".lng")));

    // Installed files may be read-only for everybody; they are listed all
    // the same (a user's read-only file is not).
    QVERIFY(QFile::setPermissions(shared + QStringLiteral("/Español.lng"),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    QTemporaryDir home;
    AppState s;
    s.setUpFolders(home.path());
    // The shared folder is set after setUpFolders, and only its language files come from the
    // install.
    s.sharedLanguageDir = shared;
    QVERIFY(test::writeFile(s.languageDir + QStringLiteral("/Deutsch.lng"), "STR15 = Eigene Konfiguration\n"));
    QVERIFY(test::writeFile(s.languageDir + QStringLiteral("/Suomi.lng"), "STR15 = Uusi\n"));
    // The merged list is sorted, and each name appears once: Deutsch exists in both folders, while
    // Suomi exists only in the user's.
    QCOMPARE(listLanguages(s.languageDir, s.sharedLanguageDir),
             (QStringList{"Deutsch.lng", "English.lng", "Español.lng", "Français.lng", "Italiano.lng", "Suomi.lng"}));

    QCOMPARE(s.loadLanguage(QStringLiteral("Deutsch")), QStringLiteral("Deutsch"));
    QCOMPARE(s.text(Text::NewConfiguration), QStringLiteral("Eigene Konfiguration"));
    // Only the user's Deutsch.lng is read, and the installed one is not merged in, so slot 16
    // falls back to its built-in text.
    QCOMPARE(s.text(Text::OpenConfiguration), QStringLiteral("Open Configuration")); // the user's file alone
    QCOMPARE(s.loadLanguage(QStringLiteral("Italiano")), QStringLiteral("Italiano"));
    // Italiano exists only in the installed folder, which supplies its text.
    QCOMPARE(s.text(Text::NewConfiguration), QStringLiteral("Nuova configurazione"));
    // A side file found only in the shared folder resolves there, and a name containing ".." gives
    // an empty path.
    QCOMPARE(findLanguageSideFile(s.languageDir, s.sharedLanguageDir, QStringLiteral("Italiano.bmp")),
             shared + QStringLiteral("/Italiano.bmp"));
    QVERIFY(findLanguageSideFile(s.languageDir, s.sharedLanguageDir, QStringLiteral("../Italiano.bmp")).isEmpty());
}

void TestLangFiles::glossaryTermsOneWay_data()
{
    QTest::addColumn<QByteArray>("lines");    // STR lines of Test.lng
    QTest::addColumn<QList<int>>("reported"); // the glossary findings
    // STR770/771 name the access map, STR1047/1048 the log, STR1608 says
    // "log out", STR822 names update.log.
    QTest::newRow("one way") << QByteArray(
        "STR770 = %1 ist keine gültige Zuordnung: ihr erster Knoten ist kein Element\n"
        "STR771 = %1 ist keine gültige Zuordnung: %2 enthält mehr als %3 Zeilen\n")
                             << QList<int>{};
    // STR770 uses "Zuordnung" and STR771 uses another word for the same term, so STR771 is the one
    // reported.
    QTest::newRow("two ways") << QByteArray(
        "STR770 = %1 ist keine gültige Zuordnung: ihr erster Knoten ist kein Element\n"
        "STR771 = %1 ist keine gültige Zugriffstabelle: %2 enthält mehr als %3 Zeilen\n")
                              << QList<int>{771};
    // "Protokoll" and "PROTOKOLLS" both match forms listed in the glossary, because letter case is
    // ignored.
    QTest::newRow("any letter case, any form") << QByteArray(
        "STR1047 = Seine Ausgabe steht im Protokoll %1.\n"
        "STR1048 = Letzte Zeilen des PROTOKOLLS:\n")
                                               << QList<int>{};
    // STR1608 says "log out", which the "!log out" entry excludes, and STR822 is not reported
    // either.
    QTest::newRow("phrases left out") << QByteArray(
        "STR1047 = Seine Ausgabe steht im Protokoll %1.\n"
        "STR1608 = danach ab- und wieder anmelden. Nichts wurde gesendet.\n"
        "STR822 = %1 ist kein Konfigurationsordner\n")
                                      << QList<int>{};
    // A file that uses one word throughout, even one the glossary does not list, is not reported.
    QTest::newRow("never the glossary's word: one way") << QByteArray(
        "STR1047 = Seine Ausgabe steht im Log %1.\n"
        "STR1048 = Letzte Zeilen des Logs:\n")
                                                        << QList<int>{};
}

// A term of the glossary's check lines that one file translates two ways.
void TestLangFiles::glossaryTermsOneWay()
{
    QFETCH(QByteArray, lines);
    QFETCH(QList<int>, reported);
    QTemporaryDir dir;
    // The glossary is written beside the .lng file, and the check finds it there; its "check:"
    // lines give the English term, phrases after '!' to leave out, and the accepted forms,
    // separated by commas.
    QVERIFY(test::writeFile(dir.filePath(QStringLiteral("glossary.txt")),
                            "English    | Other | Test\n"
                            "---------- | ----- | ----\n"
                            "access map | x     | Zuordnung\n\n"
                            "check: access map  | x | Zuordnung\n"
                            "check: log !log out | x | Protokoll, Protokolls\n"));
    const QString file = dir.filePath(QStringLiteral("Test.lng"));
    QVERIFY(test::writeFile(file, "\xEF\xBB\xBF" + lines));
    const test::CliRun r = test::runCli({QStringLiteral("lang"), QStringLiteral("check"), QStringLiteral("--json"), file});
    QList<int> found;
    const QJsonArray files = QJsonDocument::fromJson(r.out).object().value(QStringLiteral("files")).toArray();
    for (const QJsonValue f : files)
        for (const QJsonValue v : f.toObject().value(QStringLiteral("faults")).toArray())
            if (v[QStringLiteral("kind")].toString() == QLatin1String("glossary"))
                found << v[QStringLiteral("number")].toInt();
    QCOMPARE(found, reported);
    // The same file beside no glossary: no such finding.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("glossary.txt"))));
    // The same file with no glossary beside it gives no glossary finding.
    QVERIFY(!test::runCli({QStringLiteral("lang"), QStringLiteral("check"), file}).out.contains("glossary"));
}

// Texts the command line takes from the table follow the configurator's
// language setting.
void TestLangFiles::cliFollowsChosenLanguage()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    QVERIFY(test::writeFile(a + QStringLiteral("/ParGen.xml"), test::parGenXml()));
    QVERIFY(test::writeFile(a + QStringLiteral("/sdo.xml"), test::sdoXml()));
    const QString data = dir.filePath(QStringLiteral("data"));
    AppState s;
    s.languageName = QStringLiteral("Deutsch");
    QVERIFY(QDir().mkpath(data + QStringLiteral("/ru40517")));
    // Writes the settings under the data folder with Deutsch as the language, where the command
    // line reads them.
    QVERIFY(writeSettings(s, data + QStringLiteral("/ru40517/Vardelon.xml")));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // XDG_DATA_HOME points the command line at those settings.
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    p.setProcessEnvironment(env);
    // Comparing a folder with itself prints the "equal" sentence, here expected in German.
    p.start(test::binDir() + QStringLiteral("/ru40517-cli"), {QStringLiteral("diff"), a, a});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("Die Konfigurationen sind gleich.\n"));

    // A script fixes the language it parses.
    env.insert(QStringLiteral("RU40517_LANGUAGE"), QStringLiteral("English"));
    p.setProcessEnvironment(env);
    p.start(test::binDir() + QStringLiteral("/ru40517-cli"), {QStringLiteral("diff"), a, a});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("The configurations are equal.\n"));
    // Choosing an installed language through the variable writes nothing to standard error.
    QCOMPARE(p.readAllStandardError(), QByteArray());

    // The command line's own sentences follow the chosen language too.
    env.remove(QStringLiteral("RU40517_LANGUAGE"));
    p.setProcessEnvironment(env);
    const QString notBank = dir.filePath(QStringLiteral("note.txt"));
    QVERIFY(test::writeFile(notBank, "not a bank file"));
    p.start(test::binDir() + QStringLiteral("/ru40517-cli"), {QStringLiteral("inspect"), notBank});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
    const QString refused = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(refused.contains(QStringLiteral("ist weder bank2.bin")) && refused.contains(QStringLiteral("erstes Wort")),
             qPrintable(refused));
    const QString lng = dir.filePath(QStringLiteral("Half.lng"));
    // A file that sets only STR0 gives many findings, and the closing count line must be in
    // German.
    QVERIFY(test::writeFile(lng, "\xEF\xBB\xBFSTR0 = Anfang\n"));
    p.start(test::binDir() + QStringLiteral("/ru40517-cli"), {QStringLiteral("lang"), QStringLiteral("check"), lng});
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.readAllStandardOutput().endsWith(" Befunde\n"), "the count in German");

    // A language that is not installed: said once on standard error, in
    // English, whatever the command.
    env.insert(QStringLiteral("RU40517_LANGUAGE"), QStringLiteral("Klingon"));
    p.setProcessEnvironment(env);
    p.start(test::binDir() + QStringLiteral("/ru40517-cli"), {QStringLiteral("inspect"), notBank, notBank});
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Two files are inspected, but the unknown language is reported once and the refusals come in
    // English.
    QCOMPARE(err.count(QStringLiteral("Klingon")), 1);
    QVERIFY2(err.contains(QStringLiteral("not an installed language")) && err.contains(QStringLiteral("is neither bank2.bin")),
             qPrintable(err));
}

void TestLangFiles::bankDumpInEachLanguage_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &n : kShipped)
        QTest::newRow(qPrintable(n)) << n;
}

// inspect words every heading, field name, meaning and fault of a bank file
// in the chosen language, as compare does for a file that is no bank file;
// --json keeps its English.
void TestLangFiles::bankDumpInEachLanguage()
{
    QFETCH(QString, name);
    StringTable table;
    table.reset();
    // Loads the same language the command line will use, so expected texts can be looked up here.
    table.applyLanguageData(test::readFile(sourceLanguages() + u'/' + name + QStringLiteral(".lng")));

    QTemporaryDir dir;
    // bank.bin with a baud rate and a parity no list has and an ASCII
    // framing byte of 7; bank2.bin with a wrong checksum; bank.bin of a
    // configuration without files.
    QByteArray bank1 = test::kReferenceBank1;
    bank1[8] = 12;
    bank1[9] = 4;
    bank1[12] = 7;
    QByteArray bank2 = test::referenceBank2();
    bank2[6168] = 2;
    const QString conf = dir.filePath(QStringLiteral("Conf"));
    QVERIFY(test::writeFile(conf + QStringLiteral("/ParGen.xml"), test::parGenXml()));
    QVERIFY(test::writeFile(conf + QStringLiteral("/sdo.xml"), test::sdoXml()));
    QVERIFY(test::writeFile(conf + QStringLiteral("/bin/bank.bin"), "short"));
    QVERIFY(test::writeFile(conf + QStringLiteral("/bin/bank2.bin"), bank2));
    const QString files[3] = {dir.filePath(QStringLiteral("bank.bin")), conf + QStringLiteral("/bin/bank2.bin"),
                              dir.filePath(QStringLiteral("empty.bin"))};
    QVERIFY(test::writeFile(files[0], bank1));
    // Eight bytes in hexadecimal, used as the third file passed to inspect.
    QVERIFY(test::writeFile(files[2], test::hexBytes("08 00 00 00 08 00 00 00")));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("RU40517_LANGUAGE"), name);
    p.setProcessEnvironment(env);
    // Returns standard output, or an empty text if the process does not finish within 30 seconds;
    // callers read the exit code from p afterwards.
    const auto run = [&p](const QStringList &args) {
        p.start(test::binDir() + QStringLiteral("/ru40517-cli"), args);
        return p.waitForFinished(30000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    };
    const QString dump = run({QStringLiteral("inspect"), files[0], files[1], files[2]});
    // The planted faults make both commands exit with 1.
    QCOMPARE(p.exitCode(), 1);
    const QString diff = run({QStringLiteral("diff"), QStringLiteral("--bin"), conf});
    QCOMPARE(p.exitCode(), 1);

    using namespace Text;
    // Text values and FaultKind values cast to int share the numbering of the string table.
    const int inDump[] = {
        BankSize, BankParameterSection, BankAccessSection, BankParameters, BankNotListed, BankModbusId,
        BankSerialInterface, BankAsciiFraming, BankNotZeroOrOne, BankDeviceNetId, BankBytesIn, BankBytesOut,
        BankListRows, BankListOneRow, InspectFaultLine, int(FaultKind::BankAsciiFramingByte), BankParameterBlock,
        BankParityOdd, BankFlagsNoAscii, BankNoGateway, BankTableRows, BankTableOneRow, BankChecksumWrong,
        int(FaultKind::BankChecksumMismatch), BankNoParameters, BankNoAccessMap};
    const int inDiff[] = {CompareNotABank, int(FaultKind::NotBankFile), int(FaultKind::NotBankShort)};
    // Looks for the longest fixed stretch of the translated text; when it differs from the English
    // one, the English stretch must not appear, which catches output that fell back to English.
    const auto check = [&name, &table](const QString &output, int number) {
        const QString shown = fixedPart(table.text(number));
        const QString english = fixedPart(builtinText(number));
        QVERIFY2(output.contains(shown), qPrintable(QStringLiteral("%1 lacks STR%2 \"%3\":\n%4").arg(name).arg(number).arg(shown, output)));
        if (shown != english)
            QVERIFY2(!output.contains(english), qPrintable(QStringLiteral("%1 shows STR%2 in English").arg(name).arg(number)));
    };
    for (int number : inDump)
        check(dump, number);
    for (int number : inDiff)
        check(diff, number);

    // The first file's entry in the JSON output of inspect.
    const QJsonObject file = QJsonDocument::fromJson(run({QStringLiteral("inspect"), QStringLiteral("--json"), files[0]}).toUtf8())
                                 .object()
                                 .value(QStringLiteral("files"))
                                 .toArray()
                                 .at(0)
                                 .toObject();
    const QJsonArray fields = file.value(QStringLiteral("fields")).toArray();
    // JSON field names, meanings and faults stay in English even with RU40517_LANGUAGE set.
    QCOMPARE(fields.at(0)[QStringLiteral("name")].toString(), QStringLiteral("parameter section"));
    QCOMPARE(fields.at(2)[QStringLiteral("meaning")].toString(), QStringLiteral("not a listed choice"));
    QCOMPARE(file.value(QStringLiteral("faults")).toArray().at(0).toString(),
             QStringLiteral("the ASCII framing byte is 7, not 0 or 1"));
}

QTEST_GUILESS_MAIN(TestLangFiles)
#include "tst_langfiles.moc"
