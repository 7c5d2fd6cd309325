#pragma once
// The access map editor of a whole program in a temporary folder, with
// configuration "P1" active.
#include "programfixture.h"
#include "testutil.h"

#include "core/access/sdo.h"
#include "ui/access/accessmapdialog.h"
#include "ui/access/columngrid.h"
#include "ui/access/mapediting.h"
#include "ui/kit/look.h"

#include <QTabWidget>
#include <QTest>

namespace ru::test {

struct AccessEditorFixture {
    TempProgram program{TempProgram::Later};
    QTemporaryDir &dir = program.dir;
    AccessMapDialog *w = nullptr;
    ColumnGrid *sga = nullptr;
    ColumnGrid *sgb = nullptr;
    QTabWidget *pages = nullptr;
    AccessMapEditing *ed = nullptr;

    // The files of P1 as given; an empty map or a null text: no file.
    explicit AccessEditorFixture(const AccessMap &map = {}, const QByteArray &parGen = {})
    {
        QDir().mkpath(program.filePath(QStringLiteral("PROJECTS/P1/bin")));
        if (!parGen.isNull())
            writeFile(program.filePath(QStringLiteral("PROJECTS/P1/ParGen.xml")), parGen);
        if (!map[ru::MapList::Read].isEmpty() || !map[ru::MapList::Write].isEmpty())
            if (!writeSdo(program.filePath(QStringLiteral("PROJECTS/P1/sdo.xml")), map))
                qFatal("cannot write the map");
        program.start();
        program->state.activateProject(QStringLiteral("P1"));
        w = child<AccessMapDialog>(program->mainWindow, QStringLiteral("FDNetS_ModBusS_Set_Access"));
        sga = child<ColumnGrid>(w, QStringLiteral("sga"));
        sgb = child<ColumnGrid>(w, QStringLiteral("sgb"));
        pages = child<QTabWidget>(w, QStringLiteral("PageControl1"));
        ed = child<AccessMapEditing>(w, QStringLiteral("AccessMapEditing"));
    }
    PictureButton *button(const char *name) { return child<PictureButton>(w, QLatin1String(name)); }
    AppState &state() { return program->state; }
    AccessMapEditing *editing() { return ed; }
    QUndoStack *undo() { return ed->undoStack(); }
    QString text(int n) { return state().text(n); }

    // Opens the editor on the stored files as the active window, so that
    // keys and shortcuts reach the focus widget as they reach the user's.
    bool open()
    {
        if (!w->load())
            return false;
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            return false;
        sga->setFocus();
        return true;
    }
};

} // namespace ru::test
