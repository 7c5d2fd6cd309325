#pragma once
// Software options: the language of the user interface, internet access and
// the periodic version check, and the behaviour of the editable tables.
#include <functional>
#include <QDialog>
#include <QStringList>
#include <array>

class QCheckBox;
class QLabel;
class QTabWidget;

namespace ru {

class AppState;
class PictureButton;
class TitlePanel;
class VersionCheck;

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int SlotsPerPage = 6;

    // `versionCheck` answers the manual check button; the main window owns
    // it and hands it over when first asked (null when it cannot).
    OptionsDialog(AppState &state, std::function<VersionCheck *()> versionCheck, QWidget *parent = nullptr);

    void retranslate();
    void load();
    void listLanguages();
    void showLanguagePage(int page);
    void nextPage();
    void previousPage();
    // Slot k (1 to 6) of the page on display.
    void pickLanguage(int k);
    // Moves the keyboard focus `step` languages on from slot k (0 to 5),
    // turning the page where needed.
    void moveLanguageFocus(int k, int step);
    void updateCheckBoxes();
    void submit();
    // Starts a manual check; LL_Check_Update shows the result when it comes.
    void checkForUpdate();

    int pageCount() const;

    // Private state, readable by tests.
    QStringList languageFiles;
    int shownPage = 1;
    QString languageInUse;

private:
    TitlePanel *P_Title;
    QLabel *L_SW_Code;
    QLabel *L_SW_Desc;
    QTabWidget *PC_Options;
    QWidget *TS_Language;
    QWidget *TS_Con_Options;
    QWidget *TS_Soft_Settings;
    QLabel *L_Sel_Lang;
    std::array<QLabel *, SlotsPerPage> I_L{}; // I_L1 .. I_L6
    std::array<QLabel *, SlotsPerPage> L_L{}; // L_L1 .. L_L6
    PictureButton *Btn_Prev;
    PictureButton *Btn_Next;
    QLabel *L_Page_Lang;
    QCheckBox *CB_En_Con;
    QCheckBox *CB_Update;
    PictureButton *Btn_Check_Update;
    QLabel *LL_Check_Update;
    QCheckBox *CB_Soft_Set_Jump_Table;
    QCheckBox *CB_DoubleClick_Auto_Size;
    QWidget *P_Button;
    PictureButton *Btn_OK;
    PictureButton *Btn_Cancel;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void showSlotFlag(int k, const QString &name);

    AppState &m_state;
    std::function<VersionCheck *()> m_versionCheck;
    bool m_manualCheckRunning = false;
};

} // namespace ru
