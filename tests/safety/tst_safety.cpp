#include "safety_kinds.h"
#include "testutil.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace ru;

class TestSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killWhileSaving_data();
    void killWhileSaving();
    void fullOrReadOnlyFolder_data();
    void fullOrReadOnlyFolder();

private:
    static QString writer() { return test::binDir() + QStringLiteral("/tests/safety/safety_writer"); }
};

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
    QRandomGenerator rng(20261212);
    int seenOld = 0, seenNew = 0;
    for (int round = 0; round < 25; ++round) {
        QProcess p;
        p.start(writer(), {"loop", kind, dir.path()});
        QVERIFY2(p.waitForReadyRead(5000), "writer did not start");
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
    QVERIFY(seenOld + seenNew > 0);
}

void TestSafety::fullOrReadOnlyFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fault");
    for (const safety::Kind &k : safety::kinds()) {
        QTest::newRow(QByteArray(k.name) + " full") << QString::fromLatin1(k.name) << "full";
        QTest::newRow(QByteArray(k.name) + " read-only") << QString::fromLatin1(k.name) << "ro";
    }
}

// Runs in a private mount namespace on a small tmpfs, so that a full disk
// and a read-only file system are real whoever runs the test (root ignores
// permission bits).
void TestSafety::fullOrReadOnlyFolder()
{
    QFETCH(QString, kind);
    QFETCH(QString, fault);
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty())
        QSKIP("unshare is not installed");
    QTemporaryDir dir;
    const QString mnt = dir.filePath("mnt");
    QVERIFY(QDir().mkpath(mnt));
    const QString w = writer();
    const QString script =
        QStringLiteral(
            "set -e\n"
            "mount -t tmpfs -o size=%5k tmpfs '%1' || exit 77\n"
            "'%2' once %3 '%1' 0 >/dev/null\n"
            "if [ %4 = full ]; then dd if=/dev/zero of='%1/filler' bs=1k 2>/dev/null || true; fi\n"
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
    if (p.exitCode() == 77 || p.readAllStandardError().contains("Operation not permitted"))
        QSKIP("no permission to create a mount namespace here");
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    QVERIFY2(out.contains("rc=1"), qPrintable(out));
    const safety::Kind k = safety::findKind(kind);
    // The error names the file it could not write.
    QVERIFY2(std::any_of(k.files.begin(), k.files.end(), [&](const QString &f) { return out.contains(f); }),
             qPrintable(out));
    // The previous files are intact.
    for (const QString &f : k.files)
        QCOMPARE(test::readFile(dir.filePath("out/" + f)), safety::expected(kind, f, 0));
}

QTEST_GUILESS_MAIN(TestSafety)
#include "tst_safety.moc"
