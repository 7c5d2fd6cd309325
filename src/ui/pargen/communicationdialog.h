#pragma once
// Step 2, communication parameters: four collapsible groups (hardware,
// Modbus slave, DeviceNet slave, Ethernet) loaded from the configuration's
// ParGen.xml at every showing and written back on OK after the checks.
#include "core/pargen/pargen.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class QScrollArea;

namespace ru {

class AppState;
class PictureButton;
class TitlePanel;

class CommunicationDialog : public QDialog {
    Q_OBJECT
public:
    explicit CommunicationDialog(AppState &state, QWidget *parent = nullptr);

    void retranslate();
    // Loads the file into the controls. False, after an error box naming the
    // file and the fault, when a file exists but cannot be read: the window
    // must not open then, or an OK would replace the file with defaults.
    bool load();
    // load, then the modal loop; Rejected without showing when it fails.
    int exec() override;
    void keepOnScreen();
    bool validate();
    void submit();
    void cancel();
    void collapseGroup(QObject *button);
    void expandGroup(QObject *button);
    void layoutGroups();

    // The values as the controls hold them, and the reverse.
    ParGen values() const;
    void setValues(const ParGen &v);

    // Expanded state of each group, kept across showings.
    bool hardwareExpanded = true;
    bool modbusExpanded = true;
    bool deviceNetExpanded = true;
    bool ethernetExpanded = true;
    // A value changed since the last load.
    bool changed = false;

private:
    QScrollArea *m_scroll;
    QWidget *m_groupsArea;

private:
    TitlePanel *P_Title;
    QLabel *L_SW_Code;
    QLabel *L_SW_Desc;

    QGroupBox *GB_Hardware_Type;
    QLabel *L_Hard_Type;
    QComboBox *CB_Hard_Type;

    QGroupBox *GB_Modbus_Slave;
    QLabel *L_Modbus_Slave_Serial;
    QComboBox *CB_Serial_Modbus_Slave;
    QLabel *L_Modbus_Slave_Baud;
    QComboBox *CB_Baud_Modbus_Slave;
    QLabel *L_Modbus_Slave_Parity;
    QComboBox *CB_Par_Modbus_Slave;
    QLabel *L_Modbus_Slave_ID_Dev;
    QLineEdit *E_ID_Modbus_Slave;
    QLabel *L_Modbus_Slave_Protocol;
    QComboBox *CB_Protocol_Modbus_Slave;

    QGroupBox *GB_DNET_Slave;
    QLabel *L_DNET_Slave_ID_Dev;
    QLineEdit *E_ID_DNET_Slave;
    QLabel *L_DNET_Slave_Baud;
    QComboBox *CB_Baud_DNET_Slave;
    QLabel *L_DNET_Slave_NByteIn;
    QLineEdit *E_NB_IN_DNET_Slave;
    QLabel *L_DNET_Slave_NByteOut;
    QLineEdit *E_NB_OUT_DNET_Slave;

    QGroupBox *GB_Ethernet;
    QLabel *L_Eth_IP;
    QLineEdit *E_Eth_IP1, *E_Eth_IP2, *E_Eth_IP3, *E_Eth_IP4;
    QLabel *L_Eth_SM;
    QLineEdit *E_Eth_SM1, *E_Eth_SM2, *E_Eth_SM3, *E_Eth_SM4;
    QCheckBox *CB_Eth_EN_GAT;
    QLineEdit *E_Eth_GAT1, *E_Eth_GAT2, *E_Eth_GAT3, *E_Eth_GAT4;

    PictureButton *Btn_Hardware_Type_Collapse, *Btn_Hardware_Type_Expande;
    PictureButton *Btn_Modbus_Slave_Collapse, *Btn_Modbus_Slave_Expande;
    PictureButton *Btn_DNET_Slave_Collapse, *Btn_DNET_Slave_Expande;
    PictureButton *Btn_Ethernet_Collapse, *Btn_Ethernet_Expande;

    PictureButton *Btn_OK;
    PictureButton *Btn_Cancel;

public:
    // The twelve Ethernet byte fields in the order "." moves through them.
    QList<QLineEdit *> ethernetChain() const;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    struct Group {
        QGroupBox *box;
        PictureButton *collapse;
        PictureButton *expand;
        bool CommunicationDialog::*visible;
        QList<QWidget *> firstRow; // would show through a collapsed box
        QWidget *last;             // bottom of an expanded box
    };
    void createContents();
    void markChanged();
    void enableGateway();
    // A field that fails its check is marked until it is edited or checked again.
    void markFault(QWidget *control, bool on);
    QList<QWidget *> faultyControls() const;
    void focusFirstField();
    void stepToNextByteField(QLineEdit *field);
    const Group *groupOf(QObject *button) const;

    AppState &m_state;
    QList<Group> m_groups;
    // The control of each parameter, in the order of parGenParameters().
    QList<QWidget *> m_controls;
};

} // namespace ru
