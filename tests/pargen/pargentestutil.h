/*
 * Gives the parameter tests two things: the exact bytes that writing ParGen::defaults() must
 * produce, and lookups from an element name to a ParGen member. textValue maps the 16 text
 * elements to member pointers that a test can write through. encodedValue adds the six list
 * positions and the gateway flag, and returns every value as the text the file holds. Data rows
 * can then name fields as the file does, and read results can be compared by element name.
 */
#pragma once
// Shared by the parameter tests: the bytes a configuration without file
// saves, and access to a value by its element name.
#include "core/pargen/pargen.h"

#include <QByteArray>
#include <QString>

namespace ru::test {

// writerLayout and several window tests compare whole files against these bytes, so any change to
// the writer's layout, the defaults or the trailing version comment must be made here as well.
inline const QByteArray kDefaultParGenXml =
    "<Par_Gen><Device_Type>0</Device_Type><Ser_Baud>7</Ser_Baud><Ser_Par>0</Ser_Par><Ser_ID>1</Ser_ID>"
    "<Ser_Type>1</Ser_Type><Ser_Prot>0</Ser_Prot><DN_ID>1</DN_ID><DN_Baud>2</DN_Baud>"
    "<DN_NB_IN>455</DN_NB_IN><DN_NB_OUT>455</DN_NB_OUT>"
    "<Eth_IP1>192</Eth_IP1><Eth_IP2>168</Eth_IP2><Eth_IP3>0</Eth_IP3><Eth_IP4>10</Eth_IP4>"
    "<Eth_SUB1>255</Eth_SUB1><Eth_SUB2>255</Eth_SUB2><Eth_SUB3>255</Eth_SUB3><Eth_SUB4>0</Eth_SUB4>"
    "<Eth_GAT1>192</Eth_GAT1><Eth_GAT2>168</Eth_GAT2><Eth_GAT3>0</Eth_GAT3><Eth_GAT4>1</Eth_GAT4>"
    "<Eth_EN_GAT>0</Eth_EN_GAT></Par_Gen><!--SW_VERSION = 2.003-->";

// The text value named `element`; nullptr for list and flag values.
inline QString *textValue(ParGen &v, const QString &element)
{
    // A linear table of element name and pointer to member. The match against `element` is exact
    // and case-sensitive.
    const struct {
        const char *name;
        QString ParGen::*m;
    } map[] = {{"Ser_ID", &ParGen::Ser_ID}, {"DN_ID", &ParGen::DN_ID}, {"DN_NB_IN", &ParGen::DN_NB_IN}, {"DN_NB_OUT", &ParGen::DN_NB_OUT}, {"Eth_IP1", &ParGen::Eth_IP1}, {"Eth_IP2", &ParGen::Eth_IP2}, {"Eth_IP3", &ParGen::Eth_IP3}, {"Eth_IP4", &ParGen::Eth_IP4}, {"Eth_SUB1", &ParGen::Eth_SUB1}, {"Eth_SUB2", &ParGen::Eth_SUB2}, {"Eth_SUB3", &ParGen::Eth_SUB3}, {"Eth_SUB4", &ParGen::Eth_SUB4}, {"Eth_GAT1", &ParGen::Eth_GAT1}, {"Eth_GAT2", &ParGen::Eth_GAT2}, {"Eth_GAT3", &ParGen::Eth_GAT3}, {"Eth_GAT4", &ParGen::Eth_GAT4}};
    for (const auto &e : map) {
        if (element == QLatin1String(e.name))
            return &(v.*e.m);
    }
    return nullptr;
}

// Any value by element name, as the file encodes it.
inline QString encodedValue(const ParGen &v, const QString &element)
{
    const struct {
        const char *name;
        int ParGen::*m;
    } lists[] = {{"Device_Type", &ParGen::Device_Type}, {"Ser_Baud", &ParGen::Ser_Baud}, {"Ser_Par", &ParGen::Ser_Par}, {"Ser_Type", &ParGen::Ser_Type}, {"Ser_Prot", &ParGen::Ser_Prot}, {"DN_Baud", &ParGen::DN_Baud}};
    for (const auto &e : lists) {
        if (element == QLatin1String(e.name))
            return QString::number(v.*e.m);
    }
    if (element == QLatin1String("Eth_EN_GAT"))
        return v.Eth_EN_GAT ? QStringLiteral("1") : QStringLiteral("0");
    // textValue needs a non-const ParGen, so the copy is searched instead. The found text is
    // copied out before the copy goes.
    ParGen copy = v;
    const QString *t = textValue(copy, element);
    // An unknown name gives a marker text rather than an empty string, so a misspelt element
    // cannot pass a row that expects an empty value.
    return t ? *t : QStringLiteral("<no such element>");
}

} // namespace ru::test
