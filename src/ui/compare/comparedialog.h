#pragma once
// The differences between the active configuration and another one, or
// its bank files in a bin folder, in one table: parameters first, then the
// read list and the write list, differing values highlighted.
#include "core/access/maplist.h"
#include "core/configuration/compare.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QTableWidget;

namespace ru {

class AppState;
class PictureButton;
class TitlePanel;

class CompareDialog : public QDialog {
    Q_OBJECT
public:
    explicit CompareDialog(AppState &state, QWidget *parent = nullptr);

    // Compares `config` (a configuration folder) with `other` (a
    // configuration folder or a folder of bank files) and fills the table.
    void compare(const QString &config, const QString &other);
    void retranslate();

    const ConfigDiff &result() const { return m_diff; }
    // What a double-click on row `row` of the table opens: emits
    // openMapCell for a difference of the access map at a line of the first
    // configuration; false otherwise.
    bool openDifference(int row);

Q_SIGNALS:
    // The editor of the first configuration's map, at list, line (1-based)
    // and column (1 Address, 2 High, 3 Low, 4 Mnemonic).
    void openMapCell(ru::MapList list, int line, int column);

protected:
    void showEvent(QShowEvent *e) override;

public:
    // Background of a differing value, and of one that only looks
    // different (spelling, mnemonic, never compiled).
    static QColor differsColour();
    static QColor looksDifferentColour();

    TitlePanel *P_Title;
    QLabel *L_SW_Code;
    QLabel *L_SW_Desc;
    QLabel *L_Summary;
    QTableWidget *Grid_Differences;
    QWidget *P_Button;
    PictureButton *Btn_Close;

private:
    void fill();
    void fitColumns();

    AppState &m_state;
    ConfigDiff m_diff;
    QString m_nameA, m_nameB;
};

// Chooses the second configuration: the others below PROJECTS, or a
// configuration or bin folder anywhere through a folder picker.
class ComparePickDialog : public QDialog {
    Q_OBJECT
public:
    explicit ComparePickDialog(AppState &state, QWidget *parent = nullptr);
    // The folder chosen; empty until one is.
    QString chosenFolder() const { return m_chosen; }
    void chooseFolder(const QString &folder);

    TitlePanel *P_Title;
    QLabel *Label1;
    QListWidget *ListBox1;
    QLabel *L_Empty;
    QWidget *P_Button;
    PictureButton *Btn_Folder;
    PictureButton *Btn_OK;
    PictureButton *Btn_Cancel;

private:
    AppState &m_state;
    QString m_chosen;
};

} // namespace ru
