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

class OpenConfigurationDialog : public QDialog {
    Q_OBJECT
public:
    explicit OpenConfigurationDialog(AppState &state, QWidget *parent = nullptr);

    void retranslate();
    void loadConfigurations();
    int findConfiguration(const QString &name) const;
    void load();
    void takeCurrentName();

    // The name handed back: the preselected entry, then each clicked one.
    // Kept across showings and never cleared.
    QString selectedName() const { return m_selectedName; }
    // The configurations found by the last loadConfigurations.
    QStringList configurations;

private:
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
    QString m_selectedName;
};

} // namespace ru
