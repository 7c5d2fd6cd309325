#pragma once
// The differences between the active configuration and another one, or
// its bank files in a bin folder, in one table: parameters first, then the
// read list and the write list, differing values highlighted.
#include "core/plant/configdiff.h"

#include <QDialog>

class QLabel;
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

    AppState &m_state;
    ConfigDiff m_diff;
    QString m_nameA, m_nameB;
};

} // namespace ru
