/*
 * Builds the communication step as four group boxes inside a scroll area that passes under a fixed
 * title band, with OK and Cancel below the area. Each control takes its object name and list items
 * from the parameter table, and the constructor gathers the controls into m_controls in table
 * order, so values, setValues, retranslate and faultyControls all walk the table and that list
 * together by one index. exec loads the file before the window opens, and OK validates, asks about
 * map rows beyond lowered byte counts, and writes the file. Collapsing or expanding a group flips
 * its expanded member and calls layoutGroups, which restacks the boxes and sizes the window to the
 * screen.
 */
#include "ui/pargen/communicationdialog.h"

#include "core/access/accesscheck.h"
#include "core/app/appstate.h"
#include "ui/kit/everywindow.h"
#include "core/text/inttext.h"
#include "core/update/preflight.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"
#include "words/parameterwords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QValidator>
#include <QScrollArea>
#include <QScrollBar>

namespace ru {

namespace {

// Inside the groups: label column, control column, rows 34 pixels apart.
constexpr int kGroupLeft = 8;
// The group boxes' width; cornerButton places its buttons 26 pixels in from this right edge, and 8
// + 296 + 8 gives kClientWidth.
constexpr int kGroupWidth = 296;
constexpr int kClientWidth = 312;
// The title band, which the scrolling groups pass under.
constexpr int kTitleHeight = 69;
// A collapsed box keeps its title line and its corner button, which sits at y 3 with height 20 and
// so ends at 23.
constexpr int kCollapsedHeight = 26;
constexpr int kLabelX = 12;
constexpr int kFieldX = 120;
constexpr int kListWidth = 164;
constexpr int kCountWidth = 60;
constexpr int kFirstRow = 24;
constexpr int kRowStep = 34;
constexpr int kRowHeight = 21;
constexpr int kByteWidth = 52;
constexpr int kByteStep = 64;

// Row 0 starts at 24 and row 3 at 24 + 3 × 34 = 126; captions go 3 pixels lower so their text
// lines up with the control beside them.
int rowTop(int row) { return kFirstRow + row * kRowStep; }

// The controls take their names, items and captions from the table of
// parameters; only where they stand is said here.
const ParGenParameter &parameter(QAnyStringView element)
{
    // Every element name used in this file must be in the table; the assert checks it in debug
    // builds.
    const ParGenParameter *p = parGenParameter(element);
    Q_ASSERT(p);
    return *p;
}

QLabel *caption(QWidget *parent, QAnyStringView element, int x, int y)
{
    // retranslate later finds this label by the table's caption name and sets its text from the
    // label message.
    QLabel *l = newPlainLabel(parent, QLatin1String(parameter(element).caption));
    l->move(x, y);
    return l;
}

QComboBox *list(QWidget *parent, QAnyStringView element, int row)
{
    const ParGenParameter &p = parameter(element);
    auto *c = new QComboBox(parent);
    // The object name is the key the constructor uses to find this control again for m_controls.
    c->setObjectName(QLatin1String(p.control));
    c->setEditable(false);
    // These are the table's items; retranslate replaces their shown text when the parameter has
    // item texts.
    c->addItems(p.items());
    c->setGeometry(kFieldX, rowTop(row), kListWidth, kRowHeight);
    return c;
}

QLineEdit *field(QWidget *parent, QAnyStringView element, const QRect &r)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(parameter(element).control));
    e->setGeometry(r);
    return e;
}

// An address byte as it is typed: up to three digits, 0 to 255. A text from
// the file stays as it was until the field is edited.
class ByteValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Empty is Intermediate so a field can be cleared while typing. Examples: "25" and "007" are
    // Acceptable, "256" is Invalid, "1234" fails on length, and "1a" fails on the digit test.
    State validate(QString &input, int &) const override
    {
        if (input.isEmpty())
            return Intermediate;
        if (input.size() > 3)
            return Invalid;
        for (QChar c : input)
            if (c < u'0' || c > u'9')
                return Invalid;
        // At most three digits reach toInt, so the value is at most 999 and cannot overflow.
        return input.toInt() <= 255 ? Acceptable : Invalid;
    }
};

PictureButton *cornerButton(QWidget *group, const QString &name, Glyph glyph)
{
    auto *b = new PictureButton(glyph, 14, group);
    b->setObjectName(name);
    // Both buttons of a group share this spot at x 270, and only one of the two is shown at a
    // time.
    b->setGeometry(kGroupWidth - 26, 3, 20, 20);
    return b;
}

void setIndex(QComboBox *c, int index)
{
    // An index outside the list, such as 9 in a four-item list, leaves nothing selected, and
    // values() then reads -1 back.
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

} // namespace

CommunicationDialog::CommunicationDialog(AppState &state, QWidget *parent)
    : QDialog(parent, kFixedDialogFlags)
    , m_state(state)
{
    setObjectName(QStringLiteral("FParGen"));
    setModal(true);
    applyWindowLook(this, verdanaPt(8));

    // The title is 69 pixels high (kTitleHeight); the groups start at 70, just below it.
    P_Title = new TitlePanel(this, 69);
    P_Title->setGeometry(0, 0, kClientWidth, 69);
    L_SW_Code = P_Title->L_SW_Code;
    L_SW_Desc = P_Title->L_SW_Desc;

    // The groups scroll under the title when the screen is too short for
    // them; OK and Cancel stay below, always in sight. The area starts at
    // the window's top, so the groups keep their places in it, and the
    // title band covers its first lines.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("SA_Groups"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The groups area is not sized by the scroll area; layoutGroups resizes it to the stacked
    // boxes.
    m_scroll->setWidgetResizable(false);
    m_scroll->move(0, 0);
    m_groupsArea = new QWidget;
    m_groupsArea->setObjectName(QStringLiteral("P_Groups"));
    m_scroll->setWidget(m_groupsArea);
    // The title band is filled and raised above the scroll area so that groups scrolled under it
    // do not show through.
    P_Title->setAutoFillBackground(true);
    P_Title->raise();

    auto group = [this](const char *name) {
        auto *g = new QGroupBox(m_groupsArea);
        g->setObjectName(QLatin1String(name));
        // This is only a starting place; layoutGroups sets the real top and height of each box.
        g->setGeometry(kGroupLeft, 70, kGroupWidth, kCollapsedHeight);
        return g;
    };

    GB_Hardware_Type = group("GB_Hardware_Type");
    L_Hard_Type = caption(GB_Hardware_Type, "Device_Type", kLabelX, rowTop(0) + 3);
    CB_Hard_Type = list(GB_Hardware_Type, "Device_Type", 0);

    GB_Modbus_Slave = group("GB_Modbus_Slave");
    L_Modbus_Slave_Serial = caption(GB_Modbus_Slave, "Ser_Type", kLabelX, rowTop(0) + 3);
    CB_Serial_Modbus_Slave = list(GB_Modbus_Slave, "Ser_Type", 0);
    L_Modbus_Slave_Baud = caption(GB_Modbus_Slave, "Ser_Baud", kLabelX, rowTop(1) + 3);
    CB_Baud_Modbus_Slave = list(GB_Modbus_Slave, "Ser_Baud", 1);
    L_Modbus_Slave_Parity = caption(GB_Modbus_Slave, "Ser_Par", kLabelX, rowTop(2) + 3);
    CB_Par_Modbus_Slave = list(GB_Modbus_Slave, "Ser_Par", 2);
    L_Modbus_Slave_ID_Dev = caption(GB_Modbus_Slave, "Ser_ID", kLabelX, rowTop(3) + 3);
    E_ID_Modbus_Slave = field(GB_Modbus_Slave, "Ser_ID", QRect(kFieldX, rowTop(3), kListWidth, kRowHeight));
    L_Modbus_Slave_Protocol = caption(GB_Modbus_Slave, "Ser_Prot", kLabelX, rowTop(4) + 3);
    CB_Protocol_Modbus_Slave = list(GB_Modbus_Slave, "Ser_Prot", 4);

    GB_DNET_Slave = group("GB_DNET_Slave");
    L_DNET_Slave_ID_Dev = caption(GB_DNET_Slave, "DN_ID", kLabelX, rowTop(0) + 3);
    E_ID_DNET_Slave = field(GB_DNET_Slave, "DN_ID", QRect(kFieldX, rowTop(0), kListWidth, kRowHeight));
    L_DNET_Slave_Baud = caption(GB_DNET_Slave, "DN_Baud", kLabelX, rowTop(1) + 3);
    CB_Baud_DNET_Slave = list(GB_DNET_Slave, "DN_Baud", 1);
    L_DNET_Slave_NByteIn = caption(GB_DNET_Slave, "DN_NB_IN", kLabelX, rowTop(2) + 3);
    E_NB_IN_DNET_Slave = field(GB_DNET_Slave, "DN_NB_IN", QRect(kFieldX, rowTop(2), kCountWidth, kRowHeight));
    L_DNET_Slave_NByteOut = caption(GB_DNET_Slave, "DN_NB_OUT", kLabelX, rowTop(3) + 3);
    E_NB_OUT_DNET_Slave = field(GB_DNET_Slave, "DN_NB_OUT", QRect(kFieldX, rowTop(3), kCountWidth, kRowHeight));

    // Ethernet: a caption line over four byte fields joined by "." labels.
    GB_Ethernet = group("GB_Ethernet");
    // Four fields 52 wide at steps of 64, with a "." label in each 12-pixel gap. For i = 1 the
    // field starts at 12 + 64 = 76 and the dot spans 64 to 76.
    auto byteRow = [this](const char *base, int top) {
        QList<QLineEdit *> r;
        for (int i = 0; i < 4; ++i) {
            // For example "Eth_IP" and i = 0 give "Eth_IP1", the table element of the first byte.
            const QString element = QLatin1String(base) + QString::number(i + 1);
            r << field(GB_Ethernet, element, QRect(kLabelX + i * kByteStep, top, kByteWidth, kRowHeight));
            if (i > 0) {
                QLabel *dot = newPlainLabel(GB_Ethernet);
                dot->setText(QStringLiteral("."));
                dot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
                dot->setGeometry(kLabelX + i * kByteStep - (kByteStep - kByteWidth), top, kByteStep - kByteWidth,
                                 kRowHeight - 3);
            }
        }
        return r;
    };
    // The caption line uses the first byte's parameter for its label.
    L_Eth_IP = caption(GB_Ethernet, "Eth_IP1", kLabelX, kFirstRow);
    const auto ip = byteRow("Eth_IP", kFirstRow + 18);
    L_Eth_SM = caption(GB_Ethernet, "Eth_SUB1", kLabelX, kFirstRow + 48);
    const auto sm = byteRow("Eth_SUB", kFirstRow + 66);
    // The checkbox gets no text here; retranslate sets its text from the table.
    CB_Eth_EN_GAT = new QCheckBox(GB_Ethernet);
    CB_Eth_EN_GAT->setObjectName(QLatin1String(parameter("Eth_EN_GAT").control));
    CB_Eth_EN_GAT->move(kLabelX, kFirstRow + 94);
    const auto gat = byteRow("Eth_GAT", kFirstRow + 114);
    E_Eth_IP1 = ip[0], E_Eth_IP2 = ip[1], E_Eth_IP3 = ip[2], E_Eth_IP4 = ip[3];
    E_Eth_SM1 = sm[0], E_Eth_SM2 = sm[1], E_Eth_SM3 = sm[2], E_Eth_SM4 = sm[3];
    E_Eth_GAT1 = gat[0], E_Eth_GAT2 = gat[1], E_Eth_GAT3 = gat[2], E_Eth_GAT4 = gat[3];
    // The filter turns "." into a step to the next byte, and the validator limits what is typed
    // into each of the twelve fields.
    for (QLineEdit *e : ethernetChain()) {
        e->installEventFilter(this);
        e->setValidator(new ByteValidator(e));
    }
    // This order is what every index into m_controls relies on, so each table control must already
    // exist at this point.
    for (const ParGenParameter &p : parGenParameters()) {
        m_controls << findChild<QWidget *>(QLatin1String(p.control));
        Q_ASSERT(m_controls.last());
    }

    Btn_Hardware_Type_Collapse = cornerButton(GB_Hardware_Type, QStringLiteral("Btn_Hardware_Type_Collapse"), Glyph::Collapse);
    Btn_Hardware_Type_Expande = cornerButton(GB_Hardware_Type, QStringLiteral("Btn_Hardware_Type_Expande"), Glyph::Expand);
    Btn_Modbus_Slave_Collapse = cornerButton(GB_Modbus_Slave, QStringLiteral("Btn_Modbus_Slave_Collapse"), Glyph::Collapse);
    Btn_Modbus_Slave_Expande = cornerButton(GB_Modbus_Slave, QStringLiteral("Btn_Modbus_Slave_Expande"), Glyph::Expand);
    Btn_DNET_Slave_Collapse = cornerButton(GB_DNET_Slave, QStringLiteral("Btn_DNET_Slave_Collapse"), Glyph::Collapse);
    Btn_DNET_Slave_Expande = cornerButton(GB_DNET_Slave, QStringLiteral("Btn_DNET_Slave_Expande"), Glyph::Expand);
    Btn_Ethernet_Collapse = cornerButton(GB_Ethernet, QStringLiteral("Btn_Ethernet_Collapse"), Glyph::Collapse);
    Btn_Ethernet_Expande = cornerButton(GB_Ethernet, QStringLiteral("Btn_Ethernet_Expande"), Glyph::Expand);

    // firstRow names the widgets of row 0, which would show inside a 26-pixel collapsed box. last
    // is the control whose bottom edge sets the expanded height.
    m_groups = {
        {GB_Hardware_Type, Btn_Hardware_Type_Collapse, Btn_Hardware_Type_Expande, &CommunicationDialog::hardwareExpanded, {L_Hard_Type, CB_Hard_Type}, CB_Hard_Type},
        {GB_Modbus_Slave, Btn_Modbus_Slave_Collapse, Btn_Modbus_Slave_Expande, &CommunicationDialog::modbusExpanded, {L_Modbus_Slave_Serial, CB_Serial_Modbus_Slave}, CB_Protocol_Modbus_Slave},
        {GB_DNET_Slave, Btn_DNET_Slave_Collapse, Btn_DNET_Slave_Expande, &CommunicationDialog::deviceNetExpanded, {L_DNET_Slave_ID_Dev, E_ID_DNET_Slave}, E_NB_OUT_DNET_Slave},
        {GB_Ethernet, Btn_Ethernet_Collapse, Btn_Ethernet_Expande, &CommunicationDialog::ethernetExpanded, {L_Eth_IP}, E_Eth_GAT4},
    };
    for (const Group &g : m_groups) {
        // Each lambda captures its own button, and groupOf maps it back to its group.
        connect(g.collapse, &QAbstractButton::clicked, this, [this, b = g.collapse] { collapseGroup(b); });
        connect(g.expand, &QAbstractButton::clicked, this, [this, b = g.expand] { expandGroup(b); });
    }

    Btn_OK = new PictureButton(Glyph::Ok, 20, this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel = new PictureButton(Glyph::Cancel, 20, this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    connect(Btn_OK, &QAbstractButton::clicked, this, &CommunicationDialog::submit);
    setDefaultButton(this, Btn_OK);
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &CommunicationDialog::cancel);

    // setValues also fires these signals, so every caller that loads values clears changed
    // afterwards.
    for (QComboBox *c : findChildren<QComboBox *>())
        connect(c, &QComboBox::currentIndexChanged, this, &CommunicationDialog::markChanged);
    for (QLineEdit *e : findChildren<QLineEdit *>())
        connect(e, &QLineEdit::textChanged, this, &CommunicationDialog::markChanged);
    connect(CB_Eth_EN_GAT, &QCheckBox::toggled, this, &CommunicationDialog::markChanged);
    // Without the gateway its fields rest; their texts are kept and saved.
    connect(CB_Eth_EN_GAT, &QCheckBox::toggled, this, &CommunicationDialog::enableGateway);
    // A mark goes once its field is edited.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        connect(e, &QLineEdit::textEdited, this, [this, e] { markFault(e, false); });

    createContents();
}

void CommunicationDialog::createContents()
{
    setFittedText(L_SW_Code, m_state.productCode);
    for (const Group &g : m_groups) {
        // All groups start expanded. createContents runs only from the constructor, so later
        // showings keep whatever state the user left.
        this->*g.visible = true;
        g.collapse->show();
        g.expand->hide();
    }
    layoutGroups();
    retranslate();
    // The texts follow any later change of language.
    connect(&m_state, &AppState::languageChanged, this, &CommunicationDialog::retranslate);
    setValues(ParGen::defaults());
    // Cleared last because setValues marked the form changed.
    changed = false;
}

void CommunicationDialog::retranslate()
{
    const AppState &s = m_state;
    setLiteralWindowTitle(this, s.text(Text::CommunicationTitle));
    setFittedText(L_SW_Desc, s.text(Text::CommunicationDescription));
    Btn_OK->setText(s.text(Text::CommunicationOk));
    Btn_OK->setToolTip(s.text(Text::CommunicationOkHint));
    Btn_Cancel->setText(s.text(Text::CommunicationCancel));
    Btn_Cancel->setToolTip(s.text(Text::CommunicationCancelHint));
    // i walks m_controls in step with the table.
    qsizetype i = 0;
    for (const ParGenParameter &p : parGenParameters()) {
        QWidget *control = m_controls[i++];
        // The box is found from the control's parent, so a group holding several parameters has
        // its title set once for each of them.
        if (auto *box = qobject_cast<QGroupBox *>(control->parentWidget()))
            box->setTitle(literalMnemonicText(s.text(p.groupMessage)));
        // A parameter without a caption, such as a byte field after the first, has no label to
        // update.
        if (p.caption)
            setFittedText(findChild<QLabel *>(QLatin1String(p.caption)), s.text(p.labelMessage));
        if (auto *box = qobject_cast<QCheckBox *>(control)) {
            box->setText(literalMnemonicText(s.text(p.labelMessage)));
            // The box is resized so that its width fits the new text.
            box->adjustSize();
        }
        if (p.hintMessage)
            control->setToolTip(s.text(p.hintMessage));
        // Only the first min(count, items) entries are renamed, so a short text list leaves the
        // rest as they were.
        if (auto *box = qobject_cast<QComboBox *>(control); box && p.itemText) {
            const QStringList items = shownItems(p, s.texts);
            for (int k = 0; k < box->count() && k < items.size(); ++k)
                box->setItemText(k, items[k]);
        }
    }
    for (const Group &g : m_groups) {
        g.collapse->setToolTip(s.text(Text::CollapseHint));
        g.expand->setToolTip(s.text(Text::ExpandHint));
    }
}

QList<QLineEdit *> CommunicationDialog::ethernetChain() const
{
    return {E_Eth_IP1, E_Eth_IP2, E_Eth_IP3, E_Eth_IP4, E_Eth_SM1, E_Eth_SM2,
            E_Eth_SM3, E_Eth_SM4, E_Eth_GAT1, E_Eth_GAT2, E_Eth_GAT3, E_Eth_GAT4};
}

// Member pointers pick the field of ParGen for each parameter. The static_cast relies on each kind
// matching the control made for it.
ParGen CommunicationDialog::values() const
{
    ParGen v;
    qsizetype i = 0;
    for (const ParGenParameter &p : parGenParameters()) {
        QWidget *control = m_controls[i++];
        switch (p.kind) {
        case ParameterKind::List:
            // This is -1 when nothing is selected, for example after setIndex got an index out of
            // range.
            v.*p.list = static_cast<QComboBox *>(control)->currentIndex();
            break;
        case ParameterKind::Text:
            v.*p.text = static_cast<QLineEdit *>(control)->text();
            break;
        case ParameterKind::Flag:
            v.*p.flag = static_cast<QCheckBox *>(control)->isChecked();
            break;
        }
    }
    return v;
}

void CommunicationDialog::setValues(const ParGen &v)
{
    qsizetype i = 0;
    for (const ParGenParameter &p : parGenParameters()) {
        QWidget *control = m_controls[i++];
        switch (p.kind) {
        case ParameterKind::List:
            setIndex(static_cast<QComboBox *>(control), v.*p.list);
            break;
        case ParameterKind::Text:
            static_cast<QLineEdit *>(control)->setText(v.*p.text);
            break;
        case ParameterKind::Flag:
            static_cast<QCheckBox *>(control)->setChecked(v.*p.flag);
            break;
        }
    }
    // setChecked emits toggled only when the state changes, so the gateway fields are set here
    // directly to match the loaded flag.
    enableGateway();
}

void CommunicationDialog::enableGateway()
{
    for (QLineEdit *e : {E_Eth_GAT1, E_Eth_GAT2, E_Eth_GAT3, E_Eth_GAT4}) {
        // The fields are disabled when the checkbox is off, and a disabled field also loses any
        // mark.
        e->setEnabled(CB_Eth_EN_GAT->isChecked());
        if (!e->isEnabled())
            markFault(e, false);
    }
}

void CommunicationDialog::markFault(QWidget *control, bool on)
{
    // An unset property reads false, so a control that was never marked ignores an unmark and its
    // palette is left alone.
    if (control->property("fault").toBool() == on)
        return;
    control->setProperty("fault", on);
    if (on) {
        QPalette p = control->palette();
        p.setColor(QPalette::Base, QColor(0xFF, 0xD4, 0xCC));
        p.setColor(QPalette::Text, QColor(0x70, 0x10, 0x00));
        control->setPalette(p);
    } else {
        control->setPalette(QPalette()); // the window's again
    }
}

// Each parameter's own check runs on the current values; the result keeps table order, so the
// first entry is the first failing control in the form.
QList<QWidget *> CommunicationDialog::faultyControls() const
{
    QList<QWidget *> r;
    const ParGen v = values();
    qsizetype i = 0;
    for (const ParGenParameter &p : parGenParameters()) {
        QWidget *control = m_controls[i++];
        if (p.fails(v))
            r << control;
    }
    return r;
}

bool CommunicationDialog::load()
{
    // exec calls this before the window is shown, so the error box then goes to the parent window,
    // unless there is none.
    const Result<ParGenLoad> load = readParGen(m_state.parGenFile);
    if (!load) {
        MessageBox::error(isVisible() || !parentWidget() ? this : parentWidget(), m_state.text(load.fault()));
        return false;
    }
    setValues(load->values);
    // Marks left from the last showing are cleared.
    for (QWidget *control : m_controls)
        markFault(control, false);
    // Last: setting the fields raised their change events.
    changed = false;
    return true;
}

int CommunicationDialog::exec()
{
    if (!load())
        return Rejected;
    return QDialog::exec();
}

void CommunicationDialog::focusFirstField()
{
    // The first field of the reading order, whatever had the focus when
    // the window last closed.
    for (QWidget *w = m_groupsArea->nextInFocusChain(); w && w != m_groupsArea; w = w->nextInFocusChain()) {
        if (!m_groupsArea->isAncestorOf(w))
            continue;
        // Only a widget that takes Tab focus, is visible and enabled, and passes focus to no proxy
        // is taken.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled() && !w->focusProxy()) {
            w->setFocus(Qt::OtherFocusReason);
            m_scroll->ensureWidgetVisible(w);
            return;
        }
    }
}

void CommunicationDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The screen is known now: the form fits it, then is centred on it.
    layoutGroups();
    centreOnScreen(this);
    // Spontaneous shows, such as a restore from minimised, leave the focus where it was.
    if (!e->spontaneous())
        focusFirstField();
}

bool CommunicationDialog::event(QEvent *e)
{
    const bool r = QDialog::event(e);
    // Runs after the base handling, each time the window becomes active.
    if (e->type() == QEvent::WindowActivate)
        keepOnScreen();
    return r;
}

void CommunicationDialog::keepOnScreen()
{
    // Centred, a tall window can start above a small screen's top edge.
    QScreen *screen = this->screen();
    // With no screen the top is taken as 0. For example, a frame top of -40 on a screen starting
    // at 0 is moved down to 0.
    const int top = screen ? screen->geometry().top() : 0;
    const QRect frame = frameGeometry();
    if (frame.top() < top)
        move(frame.left(), top);
}

bool CommunicationDialog::validate()
{
    // Every fault at once, in the order of the checks: each field marked,
    // the first one focused, so a second OK is not needed to find the next.
    const QList<int> messages = allParGenFaults(values());
    // Messages and marks both come from the same current values, so they agree.
    const QList<QWidget *> faulty = faultyControls();
    // Every control is marked or unmarked, so marks from an earlier OK that now pass are cleared.
    for (QWidget *control : m_controls)
        markFault(control, faulty.contains(control));
    if (messages.isEmpty())
        return true;
    QStringList texts;
    for (int message : messages)
        texts << m_state.text(message);
    MessageBox::error(this, texts.join(QLatin1Char('\n')));
    // value(0) gives null when no control failed, and then only the message box shows.
    if (QWidget *first = faulty.value(0)) {
        // A collapsed group opens to show its field.
        for (const Group &g : m_groups)
            if (g.box->isAncestorOf(first) && !(this->*g.visible))
                expandGroup(g.expand);
        first->setFocus(Qt::OtherFocusReason);
        m_scroll->ensureWidgetVisible(first);
        if (auto *edit = qobject_cast<QLineEdit *>(first))
            edit->selectAll();
    }
    return false;
}

namespace {

// A lowered byte count leaves rows of the map naming bytes it no longer has;
// said at OK, not first at the update.
bool confirmRowsBeyondCounts(QWidget *parent, const AppState &state, const ParGen &now)
{
    const Result<ParGenLoad> read = readParGen(state.parGenFile);
    // With an unreadable file the comparison is made against the defaults.
    const ParGen before = read ? read->values : ParGen::defaults();
    // kDefaultByteCount is the fallback when the text does not give a count.
    const int in = intTextOr(now.DN_NB_IN, kDefaultByteCount);
    const int out = intTextOr(now.DN_NB_OUT, kDefaultByteCount);
    // Only a lowered count asks anything. For example, going from 16 to 8 input bytes asks, while
    // raising a count never does.
    const bool lowered = in < intTextOr(before.DN_NB_IN, kDefaultByteCount)
                         || out < intTextOr(before.DN_NB_OUT, kDefaultByteCount);
    if (!lowered)
        return true;
    // The access file is read for rows that name bytes past the new counts.
    const RowsBeyond beyond = rowsBeyond(state.accessFile, in, out);
    QStringList said;
    if (beyond.read > 0)
        said << state.text(Text::MapBeyondReadCount).arg(beyond.read).arg(in);
    if (beyond.write > 0)
        said << state.text(Text::MapBeyondWriteCount).arg(beyond.write).arg(out);
    // A lowered count with no row beyond it saves without asking.
    if (said.isEmpty())
        return true;
    return MessageBox::confirm(parent, said.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
                                           + state.text(Text::MapBeyondSaveQuestion));
}

} // namespace

void CommunicationDialog::submit()
{
    // Validation comes first, so the question about map rows is only asked for values that pass
    // their checks.
    if (!validate())
        return;
    if (!confirmRowsBeyondCounts(this, m_state, values()))
        return;
    // If writing fails, the error is shown and the dialog stays open with the user's values.
    const SaveResult saved = writeParGen(m_state.parGenFile, values());
    if (!saved) {
        MessageBox::error(this, m_state.text(saved.fault()));
        return;
    }
    accept();
}

void CommunicationDialog::cancel()
{
    // An unchanged form closes without asking.
    if (changed && !MessageBox::confirm(this, m_state.text(Text::CommunicationDiscardQuestion)))
        return;
    reject();
}

void CommunicationDialog::keyPressEvent(QKeyEvent *e)
{
    // Escape is the Cancel button, so changes are not dropped unasked.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        cancel();
        return;
    }
    QDialog::keyPressEvent(e);
}

void CommunicationDialog::markChanged()
{
    changed = true;
}

bool CommunicationDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        if (auto *f = qobject_cast<QLineEdit *>(o)) {
            auto *ke = static_cast<QKeyEvent *>(e);
            // Any key whose text is "." on one of the twelve filtered fields is consumed, so it
            // never reaches the field.
            if (ke->text() == QLatin1String(".")) {
                stepToNextByteField(f);
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void CommunicationDialog::stepToNextByteField(QLineEdit *f)
{
    // "." steps to the next byte field like in a dotted address; it is
    // never typed into a field.
    const QList<QLineEdit *> chain = ethernetChain();
    const int i = chain.indexOf(f);
    // A "." in the last gateway byte, or in a field outside the chain, does nothing.
    if (i < 0 || i + 1 >= chain.size())
        return;
    QLineEdit *next = chain[i + 1];
    // There is no skipping ahead: with the gateway off, a "." in the fourth mask byte stays put
    // because the first gateway byte is disabled.
    if (next->isEnabled() && next->isVisible() && (next->focusPolicy() & Qt::TabFocus))
        next->setFocus(Qt::TabFocusReason);
}

// The pointer points into m_groups and stays valid while that list is not changed.
const CommunicationDialog::Group *CommunicationDialog::groupOf(QObject *button) const
{
    for (const Group &g : m_groups) {
        if (g.collapse == button || g.expand == button)
            return &g;
    }
    return nullptr;
}

void CommunicationDialog::collapseGroup(QObject *button)
{
    const Group *g = groupOf(button);
    if (!g)
        return;
    // Collapse sets the box height before layoutGroups, which uses the current height for
    // collapsed groups.
    g->box->resize(kGroupWidth, kCollapsedHeight);
    // Lower rows are clipped by the 26-pixel box; row 0 at y 24 would still peek through, so it is
    // hidden.
    for (QWidget *w : g->firstRow)
        w->hide();
    g->collapse->hide();
    g->expand->show();
    this->*g->visible = false;
    layoutGroups();
}

void CommunicationDialog::expandGroup(QObject *button)
{
    const Group *g = groupOf(button);
    if (!g)
        return;
    // No resize is needed here; layoutGroups takes the expanded height from the group's last
    // control.
    for (QWidget *w : g->firstRow)
        w->show();
    g->collapse->show();
    g->expand->hide();
    this->*g->visible = true;
    layoutGroups();
}

void CommunicationDialog::layoutGroups()
{
    // 70 is just below the 69-pixel title band.
    int top = 70;
    for (const Group &g : m_groups) {
        // For example, the hardware list at top 24 with height 21 has bottom 44, so the box height
        // is 44 + 1 + 15 = 60.
        const int height = this->*g.visible ? g.last->geometry().bottom() + 1 + 15 : g.box->height();
        g.box->setGeometry(kGroupLeft, top, kGroupWidth, height);
        // A box at 70 with height 60 has bottom 129, so the next box starts at 136, leaving a
        // 6-pixel gap.
        top = g.box->geometry().bottom() + 1 + 6;
    }
    // The area's height comes from the Ethernet box, which is the last one in m_groups.
    const int groupsHeight = GB_Ethernet->geometry().bottom() + 1;
    m_groupsArea->resize(kClientWidth, groupsHeight);
    // The whole form where the screen has room, else as much as it shows.
    int shown = groupsHeight;
    int width = kClientWidth;
    if (QScreen *screen = this->screen()) {
        // Before the window is first shown the frame can read smaller than the client, hence the
        // qMax.
        const int frame = frameGeometry().height() - height();
        // The 54 pixels kept back are the button band below the area, matching the bottom + 54
        // client height.
        const int most = screen->availableGeometry().height() - qMax(frame, 0) - 54;
        if (shown > most) {
            // At least 69 + 80 = 149 pixels are shown, and the window widens by the scroll bar's
            // width so the groups keep their width.
            shown = qMax(kTitleHeight + 80, most);
            width += m_scroll->verticalScrollBar()->sizeHint().width();
        }
    }
    m_scroll->resize(width, shown);
    const int bottom = shown;
    // At width 312, OK starts at 312 − 236 = 76 and Cancel at 194, both 13 pixels below the area.
    Btn_OK->setGeometry(width - 8 - 110 - 8 - 110, bottom + 13, 110, 28);
    Btn_Cancel->setGeometry(width - 8 - 110, bottom + 13, 110, 28);
    P_Title->resize(width, 69);
    setFixedClientSize(this, width, bottom + 54);
}

} // namespace ru
