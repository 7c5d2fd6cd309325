// Updaters that flood their output, run from the update dialog as an
// engineer runs them (the log kept): 600 MB in one line without an end, and
// a progress counter drawn with carriage returns. The window must answer
// throughout (the longest stall of its event loop, measured by a timer that
// asks to run every 5 ms) and show the result soon after the updater ended.
// Beside each, the same updater alone, its output read by cat.
#include "benchutil.h"
#include "configfixture.h"
#include "testutil.h"

#include "core/app/appstate.h"
#include "ui/app/mainwindow.h"
#include "ui/app/program.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/update/updatedialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace ru;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The script alone, its output through a pipe into cat: ms.
double runAlone(const QString &script)
{
    const QByteArray command = "\"" + QFile::encodeName(script) + "\" | cat > /dev/null";
    char sh[] = "/bin/sh", c[] = "-c";
    char *args[] = {sh, c, const_cast<char *>(command.constData()), nullptr};
    QElapsedTimer t;
    t.start();
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, args, environ) == 0)
        ::waitpid(pid, nullptr, 0);
    return t.nsecsElapsed() / 1e6;
}

struct DialogRun {
    double ms = 0;        // Execute to the result
    double stallMs = 0;   // the longest the event loop did not answer
    double resultMs = 0;  // the updater's end to its result
    bool succeeded = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MessageBox::setTestMode(true);
    QTemporaryDir dir;
    Program program(dir.path());
    AppState &s = program.state;
    QDir().mkpath(joinPath(joinPath(s.projectsDir, "Plant 1"), "bin"));
    s.activateProject(QStringLiteral("Plant 1"));
    test::writeFile(joinPath(s.projectDir, "ParGen.xml"), test::parGenXml());
    test::writeFile(joinPath(s.projectDir, "sdo.xml"), test::sdoXml());
    test::writeFile(joinPath(s.masterDir, "sim40517.sim"), "firmware");
    const QString updater = joinPath(s.baseDir, "Ser_40517_Update.exe");
    const QString endFile = updater + ".end";

    // A pseudo terminal in the place of the serial adapter.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::grantpt(master);
    ::unlockpt(master);
    const QString port = QString::fromLocal8Bit(::ptsname(master)).mid(5);

    auto *d = program.mainWindow->findChild<UpdateDialog *>("FBoot");
    d->showFor(UpdateDialog::Serial);
    auto *ports = d->findChild<QComboBox *>("CB_COM_Port");
    ports->insertItem(0, port);
    ports->setCurrentIndex(0);

    qint64 resultAt = 0;
    MessageBox::setOnShown([&resultAt](const MessageBox::Shown &) { resultAt = QDateTime::currentMSecsSinceEpoch(); });

    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.elapsed());
        sinceTick.restart();
    });

    auto inDialog = [&]() {
        DialogRun r;
        QFile::remove(endFile);
        MessageBox::clearShown();
        resultAt = 0;
        longest = 0;
        QElapsedTimer t;
        t.start();
        sinceTick.start();
        ticker.start();
        d->findChild<PictureButton *>("Btn_Update")->click();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (d->isBusy());
        ticker.stop();
        r.ms = t.nsecsElapsed() / 1e6;
        // What the timer asked for beyond its own interval.
        r.stallMs = std::max<qint64>(0, longest - 5);
        const qint64 end = test::readFile(endFile).trimmed().toLongLong() / 1000000;
        r.resultMs = end > 0 && resultAt > 0 ? double(resultAt - end) : 1e9;
        r.succeeded = d->lastLaunch().run.succeeded();
        return r;
    };

    const struct {
        const char *name;
        QByteArray script;
    } floods[] = {
        {"600 MB in one line", "head -c 629145600 /dev/zero | tr '\\0' x\n"},
        {"2,000,000 progress lines with CR", "awk 'BEGIN { for (i = 0; i < 2000000; i++) printf \"writing block %d of 2000000\\r\", i; print \"\" }'\n"},
    };
    bool ok = true;
    const int runs = 3;
    for (const auto &flood : floods) {
        test::writeFile(updater, "#!/bin/sh\n" + flood.script + "date +%s%N > \"$0.end\"\n");
        QFile::setPermissions(updater, QFile::permissions(updater) | QFile::ExeOwner);
        std::vector<double> alone, shown, stall, result;
        bool succeeded = true;
        for (int i = 0; i < runs; ++i) { // alternating, so load falls on both alike
            alone.push_back(runAlone(updater));
            const DialogRun r = inDialog();
            shown.push_back(r.ms);
            stall.push_back(r.stallMs);
            result.push_back(r.resultMs);
            succeeded = succeeded && r.succeeded;
        }
        std::printf("%s\n", flood.name);
        std::printf("  %-46s median %10.1f ms\n", "alone, read by cat", median(alone));
        std::printf("  %-46s median %10.1f ms\n", "in the update dialog, Execute to result", median(shown));
        std::printf("  %-46s median %10.1f ms   target %8.1f ms   %s\n", "longest event-loop stall", median(stall), 100.0,
                    median(stall) <= 100.0 ? "ok" : "OVER");
        std::printf("  %-46s median %10.1f ms   target %8.1f ms   %s\n", "result after the updater's end", median(result),
                    5000.0, median(result) <= 5000.0 ? "ok" : "OVER");
        ok = ok && succeeded && median(stall) <= 100.0 && median(result) <= 5000.0;
        if (!succeeded)
            std::printf("  the updater did not succeed in the dialog\n");
    }
    ::close(master);
    return ok ? 0 : 1;
}
