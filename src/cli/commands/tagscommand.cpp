// tags DIR: the registers the converter serves, as the tag list a SCADA or
// a poll tool is configured from, with the poll plan they fall into.
#include "cli/commands/commands.h"

#include "core/configuration/folder.h"
#include "core/io/savefile.h"
#include "core/lang/stringtable.h"
#include "core/modbus/pollplan.h"
#include "core/modbus/slavesource.h"
#include "words/modbuswords.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace ru::cli {

namespace {

using namespace ru::modbus;

// Each 16-bit value becomes a plain JSON number, in the list's order; an empty list gives an empty
// array. It writes a tag's high and low lists.
QJsonArray numbers(const QList<quint16> &bytes)
{
    QJsonArray a;
    for (quint16 b : bytes)
        a.append(int(b));
    return a;
}

// Milliseconds to the microsecond: more digits would only show the
// floating point's noise.
double ms(double micros)
{
    // The rounding happens on the microsecond count, before the division: 1234.6 microseconds
    // becomes 1235, then 1.235 ms.
    return std::round(micros) / 1000.0;
}

// Any value other than None and Even falls to "odd".
QString parityName(Parity p)
{
    return p == Parity::None ? QStringLiteral("none") : p == Parity::Even ? QStringLiteral("even")
                                                                          : QStringLiteral("odd");
}

// The json format's document: the serial settings at the top, one object per poll-plan block, then
// one row per tag. A tag's "block" is its zero-based block index plus one, so it matches the
// "block" numbers written here.
QByteArray tagsJson(const SlaveMap &map, const PollPlan &plan, const std::vector<Tag> &tags)
{
    QJsonArray blocks;
    for (size_t i = 0; i < plan.blocks.size(); ++i) {
        const PlanBlock &b = plan.blocks[i];
        // Blocks are numbered from 1 in plan order: the third entry of plan.blocks is block 3.
        blocks.append(QJsonObject{{QStringLiteral("block"), int(i + 1)},
                                  {QStringLiteral("list"), b.list == MapList::Read ? QStringLiteral("IN") : QStringLiteral("OUT")},
                                  {QStringLiteral("function"), int(b.function)},
                                  {QStringLiteral("start"), int(b.start)},
                                  {QStringLiteral("count"), b.count},
                                  {QStringLiteral("requestCharacters"), b.requestCharacters},
                                  {QStringLiteral("answerCharacters"), b.answerCharacters},
                                  {QStringLiteral("lineMs"), ms(b.lineMicros)}});
    }
    QJsonArray rows;
    for (const Tag &t : tags) {
        const bool read = t.list == MapList::Read;
        // Every row gets the type "uint16" and the list as IN or OUT, with Read mapping to IN.
        QJsonObject o{{QStringLiteral("tag"), t.name},
                      {QStringLiteral("list"), read ? QStringLiteral("IN") : QStringLiteral("OUT")},
                      {QStringLiteral("address"), int(t.address)},
                      {QStringLiteral("reference"), conventionalReference(t.address)},
                      {QStringLiteral("functions"), tagFunctions(t)},
                      {QStringLiteral("type"), QStringLiteral("uint16")},
                      {QStringLiteral("access"), tagAccess(t)},
                      {QStringLiteral("high"), numbers(t.high)},
                      {QStringLiteral("low"), numbers(t.low)},
                      {QStringLiteral("mnemonic"), t.mnemonic},
                      {QStringLiteral("block"), t.block + 1}};
        // Only IN tags get an inputReference, the reference computed with the second argument
        // true; OUT tags carry only "reference".
        if (read)
            o.insert(QStringLiteral("inputReference"), conventionalReference(t.address, true));
        rows.append(o);
    }
    const QJsonObject doc{
        {QStringLiteral("slave"), int(map.slaveId)},
        {QStringLiteral("framing"), map.framing == Framing::Rtu ? QStringLiteral("rtu") : QStringLiteral("ascii")},
        {QStringLiteral("baud"), map.baud},
        {QStringLiteral("dataBits"), map.dataBits},
        {QStringLiteral("parity"), parityName(map.parity)},
        {QStringLiteral("stopBits"), plan.line.stopBits},
        {QStringLiteral("blocks"), blocks},
        {QStringLiteral("readMs"), ms(plan.readMicros)},
        {QStringLiteral("writeMs"), ms(plan.writeMicros)},
        {QStringLiteral("cycleMs"), ms(plan.cycleMicros())},
        {QStringLiteral("tags"), rows},
    };
    // The indented text is returned as bytes and written unchanged, to standard output or to the
    // file.
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

// Options are checked before the folder is read. csv is the format when none is given, and
// /dev/ttyUSB0 the device.
int run(CommandLine &line)
{
    const QStringList operands = line.operands();
    const QString format = line.isSet(QStringLiteral("--format")) ? line.value(QStringLiteral("--format")) : QStringLiteral("csv");
    if (format != u"csv" && format != u"json" && format != u"mbpoll")
        return usageError(QStringLiteral("--format takes csv, json or mbpoll, not '%1'").arg(format));
    const QString device = line.isSet(QStringLiteral("--device")) ? line.value(QStringLiteral("--device")) : QStringLiteral("/dev/ttyUSB0");
    // It is whether --device was given that counts, so "--device /dev/ttyS0" with the default csv
    // format ends with a usage error.
    if (line.isSet(QStringLiteral("--device")) && format != u"mbpoll")
        return usageError(QStringLiteral("--device goes with --format mbpoll"));
    const QString output = line.value(QStringLiteral("-o"));
    // An empty -o or "-" means standard output; only a real file name leads to the file checks and
    // the summary line.
    const bool toFile = !output.isEmpty() && output != u"-";

    // The folder is cleaned before its kind is checked; anything but a configuration folder is
    // reported in the chosen language and ends with Fault.
    const QString folder = QDir::cleanPath(operands.first());
    if (const FolderKind kind = folderKind(folder); kind != FolderKind::Configuration) {
        err(line.texts().words(notAConfigurationReason(folder, kind)));
        return Fault;
    }
    // The slave faults are printed even when loading succeeded; only source.ok decides whether the
    // command goes on.
    const SlaveSource source = loadConfigurationSlave(folder, false);
    for (const QString &f : slaveFaults(source, line.texts().table()))
        err(f);
    if (!source.ok) {
        err(line.texts().words(source.fault));
        return Fault;
    }
    // One poll plan serves all three formats and the summary's block count.
    const PollPlan plan = makePollPlan(source.map);
    QByteArray bytes;
    if (format == u"csv") {
        // A file is mostly opened by a spreadsheet, which takes it for
        // UTF-8 only with the mark.
        bytes = tagsCsv(makeTags(source.map, plan), plan, toFile);
    } else if (format == u"json") {
        bytes = tagsJson(source.map, plan, makeTags(source.map, plan));
    } else {
        // The commands are made before the framing check, so an ASCII map builds them and then
        // ends with Fault, writing nothing.
        const QStringList commands = mbpollCommands(source.map, plan, device);
        if (source.map.framing != Framing::Rtu) {
            err(QStringLiteral("%1 frames Modbus ASCII, which mbpoll does not speak; use --format csv or json")
                    .arg(QDir::toNativeSeparators(folder)));
            return Fault;
        }
        // The commands are joined one per line with a final line end; an empty list gives no bytes
        // at all, not a lone line end.
        bytes = commands.isEmpty() ? QByteArray() : (commands.join(u'\n') + u'\n').toUtf8();
    }
    // Standard output gets the bytes alone, with no summary line, so the output can be piped
    // straight into a tool.
    if (!toFile) {
        outBytes(bytes);
        return Ok;
    }
    // The output path is checked before anything is written; a non-empty reason ends with Fault
    // and no file is made.
    if (const QString why = line.texts().words(outputFileFault(output)); !why.isEmpty()) {
        err(why);
        return Fault;
    }
    if (const SaveResult saved = saveFileWhole(output, bytes); !saved) {
        err(line.texts().words(saved.fault()));
        return Fault;
    }
    // The summary follows a successful save; the tags are made again just to count them, giving
    // for example "out.csv: 12 tags in 3 blocks".
    out(QStringLiteral("%1: %2 tags in %3 blocks\n")
            .arg(QDir::toNativeSeparators(output))
            .arg(makeTags(source.map, plan).size())
            .arg(plan.blocks.size()));
    return Ok;
}

} // namespace

std::unique_ptr<Command> newTagsCommand()
{
    // Registers the command with one form taking exactly one DIR and three options that each take
    // a value; run receives the parsed line.
    return declare({.name = QStringLiteral("tags"),
                    .forms = {{.synopsis = QStringLiteral("DIR [--format csv|json|mbpoll] [-o FILE] [--device DEV]"),
                               .description = QStringLiteral("list every register the converter serves as a tag, with the\n"
                                                             "block of the poll plan it is read or written in"),
                               .operands = {.min = 1, .max = 1, .tooFew = QStringLiteral("tags takes one DIR")}}},
                    .options = {
                        {{QStringLiteral("--format")}, QStringLiteral("csv|json|mbpoll"), QStringLiteral("what to write (csv unless given)"), true},
                        {{QStringLiteral("-o"), QStringLiteral("--output")}, QStringLiteral("FILE"), QStringLiteral("the file to write (- or none: standard output)"), true},
                        {{QStringLiteral("--device")}, QStringLiteral("DEV"), QStringLiteral("the serial device the mbpoll commands name (/dev/ttyUSB0 unless given)"), true},
                    }},
                   run);
}

} // namespace ru::cli
