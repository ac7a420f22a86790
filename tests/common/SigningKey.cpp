/*
 * Makes a minisign key pair for one test by running the minisign tool, then signs files with that
 * tool. The constructor generates the key files and reads the public key file back for the key id
 * and the base64 key; sign reuses the secret key path it stored. When generation or reading fails,
 * the public key stays empty, which isValid reports.
 */
#include "SigningKey.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// minisign's error messages go to the test's own stderr. The write channel is closed so that a
// tool asking for input reads end of file instead of waiting. A timeout of 30 s, a crash or a
// nonzero exit all count as failure.
bool run(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("minisign"), arguments);
    process.closeWriteChannel();
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

SigningKey::SigningKey(const QString &folder, const QString &name)
{
    const QString publicPath = QDir(folder).filePath(name + QStringLiteral(".pub"));
    m_secretKey = QDir(folder).filePath(name + QStringLiteral(".key"));
    if (!run({QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-f"), QStringLiteral("-p"),
              publicPath, QStringLiteral("-s"), m_secretKey}))
        return;
    QFile file(publicPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The public key file's first line is a comment ending in the key id and its second line is
    // the base64 key. value() gives an empty array for a missing line, so a short file leaves the
    // key empty rather than failing.
    const QList<QByteArray> lines = file.readAll().split('\n');
    m_keyId = QString::fromLatin1(lines.value(0).split(' ').last().trimmed());
    m_publicKey = QString::fromLatin1(lines.value(1).trimmed());
}

bool SigningKey::sign(const QString &file, const QString &signature, bool legacy) const
{
    QStringList arguments{QStringLiteral("-S"), QStringLiteral("-s"), m_secretKey, QStringLiteral("-m"),
                          file};
    if (!signature.isEmpty())
        arguments << QStringLiteral("-x") << signature;
    if (legacy)
        arguments << QStringLiteral("-l");
    return run(arguments);
}
