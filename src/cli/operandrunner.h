#pragma once
// What the commands on several folders or files share: each operand in
// turn, its lines under its name once there are several, the refusal of a
// folder that is not a configuration, the worst exit status of them all,
// and with --json one document around the operands' entries.
#include "cli/command.h"
#include "cli/output.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ru::cli {

// Prints the lines of one operand.
struct Reporter {
    bool several = false;
    QString name;
    QString prefix() const { return several ? name + QStringLiteral(": ") : QString(); }
    void line(const QString &s) const { out(prefix() + s + u'\n'); }
    void error(const QString &s) const { err(prefix() + s); }
};

class OperandRunner {
public:
    // `listKey` names the list of entries in the JSON document; an empty
    // one: the command has no JSON. The texts are the run's.
    OperandRunner(RunTexts &texts, const QString &command, const QString &listKey, bool json, bool several);

    bool json() const { return m_json; }
    Reporter reporter(const QString &name) const { return {m_several, name}; }

    // Counts one operand's status; with --json its entry, with that status
    // as "exitStatus", joins the document.
    void done(int status);
    void done(int status, QJsonObject entry);

    // One configuration folder, the operand as given: a folder that is not
    // one is reported (with --json, entered as skipped with the reason) and
    // counts as a fault; else `each` gets the operand as given, the
    // reporter and, with --json, the entry it fills ({"folder": name} so
    // far; null without --json) and returns the folder's status.
    using EachConfiguration = std::function<int(const QString &arg, const Reporter &rep, QJsonObject *entry)>;
    void configuration(const QString &arg, const EachConfiguration &each);
    void configurations(const QStringList &args, const EachConfiguration &each);
    // The same for a command that writes a configuration's files: the
    // refusal is the one rule of where that may be done (a new, empty
    // configuration in a PROJECTS folder counts).
    void writableConfiguration(const QString &arg, const EachConfiguration &each);

    // The run's texts in the chosen language.
    const StringTable &texts() { return m_texts.table(); }
    // A core failure in those words (empty for a Status that succeeded).
    QString words(const ru::Fault &fault) { return m_texts.words(fault); }
    QString words(const Status &status) { return m_texts.words(status); }

    // Prints the JSON document, if any; returns the worst status.
    int finish() const;

private:
    // A folder refused before its command ran: its reason, under its name.
    void skip(const Reporter &rep, std::optional<QJsonObject> &entry, const QString &why);
    // Built for --json only: the text lines need none of it.
    std::optional<QJsonObject> folderEntry(const QString &name) const;
    void finishOperand(int status, std::optional<QJsonObject> &entry);
    RunTexts &m_texts;
    QString m_command;
    QString m_listKey;
    bool m_json;
    bool m_several;
    int m_worst = Ok;
    QList<QJsonObject> m_entries;
};

} // namespace ru::cli
