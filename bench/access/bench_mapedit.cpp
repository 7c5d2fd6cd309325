// Working on full access maps: pasting a whole list from the clipboard,
// undoing it, importing a CSV of 455 + 455 rows, and keeping the byte
// picture up to date after one cell edit.
#include "benchutil.h"
#include "core/access/byteusage.h"
#include "core/access/gridblock.h"
#include "core/access/mapcsv.h"
#include "core/access/mapfind.h"
#include "core/app/appstate.h"
#include "testutil.h"
#include "ui/access/accessmapdialog.h"
#include "ui/access/bytestrip.h"
#include "ui/access/columngrid.h"
#include "ui/access/mapediting.h"
#include "ui/kit/messagebox.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace ru;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MessageBox::setTestMode(true);
    AccessMap full;
    for (int i = 0; i < kAccessListLines; ++i) {
        full[MapList::Read].append({QString::number(i), QString::number(i % 455 + 1), "0",
                                    QStringLiteral("Register \"%1\", in; ü").arg(i)});
        full[MapList::Write].append({QString::number(1000 + i), QString::number(i % 200), QString::number(i % 455),
                                     QStringLiteral("Out\n%1").arg(i)});
    }
    const int runs = 41;
    bool ok = true;

    const QByteArray csv = mapCsv(full);
    const double import = bench::medianMicros(
        runs, [] {}, [&] {
        const MapCsvImport r = parseMapCsv(csv, QStringLiteral("map.csv"), MapLists::Both, 455, 455);
        if (!r.ok || r.map[MapList::Read].size() != kAccessListLines)
            std::abort(); });
    ok &= bench::report("import CSV of 455+455 rows", import, 30000);

    const double exportCsv = bench::medianMicros(
        runs, [] {}, [&] { (void)mapCsv(full); });
    bench::report("  export CSV of 455+455 rows", exportCsv, 30000);

    // One edit on each list, then what the picture asks: every byte's
    // class and the notes.
    ByteUsage in(MapList::Read, 455), out(MapList::Write, 455);
    in.setLines(full[MapList::Read]);
    out.setLines(full[MapList::Write]);
    int k = 0;
    const double edit = bench::medianMicros(
        runs * 10, [] {}, [&] {
        ByteUsage &u = k % 2 ? out : in;
        const QList<AccessRow> &rows = full[k % 2 ? MapList::Write : MapList::Read];
        AccessRow r = rows[k % kAccessListLines];
        r.Add_DeviceNet_Hi = QString::number((k * 7) % 456);
        u.setLine(k % kAccessListLines + 1, r);
        int used = 0;
        for (int b = 1; b <= u.byteCount(); ++b)
            used += u.byteClass(b) != ByteClass::Unused;
        const auto notes = u.notes();
        if (used < 0 || notes.size() < 0)
            std::abort();
        ++k; });
    ok &= bench::report("byte picture after one cell edit (model)", edit, 2000);

    // The worst edit: line 1's Address blanked or filled again moves the
    // end of the whole list.
    bool blank = false;
    const double end = bench::medianMicros(
        runs * 10, [] {}, [&] {
        blank = !blank;
        AccessRow r = full[MapList::Write][0];
        if (blank)
            r.Address.clear();
        out.setLine(1, r);
        int used = 0;
        for (int b = 1; b <= out.byteCount(); ++b)
            used += out.byteClass(b) != ByteClass::Unused;
        if (out.notes().size() < 0 || used < 0)
            std::abort(); });
    ok &= bench::report("byte picture after line 1's Address (model)", end, 2000);

    // The editor on full lists, painted.
    QTemporaryDir dir;
    AppState state;
    state.projectDir = dir.path();
    state.setFiles();
    test::writeFile(state.parGenFile, "<Par_Gen><DN_NB_IN>455</DN_NB_IN><DN_NB_OUT>455</DN_NB_OUT></Par_Gen>");
    AccessMapDialog w(state);
    w.show();
    auto *editing = w.findChild<AccessMapEditing *>(QStringLiteral("AccessMapEditing"));
    auto *sga = w.findChild<ColumnGrid *>(QStringLiteral("sga"));
    auto *sgb = w.findChild<ColumnGrid *>(QStringLiteral("sgb"));
    if (!editing || !sga || !sgb)
        return 2;
    CellBlock block;
    for (const AccessRow &r : full[MapList::Read])
        block.append({r.Address, r.Add_DeviceNet_Hi, r.Add_DeviceNet_Lo, r.Mnemonic});
    const QString tsv = blockToTsv(block);
    const auto emptyEditor = [&] {
        if (!writeSdo(state.accessFile, {}))
            qFatal("cannot write the map");
        w.load();
        sga->setCurrentCell(1, 1);
        app.processEvents();
    };
    const double paste = bench::medianMicros(runs, emptyEditor, [&] {
        editing->pasteText(sga, tsv);
        app.processEvents();
    });
    ok &= bench::report("paste 455 lines into an empty list (incl. paint)", paste, 30000);

    const double undo = bench::medianMicros(
        runs, [&] {
        emptyEditor();
        editing->pasteText(sga, tsv);
        app.processEvents(); }, [&] {
        editing->undo();
        app.processEvents(); });
    ok &= bench::report("undo of a full-list paste (incl. paint)", undo, 30000);

    const QString csvPath = dir.filePath(QStringLiteral("map.csv"));
    test::writeFile(csvPath, csv);
    const double importGui = bench::medianMicros(runs, emptyEditor, [&] {
        editing->importCsv(MapLists::Both, csvPath);
        app.processEvents();
    });
    ok &= bench::report("import 455+455 rows in the editor (incl. paint)", importGui, 30000);

    // One typed cell on full lists: the step, the picture and its notes,
    // then the paint.
    if (!writeSdo(state.accessFile, full))
        qFatal("cannot write the map");
    w.load();
    app.processEvents();
    int n = 0;
    const double typed = bench::medianMicros(
        runs * 5, [] {}, [&] {
        ++n;
        sgb->model()->setData(sgb->model()->index(n % 455, 2), QString::number(n % 456));
        app.processEvents(); });
    ok &= bench::report("byte picture after one typed cell (incl. paint)", typed, 2000);

    // The problems of both lists after one edit: every fault and note
    // counted afresh, cells marked, the panel (unchanged here) left as it is.
    const double problems = bench::medianMicros(
        runs * 5, [] {}, [&] {
        ++n;
        sga->model()->setData(sga->model()->index(n % 455, 4), QStringLiteral("edited %1").arg(n)); });
    ok &= bench::report("problems panel after one edit (model)", problems, 2000);

    // Find over both full lists: a byte number (every High, Low and Address
    // parsed) and a mnemonic text.
    const QList<AccessRow> inRows = gridRows(sga), outRows = gridRows(sgb);
    const QList<AccessRow> *lists[2] = {&inRows, &outRows};
    const double findNumber = bench::medianMicros(
        runs * 5, [] {}, [&] {
        if (findInMap(lists, QStringLiteral("$1C8")).size() < 0)
            std::abort(); });
    ok &= bench::report("find a number over 910 rows", findNumber, 1000);
    const double findText = bench::medianMicros(
        runs * 5, [] {}, [&] {
        if (findInMap(lists, QStringLiteral("register \"4")).size() < 0)
            std::abort(); });
    ok &= bench::report("find a mnemonic text over 910 rows", findText, 1000);

    // One frame of a resize with full lists: layout and paint of the whole
    // window, between the opening size and a large one.
    const QSize sizes[2] = {QSize(798, 337), QSize(1500, 1000)};
    int frame = 0;
    w.setMinimumSize(798, 337);
    const double resize = bench::medianMicros(
        runs, [] {}, [&] {
        const QSize sz = sizes[frame % 2] + QSize(frame % 7, frame % 5);
        ++frame;
        w.resize(sz);
        app.sendPostedEvents();
        w.repaint(); });
    ok &= bench::report("resize frame with full lists (incl. paint)", resize, 16000);

    return ok ? 0 : 1;
}
