/*
 * Converts the core's check faults, comparison differences and decoded bank files into JSON
 * objects with fixed key names, and prints a finished document indented on standard output. Texts
 * go through the given string table, except a bank file's field meanings and faults, which use the
 * built-in texts. Most optional keys are added only when they hold something, so a reader meets an
 * absent key rather than an empty string or a zero line number. The two add functions fill an
 * entry the caller already made, which keeps the keys naming the compared or decoded files out of
 * this code.
 */
#include "cli/json.h"

#include "cli/output.h"
#include "core/configuration/configurationfolder.h"
#include "core/image/bankdecode.h"
#include "core/configuration/compare.h"
#include "core/configuration/check.h"
#include "core/lang/faulttext.h"
#include "words/comparewords.h"
#include "words/checkwords.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace ru::cli {

void printJson(const QJsonObject &doc)
{
    out(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented)));
}

QJsonObject checkFaultJson(const CheckFault &c, const StringTable &lang)
{
    // A message that tests false is written as null rather than as a value.
    QJsonObject o{{QStringLiteral("file"), c.file},
                  {QStringLiteral("message"), c.message ? QJsonValue(c.message) : QJsonValue()},
                  {QStringLiteral("text"), checkFaultText(lang, c)}};
    if (!c.element.isEmpty())
        o.insert(QStringLiteral("element"), c.element);
    // A line number, and a field when one is named, appear only when the fault names a list.
    if (!c.list.isEmpty()) {
        o.insert(QStringLiteral("list"), c.list);
        o.insert(QStringLiteral("line"), c.line);
        if (!c.field.isEmpty())
            o.insert(QStringLiteral("field"), c.field);
    }
    return o;
}

QJsonObject differenceJson(const Difference &d, const StringTable &lang)
{
    QJsonObject o{{QStringLiteral("section"), QLatin1String(sectionName(d.section))},
                  {QStringLiteral("kind"), QLatin1String(kindName(d.kind))},
                  {QStringLiteral("path"), d.path},
                  {QStringLiteral("label"), d.label},
                  {QStringLiteral("a"), d.a},
                  {QStringLiteral("b"), d.b},
                  {QStringLiteral("affectsImages"), d.affectsImages}};
    if (!d.aMeaning.isEmpty())
        o.insert(QStringLiteral("aMeaning"), d.aMeaning);
    if (!d.bMeaning.isEmpty())
        o.insert(QStringLiteral("bMeaning"), d.bMeaning);
    // A line number is written only when it is positive; zero or less leaves the key out.
    if (d.lineA > 0)
        o.insert(QStringLiteral("lineA"), d.lineA);
    if (d.lineB > 0)
        o.insert(QStringLiteral("lineB"), d.lineB);
    if (const QString note = differenceNote(d, lang); !note.isEmpty())
        o.insert(QStringLiteral("note"), note);
    return o;
}

void addConfigDiffJson(QJsonObject &c, const ConfigDiff &diff, const QString &summary, const StringTable &lang)
{
    QJsonArray differences;
    for (const Difference &d : diff.differences)
        differences.append(differenceJson(d, lang));
    // The mode and status come first; then configuration comparisons get an "images" object, while
    // bank-file comparisons get "bankFiles".
    c.insert(QStringLiteral("mode"), diff.mode == ConfigDiff::Mode::Configurations ? QStringLiteral("configurations")
                                                                                   : QStringLiteral("bankFiles"));
    c.insert(QStringLiteral("status"), diff.equal() ? QStringLiteral("equal") : QStringLiteral("different"));
    if (diff.mode == ConfigDiff::Mode::Configurations) {
        QJsonObject images{{QStringLiteral("known"), diff.imagesKnown}};
        // The per-bank verdicts appear only when the images are known; otherwise "images" holds
        // just known: false.
        if (diff.imagesKnown) {
            images.insert(ConfigurationFolder::kBank1Name, diff.bank1Differs ? QStringLiteral("differ") : QStringLiteral("same"));
            images.insert(ConfigurationFolder::kBank2Name, diff.bank2Differs ? QStringLiteral("differ") : QStringLiteral("same"));
        }
        c.insert(QStringLiteral("images"), images);
    } else if (diff.errors.isEmpty()) {
        c.insert(QStringLiteral("bankFiles"), diff.differences.isEmpty() ? QStringLiteral("fresh") : QStringLiteral("stale"));
    }
    if (!summary.isEmpty())
        c.insert(QStringLiteral("summary"), summary);
    c.insert(QStringLiteral("differences"), differences);
    QJsonArray errors;
    // "errors" is always present, an empty array when the comparison had none.
    for (const ru::Fault &e : diff.errors)
        errors.append(faultText(lang, e));
    c.insert(QStringLiteral("errors"), errors);
}

void addBankDescriptionJson(QJsonObject &f, const BankDescription &d, qsizetype size)
{
    QJsonArray fields;
    for (const BankField &field : d.fields) {
        QJsonObject o{{QStringLiteral("name"), field.name}, {QStringLiteral("value"), field.value}};
        if (!field.meaning.isEmpty())
            o.insert(QStringLiteral("meaning"), builtinPhraseText(field.meaning));
        fields.append(o);
    }
    // The kind is written as the bank file's name in the configuration folder, one of the two bank
    // names.
    f.insert(QStringLiteral("kind"), QString(d.kind == BankDescription::Kind::Bank1 ? ConfigurationFolder::kBank1Name
                                                                                    : ConfigurationFolder::kBank2Name));
    f.insert(QStringLiteral("size"), size);
    f.insert(QStringLiteral("fields"), fields);
    QJsonArray faults;
    for (const ru::Fault &fault : d.faults)
        faults.append(builtinFaultText(fault));
    f.insert(QStringLiteral("faults"), faults);
}

} // namespace ru::cli
