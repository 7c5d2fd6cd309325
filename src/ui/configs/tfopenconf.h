#pragma once
// Step 1, open configuration: lists the folders below PROJECTS and hands
// back the chosen name; the main window activates it.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;

namespace ru {

class AppState;
class PictureButton;
class TitlePanel;

class TFOpenConf : public QDialog {
    Q_OBJECT
public:
    explicit TFOpenConf(AppState &state, QWidget *parent = nullptr);

    void Set_Lang();
    void Load_Existing_Configuration();
    int Search_Open_Conf(const QString &name) const;
    void FormShow();
    void ListBox1Click();

    // The name handed back: the preselected entry, then each clicked one.
    // Kept across showings and never cleared.
    QString Name_Conf;
    // The configurations found by the last Load_Existing_Configuration.
    QStringList Configurations;

    TitlePanel *P_Title;
    QLabel *L_SW_Code;
    QLabel *L_SW_Desc;
    QLabel *Label1;
    QListWidget *ListBox1;
    QWidget *P_Button;
    PictureButton *Btn_OK;
    PictureButton *Btn_Cancel;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void placeControls();

    AppState &m_state;
    bool m_filling = false;
};

} // namespace ru
