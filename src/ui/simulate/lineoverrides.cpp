/*
 * Fills the baud and parity override boxes with an "as configured" entry first and the fixed
 * choices after it, and maps a box's index back to a value: index 0 means no override, and index i
 * means table entry i-1.
 */
#include "ui/simulate/lineoverrides.h"

#include "core/app/appstate.h"
#include "core/lang/texts.h"
#include "core/pargen/parameters.h"
#include "core/pargen/pargen.h"
#include "words/parameterwords.h"

#include <QComboBox>

#include <iterator>

namespace ru {

namespace {

const int kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// In the order of the communication parameters' parity names.
const modbus::Parity kParities[] = {modbus::Parity::None, modbus::Parity::Even, modbus::Parity::Odd};

} // namespace

void fillLineOverrides(QComboBox *baud, QComboBox *parity, const AppState &state)
{
    // currentIndex is -1 on an empty box, so the first fill selects "as configured".
    const int chosenRate = qMax(0, baud->currentIndex());
    baud->clear();
    baud->addItem(state.text(Text::TryMapAsConfigured));
    for (int b : kBauds)
        baud->addItem(QString::number(b));
    baud->setCurrentIndex(chosenRate);
    const int chosenParity = qMax(0, parity->currentIndex());
    parity->clear();
    parity->addItem(state.text(Text::TryMapAsConfigured));
    // These names come from the communication parameter, so kParities must keep their order.
    parity->addItems(shownItems(parGenParameterOf(&ParGen::Ser_Par), state.texts));
    parity->setCurrentIndex(chosenParity);
}

std::optional<int> chosenBaud(const QComboBox *baud)
{
    const int i = baud->currentIndex();
    // For example index 4 gives kBauds[3], 9600; index 0 or one past the table gives none.
    if (i <= 0 || i > int(std::size(kBauds)))
        return std::nullopt;
    return kBauds[i - 1];
}

std::optional<modbus::Parity> chosenParity(const QComboBox *parity)
{
    const int i = parity->currentIndex();
    if (i <= 0 || i > int(std::size(kParities)))
        return std::nullopt;
    return kParities[i - 1];
}

} // namespace ru
