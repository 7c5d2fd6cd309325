#pragma once
// The access map editor: the read list and the write list, each in its own
// grid, saved to the configuration's sdo.xml on OK after the check.
#include "core/access/maplist.h"
#include "core/access/sdo.h"

#include <optional>
#include <QDialog>
#include <QStringList>

class QLabel;
class QSplitter;
class QTabWidget;

namespace ru {

class AccessMapEditing;
class AppState;
class ColumnGrid;
class PictureButton;
class TitlePanel;

class AccessMapDialog : public QDialog {
    Q_OBJECT
public:
    explicit AccessMapDialog(AppState &state, QWidget *parent = nullptr);

    void retranslate();
    // Fills the window from the configuration's files. False, after an error
    // box, when the stored map cannot be read: the editor must not open then,
    // or an OK would replace the stored map with part of it.
    bool load();
    // load, then the modal loop; Rejected without showing when load
    // fails.
    int exec() override;
    // exec with the cell `line` (1-based; past the end: the last line),
    // `column` of `list` current and focused.
    int openAt(MapList list, int line, int column);
    // True when both lists pass; otherwise shows the first fault.
    bool validate();
    void submit();
    // Esc, Cancel and the close box: asks first (Text::AccessDiscardQuestion) when the grids differ
    // from what was loaded.
    void reject() override;
    // The grids differ from what the last opening loaded, an open cell
    // editor's text included once stored.
    bool changesPending() const;

    // Closing by any way remembers the window's size for the next opening.
    void done(int result) override;

    // The grid of the tab that is shown.
    ColumnGrid *shownGrid() const;
    MapList listOf(const ColumnGrid *grid) const;

    int bytesIn = 455;
    int bytesOut = 455;
    // The list whose lines Copy took last; none after an opening.
    std::optional<MapList> copiedFrom;
    QStringList readHints;
    QStringList writeHints;

private:
    TitlePanel *P_Title;
    QLabel *L_SW_Code;
    QLabel *L_SW_Desc;
    QWidget *P_Button;
    PictureButton *Btn_OK;
    PictureButton *Btn_Cancel;
    PictureButton *Btn_DelRow;
    PictureButton *Btn_InsRow;
    PictureButton *Btn_CopyRow;
    PictureButton *Btn_PasteRow;
    PictureButton *Btn_Csv; // the menu of export and import
    QTabWidget *PageControl1;
    QWidget *TS_Modbus_Read;
    QWidget *TS_Modbus_Write;
    // "sga" and "sgb" by name.
    PerList<ColumnGrid *> m_grids;
    QWidget *m_content = nullptr;
    QSplitter *m_splitter = nullptr;
    bool m_splitterMoved = false;
    // Undo, ranges, clipboard, CSV and the byte pictures of both grids.
    AccessMapEditing *editing;

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    // The bands at their fixed places for the window's present size.
    void layoutBands();
    // The size of the last closing, within the screen; the opening size
    // the first time.
    void openAtRememberedSize();
    void rememberGeometry();
    void buttonClicked(QObject *button);
    // The problems panel from its summary line to a list of some height.
    void showProblemList();
    ColumnGrid *makeGrid(QWidget *page, const char *name);
    void commitOpenEditors();
    // False when the user keeps the lines a save would leave out of a list;
    // the blank line is then shown.
    bool confirmLinesLeftOut();

    AppState &m_state;
    PerList<QList<AccessRow>> m_loaded; // every line as the opening filled it
};

} // namespace ru
