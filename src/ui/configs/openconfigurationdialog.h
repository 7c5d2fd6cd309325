#pragma once
// Step 1, open configuration: lists the folders below PROJECTS with their
// last change and hands back the chosen name; the main window activates it.
// Configurations are duplicated, renamed and moved to the trash here too.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;

namespace ru {

class AppState;
class PictureButton;
class TitlePanel;
struct ManageResult;

class OpenConfigurationDialog : public QDialog {
    Q_OBJECT
public:
    explicit OpenConfigurationDialog(AppState &state, QWidget *parent = nullptr);
    // Height of the row of Duplicate, Rename and Delete.
    static constexpr int kManageRowHeight = 34;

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

    // The selected configuration copied, renamed or moved to the trash; a
    // refusal or failure is shown in an error box and false returned.
    bool duplicateSelected(const QString &newName);
    bool renameSelected(const QString &newName);
    // Asks first, naming the configuration; the active one is refused.
    bool deleteSelected();

Q_SIGNALS:
    // The active configuration was renamed and activated under its new name.
    void activeConfigurationRenamed();

private:
    TitlePanel *P_Title;
    QLabel *L_SW_Code;
    QLabel *L_SW_Desc;
    QLabel *Label1;
    QListWidget *ListBox1;
    QLabel *L_Empty;
    PictureButton *Btn_Duplicate;
    PictureButton *Btn_Rename;
    PictureButton *Btn_Delete;
    QWidget *P_Button;
    PictureButton *Btn_OK;
    PictureButton *Btn_Cancel;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void placeControls();
    void fillList(const QString &select);
    // Asks for a name until one is accepted or the user cancels.
    void askNameAndRun(int title, bool (OpenConfigurationDialog::*run)(const QString &));
    bool report(const ManageResult &r);
    void updateButtons();

    AppState &m_state;
    bool m_filling = false;
    QString m_selectedName;
};

} // namespace ru
