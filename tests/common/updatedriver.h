#pragma once
// Driving the update dialog as a user would, for the update tests.
#include "configfixture.h"
#include "programfixture.h"
#include "testutil.h"

#include "core/app/appstate.h"
#include "ui/app/mainwindow.h"
#include "ui/kit/look.h"
#include "ui/update/updatedialog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace ru::test {

// Presses Execute and waits until the update it asked for is over.
inline void execute(UpdateDialog *d)
{
    child<PictureButton>(d, "Btn_Update")->click();
    QElapsedTimer clock;
    clock.start();
    do
        QTest::qWait(1);
    while (d->isBusy() && clock.elapsed() < 300000);
}

// A program folder in a path with blanks, holding one configuration whose
// files its windows would save, and the firmware files.
struct UpdateInstallation {
    TempProgram program;

    explicit UpdateInstallation(const QString &folderName = QStringLiteral("ru update"))
        : program(TempProgram::Now, QString(), QDir::tempPath() + u'/' + folderName + QStringLiteral(" XXXXXX"))
    {
        AppState &s = program->state;
        QDir().mkpath(joinPath(joinPath(s.projectsDir, "Plant 1"), "bin"));
        s.activateProject(QStringLiteral("Plant 1"));
        writeFile(joinPath(s.projectDir, "ParGen.xml"), parGenXml());
        writeFile(joinPath(s.projectDir, "sdo.xml"), sdoXml());
        writeFile(joinPath(s.masterDir, "sim40517.sim"), "firmware");
        writeFile(joinPath(s.masterDir, "Zoz40517U.sim"), "firmware");
    }
    AppState &state() { return program->state; }
    UpdateDialog *open(int kind)
    {
        UpdateDialog *d = child<UpdateDialog>(program->mainWindow, "FBoot");
        d->showFor(UpdateDialog::Kind(kind));
        return d;
    }
};

// An updater stand-in: records its arguments, one per line in brackets, and
// a copy of the job file as it was when it ran; then sleeps `seconds`.
inline bool writeUpdaterDouble(const QString &path, int seconds = 0)
{
    const QByteArray script =
        "#!/bin/sh\n"
        "d=$(dirname \"$0\")\n"
        "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0.args\"\n"
        "[ -f \"$d/Devizizi_Dizeze.xml\" ] && cp \"$d/Devizizi_Dizeze.xml\" \"$0.job\"\n"
        + (seconds ? "sleep " + QByteArray::number(seconds) + "\n" : QByteArray())
        + "exit 0\n";
    return writeFile(path, script)
           && QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
}

} // namespace ru::test
