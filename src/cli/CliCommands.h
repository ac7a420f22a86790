#pragma once

#include <QStringList>

class CliContext;

// One subcommand: takes the words after its name, prints its answer, returns the exit status.
// Errors: LanhengError (exit 1, message on stderr) and UsageError (exit 2).
using CliCommand = int (*)(CliContext &context, const QStringList &args);

struct CliCommandEntry
{
    const char *name;
    CliCommand run;
    const char *usage;   // the command's words, as --help prints them
    const char *summary; // one line on what it answers
};

int RunProvinces(CliContext &context, const QStringList &args);
int RunAbout(CliContext &context, const QStringList &args);
int RunPipe(CliContext &context, const QStringList &args);
int RunEval(CliContext &context, const QStringList &args);
int RunDitch(CliContext &context, const QStringList &args);
int RunCities(CliContext &context, const QStringList &args);
int RunFormulas(CliContext &context, const QStringList &args);
int RunIntensity(CliContext &context, const QStringList &args);
int RunIdf(CliContext &context, const QStringList &args);
int RunStorm(CliContext &context, const QStringList &args);
int RunCalc(CliContext &context, const QStringList &args);
int RunFormula(CliContext &context, const QStringList &args);
int RunNetwork(CliContext &context, const QStringList &args);
int RunUpdate(CliContext &context, const QStringList &args);
int RunPicture(CliContext &context, const QStringList &args);
