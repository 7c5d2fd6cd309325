#include "cli/operandrunner.h"

#include "cli/json.h"
#include "core/configuration/folder.h"

namespace ru::cli {

OperandRunner::OperandRunner(RunTexts &texts, const QString &command, const QString &listKey, bool json, bool several)
    : m_texts(texts)
    , m_command(command)
    , m_listKey(listKey)
    , m_json(json)
    , m_several(several)
{
}

void OperandRunner::done(int status, QJsonObject entry)
{
    m_worst = std::max(m_worst, status);
    if (m_json) {
        entry.insert(QStringLiteral("exitStatus"), status);
        m_entries.append(entry);
    }
}

void OperandRunner::skip(const Reporter &rep, QJsonObject &entry, const QString &why)
{
    entry.insert(QStringLiteral("status"), QStringLiteral("skipped"));
    entry.insert(QStringLiteral("reason"), why);
    if (!m_json)
        rep.error(why);
    done(Fault, entry);
}

// Built for --json only: the text lines need none of it.
QJsonObject OperandRunner::folderEntry(const QString &name) const
{
    return m_json ? QJsonObject{{QStringLiteral("folder"), name}} : QJsonObject();
}

void OperandRunner::configuration(const QString &arg, const EachConfiguration &each)
{
    const Reporter rep = reporter(reportName(arg));
    QJsonObject entry = folderEntry(rep.name);
    const FolderKind kind = folderKind(arg);
    if (kind != FolderKind::Configuration) {
        skip(rep, entry, words(notAConfigurationReason(arg, kind)));
        return;
    }
    const int status = each(arg, rep, entry);
    done(status, entry);
}

void OperandRunner::writableConfiguration(const QString &arg, const EachConfiguration &each)
{
    const Reporter rep = reporter(reportName(arg));
    QJsonObject entry = folderEntry(rep.name);
    if (const QString why = words(writableConfigurationFault(arg)); !why.isEmpty()) {
        skip(rep, entry, why);
        return;
    }
    done(each(arg, rep, entry), entry);
}

void OperandRunner::configurations(const QStringList &args, const EachConfiguration &each)
{
    for (const QString &arg : args)
        configuration(arg, each);
}

int OperandRunner::finish() const
{
    if (m_json && !m_listKey.isEmpty())
        printJson({{QStringLiteral("command"), m_command},
                   {QStringLiteral("exitStatus"), m_worst},
                   {m_listKey, m_entries}});
    return m_worst;
}

} // namespace ru::cli
