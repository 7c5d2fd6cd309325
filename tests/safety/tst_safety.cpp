/*
 * Checks that no save of any kind leaves a torn or half-replaced file. The triggers are: the
 * writer killed at random moments, a full or read-only file system, a link, pipe or plain file
 * where the program writes, a read-only mode, and content too large to read back. Most cases write
 * version 0, provoke the failure while writing version 1, and then compare each file of the kind
 * with safety::expected. The kill and mount cases drive the separate safety_writer program, and
 * the rest call safety::write in process. Rows come from safety::kinds, so every listed kind is
 * covered.
 */
#include "core/io/readfile.h"
#include "hostilefiles.h"
#include "safety_kinds.h"
#include "testutil.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

using namespace ru;

class TestSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killWhileSaving_data();
    void killWhileSaving();
    void fullOrReadOnlyFolder_data();
    void fullOrReadOnlyFolder();
    void notARegularFileInPlace_data();
    void notARegularFileInPlace();
    void linkedConfigurationFolder_data();
    void linkedConfigurationFolder();
    void readOnlyMarkHeld_data();
    void readOnlyMarkHeld();
    void nothingWrittenThatCannotBeRead();

private:
    // The helper program is looked for under the build's binary folder.
    static QString writer() { return test::binDir() + QStringLiteral("/tests/safety/safety_writer"); }
};

// One row per kind, named after the kind.
static void kindRows()
{
    QTest::addColumn<QString>("kind");
    for (const safety::Kind &k : safety::kinds())
        QTest::newRow(k.name) << QString::fromLatin1(k.name);
}

void TestSafety::killWhileSaving_data() { kindRows(); }

void TestSafety::killWhileSaving()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const safety::Kind k = safety::findKind(kind);
    // A fixed seed makes the kill delays the same on every run.
    QRandomGenerator rng(20261212);
    int seenOld = 0, seenNew = 0;
    // All rounds share one folder, so each later round starts over the files an earlier kill left.
    for (int round = 0; round < 25; ++round) {
        QProcess p;
        p.start(writer(), {"loop", kind, dir.path()});
        // The writer prints "ready" only after building the expected contents, so the wait below
        // covers saving alone.
        QVERIFY2(p.waitForReadyRead(5000), "writer did not start");
        // bounded(1, 40) gives a delay of 1 to 39 ms.
        QTest::qWait(int(rng.bounded(1, 40)));
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        for (const QString &f : k.files) {
            const QString path = dir.filePath(f);
            if (!QFileInfo::exists(path))
                continue; // killed before its first save
            const QByteArray on = test::readFile(path);
            const bool isOld = on == safety::expected(kind, f, 0);
            const bool isNew = on == safety::expected(kind, f, 1);
            QVERIFY2(isOld || isNew, qPrintable(QStringLiteral("%1 is torn after a kill (%2 bytes)").arg(f).arg(on.size())));
            seenOld += isOld;
            seenNew += isNew;
        }
    }
    // Fails if every round was killed before the first save, which would otherwise pass without
    // checking anything.
    QVERIFY(seenOld + seenNew > 0);
}

void TestSafety::fullOrReadOnlyFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("named");  // the file the message names
    QTest::addColumn<QString>("reason"); // the system's own words
    for (const safety::Kind &k : safety::kinds()) {
        const QString kind = QString::fromLatin1(k.name);
        // For each kind, the error must name its first file, the first one the save writes.
        QTest::newRow(QByteArray(k.name) + " full") << kind << "full" << k.files.first() << "No space left on device";
        QTest::newRow(QByteArray(k.name) + " read-only") << kind << "ro" << k.files.first() << "Read-only file system";
    }
    // Room for the new bank.bin (two pages) but not for bank2.bin as well:
    // the old pair stays, not a new bank.bin beside an old bank2.bin.
    QTest::newRow("banks room for one") << "banks"
                                        << "one"
                                        << "bin/bank2.bin"
                                        << "No space left on device";
}

// Runs in a private mount namespace on a small tmpfs, so that a full disk
// and a read-only file system are real whoever runs the test (root ignores
// permission bits).
void TestSafety::fullOrReadOnlyFolder()
{
    QFETCH(QString, kind);
    QFETCH(QString, fault);
    QFETCH(QString, named);
    QFETCH(QString, reason);
    // unshare creates the private mount namespace, so the tmpfs mount never reaches the host.
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty())
        QSKIP("unshare is not installed");
    QTemporaryDir dir;
    const QString mnt = dir.filePath("mnt");
    QVERIFY(QDir().mkpath(mnt));
    const QString w = writer();
    // The first arg() call fills %1 to %4 (mount point, writer, kind, fault). arg(256) then fills
    // %5, the tmpfs size in KiB, and the last call fills %6, the temporary folder. The script
    // writes version 0, fills the rest of the space with zeros unless the fault is ro, gives 8 KiB
    // back for "one" and remounts read-only for "ro". It then lets the version 1 write fail and
    // copies the tmpfs out, because the mount goes away with the namespace.
    const QString script = QStringLiteral(
                               "set -e\n"
                               "mount -t tmpfs -o size=%5k tmpfs '%1' || exit 77\n"
                               "'%2' once %3 '%1' 0 >/dev/null\n"
                               "if [ %4 != ro ]; then dd if=/dev/zero of='%1/filler' bs=4k 2>/dev/null || true; fi\n"
                               "if [ %4 = one ]; then truncate -s -8k '%1/filler'; fi\n"
                               "if [ %4 = ro ]; then mount -o remount,ro '%1'; fi\n"
                               "set +e\n"
                               "'%2' once %3 '%1' 1; echo \"rc=$?\"\n"
                               "rm -f '%6/out' && mkdir '%6/out' && cp -a '%1'/. '%6/out/'\n")
                               .arg(mnt, w, kind, fault)
                               .arg(256)
                               .arg(dir.path());
    QProcess p;
    p.start(unshare, {"-m", "--propagation", "private", "sh", "-c", script});
    QVERIFY(p.waitForFinished(30000));
    // Exit code 77 comes from the failed mount. "Operation not permitted" comes from unshare
    // itself being refused.
    if (p.exitCode() == 77 || p.readAllStandardError().contains("Operation not permitted"))
        QSKIP("no permission to create a mount namespace here");
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // rc=1 is the writer's exit code for a failed save.
    QVERIFY2(out.contains("rc=1"), qPrintable(out));
    const safety::Kind k = safety::findKind(kind);
    // The error names the file it could not write, and why.
    QVERIFY2(out.contains(QStringLiteral("mnt/") + named + QStringLiteral(": ") + reason), qPrintable(out));
    // The previous files are intact.
    for (const QString &f : k.files)
        QCOMPARE(test::readFile(dir.filePath("out/" + f)), safety::expected(kind, f, 0));
}

void TestSafety::notARegularFileInPlace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file"); // what is replaced, relative to the folder
    QTest::addColumn<int>("hostile");
    QTest::addColumn<QString>("reason");
    using test::Hostile;
    // Four things are planted in place of each file. A pipe must be reported as not a regular
    // file, and the three links as a symbolic link.
    const std::pair<const char *, Hostile> inPlaceOfFile[] = {
        {"link to a file outside", Hostile::LinkOutside},
        {"dangling link", Hostile::LinkDangling},
        {"link to /dev/null", Hostile::LinkDevNull},
        {"pipe", Hostile::Fifo},
    };
    for (const safety::Kind &k : safety::kinds()) {
        for (const QString &f : k.files) {
            for (const auto &[what, hostile] : inPlaceOfFile) {
                QTest::newRow(qPrintable(f + QStringLiteral(": ") + QLatin1String(what)))
                    << QString::fromLatin1(k.name) << f << int(hostile)
                    << (hostile == Hostile::Fifo ? "it is not a regular file" : "it is a symbolic link");
            }
        }
    }
    // The bin rows replace the whole bin folder, so they exist only for banks.
    QTest::newRow("bin: link to a folder outside")
        << "banks"
        << "bin" << int(Hostile::LinkOutside) << "bin is a symbolic link, not a folder";
    QTest::newRow("bin: dangling link") << "banks"
                                        << "bin" << int(Hostile::LinkDangling)
                                        << "bin is a symbolic link, not a folder";
    QTest::newRow("bin: link to /dev/null") << "banks"
                                            << "bin" << int(Hostile::LinkDevNull)
                                            << "bin is a symbolic link, not a folder";
    QTest::newRow("bin: a file") << "banks"
                                 << "bin" << int(Hostile::PlainFile) << "bin is a file, not a folder";
}

// A link or a special file where the program writes is refused and named;
// nothing outside the folder changes, and the other files of the set keep
// their previous content.
void TestSafety::notARegularFileInPlace()
{
    QFETCH(QString, kind);
    QFETCH(QString, file);
    QFETCH(int, hostile);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString conf = dir.filePath("conf");
    QVERIFY(QDir().mkpath(conf));
    // The decoy lies outside conf. Comparing its fingerprint before and after shows that nothing
    // was written through a link, and absent() names a path that must still not exist afterwards.
    test::Decoy decoy(dir.filePath("outside"));
    const QByteArray before = decoy.fingerprint();
    SaveResult r = safety::write(kind, conf, 0);
    QVERIFY2(r.ok(), qPrintable(test::faultWords(r)));

    const QString target = QDir(conf).filePath(file);
    // The bin folder is removed recursively, while a single file is simply removed. The last
    // argument to plantHostile marks the target as standing for a folder.
    QVERIFY(file == "bin" ? QDir(target).removeRecursively() : QFile::remove(target));
    QVERIFY(test::plantHostile(target, test::Hostile(hostile), &decoy, file == "bin"));
    // Snapshot of the planted entry, compared below to show it was left as it was.
    const QFileInfo planted(target);

    r = safety::write(kind, conf, 1);
    QVERIFY(!r.ok());
    QVERIFY2(test::faultWords(r).contains(QDir::toNativeSeparators(target)), qPrintable(test::faultWords(r)));
    QVERIFY2(test::faultWords(r).contains(reason), qPrintable(test::faultWords(r)));
    QCOMPARE(decoy.fingerprint(), before);
    QVERIFY(!QFileInfo::exists(decoy.absent()));
    // What was planted is still there, as it was.
    const QFileInfo now(target);
    QCOMPARE(now.isSymLink(), planted.isSymLink());
    QCOMPARE(now.symLinkTarget(), planted.symLinkTarget());
    for (const QString &f : safety::findKind(kind).files) {
        // Skips the replaced entry and, when it is bin, every file under it. For example, a
        // planted bin/bank.bin still checks bin/bank2.bin, but a planted bin checks neither bank
        // file.
        if (f != file && !f.startsWith(file + u'/'))
            QCOMPARE(test::readFile(QDir(conf).filePath(f)), safety::expected(kind, f, 0));
    }
    // No temporary left behind.
    const QStringList hidden = QDir(QFileInfo(target).absolutePath()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u' ')));
}

void TestSafety::linkedConfigurationFolder_data() { kindRows(); }

// Only the file itself and bin are held to be real: a configuration folder
// reached through a link is written as usual.
void TestSafety::linkedConfigurationFolder()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString real = dir.filePath("real");
    QVERIFY(QDir().mkpath(real));
    // conf is a link to real: the write goes through conf, and the check reads from real.
    QVERIFY(QFile::link(real, dir.filePath("conf")));
    const SaveResult r = safety::write(kind, dir.filePath("conf"), 1);
    QVERIFY2(r.ok(), qPrintable(test::faultWords(r)));
    for (const QString &f : safety::findKind(kind).files)
        QCOMPARE(test::readFile(QDir(real).filePath(f)), safety::expected(kind, f, 1));
}

void TestSafety::readOnlyMarkHeld_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("mode");
    for (const safety::Kind &k : safety::kinds())
        for (const QString &f : k.files) {
            // Octal modes: both 0444 and 0400 clear all three write bits.
            QTest::newRow(qPrintable(f + QStringLiteral(" 0444"))) << QString::fromLatin1(k.name) << f << 0444;
            QTest::newRow(qPrintable(f + QStringLiteral(" 0400"))) << QString::fromLatin1(k.name) << f << 0400;
        }
    // Writable by the group alone, but the file is ours: our bit counts.
    QTest::newRow("sdo.xml 0464") << "sdo"
                                  << "sdo.xml" << 0464;
}

// A file marked read-only is not replaced, by root neither, who is granted
// every access: the mark is the mode's write bits.
void TestSafety::readOnlyMarkHeld()
{
    QFETCH(QString, kind);
    QFETCH(QString, file);
    QFETCH(int, mode);
    QTemporaryDir dir;
    // Version 0 is written first, so there is a file to mark.
    SaveResult r = safety::write(kind, dir.path(), 0);
    QVERIFY2(r.ok(), qPrintable(test::faultWords(r)));
    const QString target = dir.filePath(file);
    // encodeName gives the path in the local 8-bit encoding that chmod takes.
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);
    r = safety::write(kind, dir.path(), 1);
    QVERIFY(!r.ok());
    QVERIFY2(test::faultWords(r).contains(QDir::toNativeSeparators(target) + QStringLiteral(": it is marked read-only")),
             qPrintable(test::faultWords(r)));
    // Every file keeps version 0, including a bank file beside the one that was marked.
    for (const QString &f : safety::findKind(kind).files)
        QCOMPARE(test::readFile(dir.filePath(f)), safety::expected(kind, f, 0));
}

// No writer produces a file its reader refuses: content beyond the read
// bound is refused and the old file kept.
void TestSafety::nothingWrittenThatCannotBeRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sdo.xml");
    QVERIFY(test::writeFile(path, "old"));
    // One byte past the read bound. The message is expected to quote the bound as 16777216.
    SaveResult r = saveFileWhole(path, QByteArray(kMaxReadBytes + 1, 'x'));
    QVERIFY(!r.ok());
    QVERIFY2(test::faultWords(r).contains("more than the 16777216 bytes the program reads back"), qPrintable(test::faultWords(r)));
    QCOMPARE(test::readFile(path), QByteArray("old"));
    // Exactly kMaxReadBytes is accepted and reads back, so the bound is inclusive.
    r = saveFileWhole(path, QByteArray(kMaxReadBytes, 'x'));
    QVERIFY2(r.ok(), qPrintable(test::faultWords(r)));
    QVERIFY(readRegularFile(path).ok());
}

QTEST_GUILESS_MAIN(TestSafety)
#include "tst_safety.moc"
