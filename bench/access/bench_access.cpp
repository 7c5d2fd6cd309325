// The access map editor on full lists: opening with 455 rows in each list,
// one row operation on a full grid, and OK (check and save).
#include "ui/access/columngrid.h"
#include "ui/access/gridroutines.h"
#include "core/access/sdo.h"
#include "ui/access/accessmapdialog.h"
#include "core/app/appstate.h"
#include "benchutil.h"
#include "ui/kit/messagebox.h"
#include "testutil.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace ru;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Test mode keeps the message boxes from waiting for a user, so the question the full-grid
    // insert asks below does not stop the run.
    MessageBox::setTestMode(true);
    QTemporaryDir dir;
    AppState state;
    state.projectDir = dir.path();
    // Called once projectDir is set, because parGenFile and accessFile are used right after it.
    state.setFiles();
    // 455 input and 455 output bytes: every Read row's High (i % 455 + 1, from 1 to 455) and every
    // Write row's Low (i % 455, from 0 to 454) falls inside them.
    test::writeFile(state.parGenFile, "<Par_Gen><DN_NB_IN>455</DN_NB_IN><DN_NB_OUT>455</DN_NB_OUT></Par_Gen>");
    AccessMap full;
    // Both lists are filled to kAccessListLines rows; the byte numbers wrap, so row 455 of Read
    // points at High 1 again, as row 0 does.
    for (int i = 0; i < kAccessListLines; ++i) {
        full[MapList::Read].append({QString::number(i), QString::number(i % 455 + 1), "0", QStringLiteral("Register %1 in").arg(i)});
        full[MapList::Write].append({QString::number(1000 + i), "0", QString::number(i % 455), QStringLiteral("Out %1").arg(i)});
    }
    // Exit status 2 marks a failed setup, apart from 1 for a missed target.
    if (!writeSdo(state.accessFile, full).ok())
        return 2;

    AccessMapDialog w(state);
    w.show();
    app.processEvents();
    // With 41 runs the reported median is the 21st time in sorted order.
    const int runs = 41;
    bool ok = true;

    // Opening: read both files, fill both grids, paint.
    const double open = bench::medianMicros(
        runs, [] {}, [&] {
        // Processing the events inside the timed work counts the paint as well as the load.
        w.load();
        app.processEvents(); });
    ok &= bench::report("open editor, 455+455 rows (incl. paint)", open, 50000);

    const double read = bench::medianMicros(
        runs, [] {}, [&] { (void)wholeMap(readAccessFile(state.accessFile)); });
    // Reported only: this figure is not folded into the exit status.
    bench::report("  of which reading sdo.xml", read, 50000);

    // Every row operation below works on this one grid.
    ColumnGrid *g = test::child<ColumnGrid>(&w, "sga");
    const double del = bench::medianMicros(
        runs, [&] { w.load(); app.processEvents(); }, [&] {
        deleteRow(1, g);
        app.processEvents(); });
    ok &= bench::report("delete row 1 of a full grid (incl. paint)", del, 5000);

    const double ins = bench::medianMicros(
        runs, [&] { w.load(); app.processEvents(); }, [&] {
        insertRow(state, 1, g); // asks, answered Yes: the grid is full
        app.processEvents(); });
    ok &= bench::report("insert row 1 in a full grid (incl. paint)", ins, 5000);

    const QStringList copied = {"1", "2", "3", "x"};
    const double paste = bench::medianMicros(
        runs, [&] {
        w.load();
        app.processEvents(); }, [&] {
        // Row 200 is already used in the full list, so this pastes over data rather than into an
        // empty row.
        pasteRow(state, copied, g, 200, true);
        app.processEvents(); });
    ok &= bench::report("paste over a used row (incl. paint)", paste, 5000);

    const double save = bench::medianMicros(
        runs, [&] { w.load(); w.show(); }, [&] { w.submit(); });
    ok &= bench::report("OK: check and write 455+455 rows", save, 50000);

    return ok ? 0 : 1;
}
