#pragma once

// What a program run by a test writes on stdout, such as poppler's pdftotext, pdfinfo and pdffonts
// reading a PDF the program made.

#include <QProcess>
#include <QString>
#include <QStringList>

// The standard output (UTF-8) of a run that ended within a minute with status 0; empty otherwise,
// also when the program is missing.
inline QString ProgramOutput(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}
