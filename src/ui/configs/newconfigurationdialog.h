#pragma once
// Step 1, new configuration: asks for a name, creates its folder below
// PROJECTS and makes it the active configuration.
#include <QDialog>

class QLabel;
class QLineEdit;

namespace ru {

class AppState;
class PictureButton;
class TitlePanel;

class NewConfigurationDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewConfigurationDialog(AppState &state, QWidget *parent = nullptr);

    void retranslate();
    void load();
    // Checks the name, creates the folders, activates the configuration and
    // accepts; on a refusal shows its error and stays open with the name.
    void submit();

private:
    TitlePanel *P_Title;
    QLabel *L_SW_Code;
    QLabel *L_SW_Desc;
    QLabel *Label1;
    QLineEdit *E_New_Proj;
    QWidget *P_Button;
    PictureButton *Btn_OK;
    PictureButton *Btn_Cancel;

protected:
    void showEvent(QShowEvent *e) override;

private:
    AppState &m_state;
};

} // namespace ru
