/*
 * Implements OperandRunner, which a multi-operand command drives by calling configuration,
 * writableConfiguration or configurations once per operand and then finish once. Each operand gets
 * a Reporter, plus an entry seeded with its folder name when --json is on. A refused folder
 * becomes a skipped entry or an error line and counts as Fault; otherwise the callback's status is
 * counted. m_worst keeps the highest status seen, and finish returns it after printing the single
 * JSON document.
 */
#include "cli/operandrunner.h"

#include "cli/json.h"
#include "core/configuration/folder.h"

#include <QJsonArray>

namespace ru::cli {

OperandRunner::OperandRunner(RunTexts &texts, const QString &command, const QString &listKey, bool json, bool several)
    : m_texts(texts)
    , m_command(command)
    , m_listKey(listKey)
    , m_json(json)
    , m_several(several)
{
}

void OperandRunner::done(int status)
{
    // The maximum works because statuses rank Ok 0, Fault 1, wrong usage 2: folders returning 0, 2
    // and 1 give 2.
    m_worst = std::max(m_worst, status);
}

void OperandRunner::done(int status, QJsonObject entry)
{
    done(status);
    if (m_json) {
        // Written last, so it overrides any exitStatus the callback put into the entry.
        entry.insert(QStringLiteral("exitStatus"), status);
        m_entries.append(entry);
    }
}

void OperandRunner::finishOperand(int status, std::optional<QJsonObject> &entry)
{
    // The entry is moved out and is not used again.
    if (entry)
        done(status, std::move(*entry));
    else
        done(status);
}

void OperandRunner::skip(const Reporter &rep, std::optional<QJsonObject> &entry, const QString &why)
{
    if (entry) {
        entry->insert(QStringLiteral("status"), QStringLiteral("skipped"));
        entry->insert(QStringLiteral("reason"), why);
    } else {
        // Only without --json: with it, the reason travels in the entry instead of going to
        // standard error.
        rep.error(why);
    }
    finishOperand(Fault, entry);
}

std::optional<QJsonObject> OperandRunner::folderEntry(const QString &name) const
{
    if (!m_json)
        return std::nullopt;
    return QJsonObject{{QStringLiteral("folder"), name}};
}

void OperandRunner::configuration(const QString &arg, const EachConfiguration &each)
{
    const Reporter rep = reporter(reportName(arg));
    std::optional<QJsonObject> entry = folderEntry(rep.name);
    const FolderKind kind = folderKind(arg);
    // Only the Configuration kind passes; any other kind gets its reason in the run's language.
    if (kind != FolderKind::Configuration) {
        skip(rep, entry, words(notAConfigurationReason(arg, kind)));
        return;
    }
    // A pointer into the optional, so the callback fills the very entry that is stored afterwards.
    const int status = each(arg, rep, entry ? &*entry : nullptr);
    finishOperand(status, entry);
}

void OperandRunner::writableConfiguration(const QString &arg, const EachConfiguration &each)
{
    const Reporter rep = reporter(reportName(arg));
    std::optional<QJsonObject> entry = folderEntry(rep.name);
    // The fault is put in the run's words; an empty text means the folder may be written.
    if (const QString why = words(writableConfigurationFault(arg)); !why.isEmpty()) {
        skip(rep, entry, why);
        return;
    }
    const int status = each(arg, rep, entry ? &*entry : nullptr);
    finishOperand(status, entry);
}

void OperandRunner::configurations(const QStringList &args, const EachConfiguration &each)
{
    for (const QString &arg : args)
        configuration(arg, each);
}

int OperandRunner::finish() const
{
    // A command with an empty list key prints nothing even with --json and only returns its
    // status.
    if (m_json && !m_listKey.isEmpty()) {
        QJsonArray entries;
        for (const QJsonObject &e : m_entries)
            entries.append(e);
        printJson({{QStringLiteral("command"), m_command},
                   {QStringLiteral("exitStatus"), m_worst},
                   {m_listKey, entries}});
    }
    return m_worst;
}

} // namespace ru::cli
