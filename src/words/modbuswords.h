#pragma once
// The virtual converter's words: what the slave was asked and answered, and
// why a configuration or bank file it would serve fails the checks.
#include "core/modbus/registerlogic.h"
#include "core/modbus/slavesource.h"

namespace ru {
class StringTable;
}

namespace ru::modbus {

// Texts for the request log, in the language of `lang`.
QString functionName(quint8 function, const StringTable &lang);
QString describeRequest(QByteArrayView pdu, const StringTable &lang);
QString describeAnswer(const Answer &answer, const StringTable &lang);
QString reasonText(const Answer &answer, const StringTable &lang);
// "register 100 ← input bytes 1 (high), 2 (low)", one entry a register the
// request touches (at most `limit`, then "…").
QStringList describeMapping(const SlaveMap &map, QByteArrayView pdu, const StringTable &lang, int limit = 8);

// The faults the checks found in what `source` serves, one line each:
// "FILE: reason".
QStringList slaveFaults(const SlaveSource &source, const StringTable &lang);

} // namespace ru::modbus
