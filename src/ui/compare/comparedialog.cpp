#include "ui/compare/comparedialog.h"

#include "core/app/appstate.h"
#include "core/lang/texts.h"
#include "core/plant/plantfolder.h"
#include "ui/kit/look.h"
#include "ui/kit/plaintext.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ru {

namespace {

enum Column { Where, ValueA, ValueB, Note, ColumnCount };

QString shown(const QString &value, const QString &meaning)
{
    return meaning.isEmpty() ? value : QStringLiteral("%1 (%2)").arg(value, meaning);
}

// The name a side is shown under: the configuration's folder name, or for
// a bin folder its configuration's name followed by "bin".
QString sideName(const QString &folder)
{
    const QFileInfo f(QDir::cleanPath(folder));
    if (folderKind(folder) == FolderKind::BankFiles && f.fileName() == QLatin1String("bin"))
        return QFileInfo(f.path()).fileName() + QStringLiteral("/bin");
    return f.fileName();
}

} // namespace

CompareDialog::CompareDialog(AppState &state, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMaximizeButtonHint)
    , m_state(state)
{
    setObjectName(QStringLiteral("FCompare"));
    setModal(true);
    applyWindowLook(this, verdanaPt(8));

    P_Title = new TitlePanel(this, 69);
    L_SW_Code = P_Title->L_SW_Code;
    L_SW_Desc = P_Title->L_SW_Desc;
    setFittedText(L_SW_Code, m_state.productCode);

    L_Summary = newPlainLabel(this, QStringLiteral("L_Summary"));
    L_Summary->setWordWrap(true);

    Grid_Differences = new QTableWidget(0, ColumnCount, this);
    Grid_Differences->setObjectName(QStringLiteral("Grid_Differences"));
    Grid_Differences->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Differences->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_Differences->setWordWrap(false);
    Grid_Differences->verticalHeader()->setDefaultSectionSize(21);
    Grid_Differences->horizontalHeader()->setStretchLastSection(true);
    Grid_Differences->setColumnWidth(Where, 330);
    Grid_Differences->setColumnWidth(ValueA, 150);
    Grid_Differences->setColumnWidth(ValueB, 150);

    P_Button = new QWidget(this);
    P_Button->setObjectName(QStringLiteral("P_Button"));
    P_Button->setFixedHeight(40);
    Btn_Close = new PictureButton(Glyph::Ok, 20, P_Button);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setGeometry(16, 6, 110, 28);
    connect(Btn_Close, &QAbstractButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(P_Title);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(L_Summary);
    body->addWidget(Grid_Differences, 1);
    layout->addLayout(body, 1);
    layout->addWidget(P_Button);
    P_Title->setFixedHeight(69);
    resize(900, 480);
    retranslate();
}

QColor CompareDialog::differsColour()
{
    return QColor(255, 200, 140);
}

QColor CompareDialog::looksDifferentColour()
{
    return QColor(255, 243, 190);
}

void CompareDialog::retranslate()
{
    setWindowTitle(m_state.text(Text::CompareTitle));
    setFittedText(L_SW_Desc, m_state.text(Text::CompareTitle));
    Btn_Close->setText(m_state.text(Text::CompareClose));
    Grid_Differences->setHorizontalHeaderLabels({m_state.text(Text::CompareWhere), m_nameA, m_nameB,
                                                 m_state.text(Text::CompareNote)});
    fill();
}

void CompareDialog::compare(const QString &config, const QString &other)
{
    const StringTable &lang = m_state.texts;
    const FolderKind kind = folderKind(other);
    m_diff = kind == FolderKind::BankFiles ? diffWithBankFiles(config, other, false, lang)
                                           : diffConfigurations(config, other, lang);
    m_nameA = sideName(config);
    m_nameB = sideName(other);
    retranslate();
}

void CompareDialog::fill()
{
    const StringTable &lang = m_state.texts;
    Grid_Differences->clearContents();
    Grid_Differences->setRowCount(int(m_diff.differences.size()));
    for (int r = 0; r < m_diff.differences.size(); ++r) {
        const Difference &d = m_diff.differences[r];
        const QString note = differenceNote(d, lang);
        const QString cells[ColumnCount] = {d.label, shown(d.a, d.aMeaning), shown(d.b, d.bMeaning), note};
        // Spelling, a mnemonic, a value never compiled: only looks different.
        const bool real = note.isEmpty();
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            if (c == ValueA || c == ValueB)
                item->setBackground(real ? differsColour() : looksDifferentColour());
            Grid_Differences->setItem(r, c, item);
        }
    }
    QStringList lines;
    lines << lang.text(Text::CompareDifferences) + QString::number(m_diff.differences.size());
    if (const QString s = diffSummary(m_diff, lang); !s.isEmpty())
        lines << s;
    lines += m_diff.errors;
    L_Summary->setText(lines.join(u'\n'));
}

} // namespace ru
