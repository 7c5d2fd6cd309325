// The folders of src/core include each other one way only, core includes
// nothing of the libraries built on it, and only its language room words:
// the rest hands out faults, phrases and plain data.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Include {
    QString from; // folder of src/core the including file is in
    QString to;   // the folder of core included, or "device/" for a library outside it
    QString file; // the including file, relative to the root scanned
};

// Every quoted include of the files below `root` (src/core) that names a
// folder other than the file's own, with the first file that makes it.
QList<Include> includesBetweenFolders(const QString &root)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^/"]+)/([^"]+)")re"));
    QMap<QPair<QString, QString>, QString> first;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        const QString folder = relative.section(u'/', 0, 0);
        if (!relative.contains(u'/'))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QRegularExpressionMatch m = include.match(QString::fromUtf8(line));
            if (!m.hasMatch())
                continue;
            const bool inCore = m.captured(1) == u"core";
            if (inCore && !m.captured(2).contains(u'/'))
                continue; // core/version.h, generated beside the folders
            const QString to = inCore ? m.captured(2).section(u'/', 0, 0) : m.captured(1) + u'/';
            if (to == folder)
                continue;
            const auto key = qMakePair(folder, to);
            if (!first.contains(key) || relative < first.value(key))
                first.insert(key, relative);
        }
    }
    QList<Include> result;
    for (auto i = first.cbegin(); i != first.cend(); ++i)
        result.append({i.key().first, i.key().second, i.value()});
    return result;
}

// "a <-> b (a/x.cpp, b/y.h)" for each pair of folders that include each
// other, and "a -> device/ (a/x.cpp)" for each include of a library outside core.
QStringList layeringFaults(const QString &root)
{
    const QList<Include> includes = includesBetweenFolders(root);
    QStringList faults;
    for (const Include &a : includes) {
        if (a.to.endsWith(u'/')) {
            faults << QStringLiteral("%1 -> %2 (%3)").arg(a.from, a.to, a.file);
            continue;
        }
        for (const Include &b : includes) {
            if (a.from < b.from && a.to == b.from && b.to == a.from)
                faults << QStringLiteral("%1 <-> %2 (%3, %4)").arg(a.from, b.from, a.file, b.file);
        }
    }
    faults.sort();
    return faults;
}

// Files below `root` (src/core) outside its language room (lang/, and app/,
// which holds the texts of the running program) that include the string
// table or the wording of faults and phrases.
QStringList wordingIncludes(const QString &root)
{
    static const QRegularExpression include(
        QStringLiteral(R"re(^\s*#\s*include\s*"core/lang/(stringtable|faulttext)\.h")re"));
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        const QString folder = relative.section(u'/', 0, 0);
        if (!relative.contains(u'/') || folder == u"lang" || folder == u"app")
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (include.match(QString::fromUtf8(line)).hasMatch()) {
                files << relative;
                break;
            }
        }
    }
    files.sort();
    return files;
}

void writeFiles(const QString &root, const QString &files)
{
    // Files as "path: content", separated by "|".
    for (const QString &entry : files.split(u'|')) {
        const QString path = root + u'/' + entry.section(u':', 0, 0);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(entry.section(u':', 1).trimmed().toUtf8() + '\n');
    }
}

} // namespace

class TestLayering : public QObject {
    Q_OBJECT

private slots:
    void findsIncludesBothWays_data();
    void findsIncludesBothWays();
    void coreIncludesRunOneWay();
    void findsWordingIncludes_data();
    void findsWordingIncludes();
    void onlyTheLanguageRoomWords();
};

void TestLayering::findsIncludesBothWays_data()
{
    // Files as "path: content", separated by "|".
    QTest::addColumn<QString>("files");
    QTest::addColumn<QStringList>("faults");
    QTest::newRow("one way") << R"(a/x.cpp: #include "core/b/y.h"|b/y.h: #include <QString>)" << QStringList{};
    QTest::newRow("both ways") << R"(a/x.cpp: #include "core/b/y.h"|b/y.h: #include "core/a/x.h")"
                               << QStringList{"a <-> b (a/x.cpp, b/y.h)"};
    QTest::newRow("both ways through other files")
        << R"(a/z.h: #include "core/c/w.h"|a/x.cpp:  #  include "core/b/y.h"|b/y.cpp: #include "core/a/z.h"|c/w.h:)"
        << QStringList{"a <-> b (a/x.cpp, b/y.cpp)"};
    QTest::newRow("own folder") << R"(a/x.cpp: #include "core/a/x.h"|a/x.h: #include "core/a/y.h")" << QStringList{};
    QTest::newRow("commented out") << R"(a/x.cpp: // #include "core/b/y.h"|b/y.h: #include "core/a/x.h")"
                                   << QStringList{};
    QTest::newRow("a library above core") << R"(a/x.cpp: #include "device/comports.h")"
                                          << QStringList{"a -> device/ (a/x.cpp)"};
    QTest::newRow("generated header") << R"(a/x.cpp: #include "core/version.h")" << QStringList{};
}

void TestLayering::findsIncludesBothWays()
{
    QFETCH(QString, files);
    QFETCH(QStringList, faults);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFiles(dir.path(), files);
    QCOMPARE(layeringFaults(dir.path()), faults);
}

void TestLayering::coreIncludesRunOneWay()
{
    const QString core = qEnvironmentVariable("RU_SOURCE_DIR") + QStringLiteral("/src/core");
    QVERIFY2(QFileInfo(core + QStringLiteral("/io/result.h")).isFile(), qPrintable(core));
    const QStringList faults = layeringFaults(core);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

void TestLayering::findsWordingIncludes_data()
{
    QTest::addColumn<QString>("files");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("string table") << R"(a/x.cpp: #include "core/lang/stringtable.h")" << QStringList{"a/x.cpp"};
    QTest::newRow("fault wording in a header") << R"(a/x.h:  # include "core/lang/faulttext.h")" << QStringList{"a/x.h"};
    QTest::newRow("language room") << R"(lang/x.cpp: #include "core/lang/stringtable.h")" << QStringList{};
    QTest::newRow("the texts' holders") << R"(app/x.cpp: #include "core/lang/faulttext.h")" << QStringList{};
    QTest::newRow("phrases and text numbers")
        << R"(a/x.h: #include "core/lang/phrase.h"|a/y.cpp: #include "core/lang/texts.h")" << QStringList{};
    QTest::newRow("commented out") << R"(a/x.cpp: // #include "core/lang/stringtable.h")" << QStringList{};
}

void TestLayering::findsWordingIncludes()
{
    QFETCH(QString, files);
    QFETCH(QStringList, found);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFiles(dir.path(), files);
    QCOMPARE(wordingIncludes(dir.path()), found);
}

void TestLayering::onlyTheLanguageRoomWords()
{
    const QString core = qEnvironmentVariable("RU_SOURCE_DIR") + QStringLiteral("/src/core");
    QVERIFY2(QFileInfo(core + QStringLiteral("/io/result.h")).isFile(), qPrintable(core));
    QStringList faults;
    for (const QString &file : wordingIncludes(core))
        faults << file + QStringLiteral(" words: hand out a Fault or a Phrase, word it in src/words");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestLayering)
#include "tst_layering.moc"
