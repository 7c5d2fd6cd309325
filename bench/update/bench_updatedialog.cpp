// An updater that prints 100,000 lines in a second, started from the update
// dialog with its output shown live, against the same program alone: the
// window must not hold the updater back.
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
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QEventLoop>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace ru;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MessageBox::setTestMode(true);
    QTemporaryDir dir;
    // Every folder the program uses is placed under the temporary directory.
    Program program(dir.path());
    AppState &s = program.state;
    QDir().mkpath(joinPath(joinPath(s.projectsDir, "Plant 1"), "bin"));
    s.activateProject(QStringLiteral("Plant 1"));
    test::writeFile(joinPath(s.projectDir, "ParGen.xml"), test::parGenXml());
    test::writeFile(joinPath(s.projectDir, "sdo.xml"), test::sdoXml());
    test::writeFile(joinPath(s.masterDir, "sim40517.sim"), "firmware");
    // The talker is copied under the updater's name in the base folder, so the dialog's update
    // starts it.
    const QString updater = joinPath(s.baseDir, "Ser_40517_Update.exe");
    QFile::copy(QStringLiteral(RU_TALKER), updater);

    // A pseudo terminal in the place of the serial adapter.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::grantpt(master);
    ::unlockpt(master);
    // ptsname gives a path under /dev/, and dropping its first five bytes leaves the name relative
    // to /dev that is listed as the port. The master end stays open until the end.
    const QString port = QString::fromLocal8Bit(::ptsname(master)).mid(5);

    auto *d = program.mainWindow->findChild<UpdateDialog *>("FBoot");
    d->showFor(UpdateDialog::Serial);
    auto *ports = d->findChild<QComboBox *>("CB_COM_Port");
    // The port is inserted first and selected, so the update uses it.
    ports->insertItem(0, port);
    ports->setCurrentIndex(0);

    const QByteArray talker = RU_TALKER;
    // Baseline: the talker with its output sent to /dev/null, waited for, median of 5 runs.
    const double alone = bench::medianMicros(
        5, [] {}, [&] {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char *args[] = {const_cast<char *>(talker.constData()), nullptr};
        pid_t pid = -1;
        if (::posix_spawn(&pid, talker.constData(), &actions, nullptr, args, environ) == 0)
            ::waitpid(pid, nullptr, 0);
        posix_spawn_file_actions_destroy(&actions); });
    std::printf("%-48s median %10.1f us\n", "100,000 lines in 1 s, alone", alone);
    bool ended = true;
    const double dialog = bench::medianMicros(
        5, [] { MessageBox::clearShown(); }, [&] {
        d->findChild<PictureButton *>("Btn_Update")->click();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (d->isBusy());
        ended = ended && d->lastLaunch().run.succeeded(); });
    // The target is 10 % over the baseline: an alone median of 1,000,000 µs allows 1,100,000 µs.
    const bool ok = bench::report("100,000 lines in 1 s, in the update dialog", dialog, alone * 1.10);
    ::close(master);
    return ok && ended ? 0 : 1;
}
