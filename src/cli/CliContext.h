#pragma once

#include "session/Session.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>

// A wrong command line: its text goes to stderr and the tool exits with 2.
struct UsageError
{
    QString message;
};

// The words of one subcommand: positional arguments, options with a value and flags.
// Options may come anywhere; an unknown option is a UsageError.
class CliArgs
{
public:
    CliArgs(const QStringList &args, const QSet<QString> &valueOptions, const QSet<QString> &flags);

    const QStringList &positional() const { return m_positional; }
    bool has(const QString &option) const { return m_values.contains(option) || m_flags.contains(option); }
    QString value(const QString &option, const QString &fallback = QString()) const
    {
        return m_values.value(option, fallback);
    }
    // Exactly n positional arguments, or a UsageError naming the expected form.
    void expectPositional(qsizetype n, const QString &usage) const;

private:
    QStringList m_positional;
    QHash<QString, QString> m_values;
    QSet<QString> m_flags;
};

// What every subcommand shares: the session, opened on first use, so that commands without the
// catalogue (eval, ditch) never touch it.
class CliContext
{
public:
    explicit CliContext(const SessionOptions &options);

    // The session with its catalogue open and the custom formula file read; throws LanhengError with
    // the system's message when the catalogue cannot be used.
    Session &session();
    // The files named on the command line (empty: the defaults beside the executable).
    const SessionOptions &options() const { return m_options; }

private:
    SessionOptions m_options;
    std::unique_ptr<Session> m_session;
};

// The slot of a flow unit in the tools' unit lists: 0 "L/s", 1 "m3/s", 2 "m3/h"; another text is a
// UsageError.
int FlowUnitSlot(const QString &unit);

// UTF-8 lines on stdout and stderr.
void PrintLine(const QString &line);
void PrintError(const QString &line);
