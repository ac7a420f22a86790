#pragma once

#include <QString>

// A minisign key pair made by Debian's minisign for one test, and signatures made with it, so that
// the program's check is tried against the maker's real tool.
class SigningKey
{
public:
    // Generates the pair (without a password) as folder/name.pub and folder/name.key.
    SigningKey(const QString &folder, const QString &name);

    bool isValid() const { return !m_publicKey.isEmpty(); }
    // The base64 line of the public key, as site.ini holds it.
    const QString &publicKey() const { return m_publicKey; }
    // The key id as minisign prints it in the public key's comment.
    const QString &keyId() const { return m_keyId; }
    const QString &secretKeyPath() const { return m_secretKey; }

    // Signs file into signature (default file + ".minisig"), prehashed or in the legacy form.
    bool sign(const QString &file, const QString &signature = QString(), bool legacy = false) const;

private:
    QString m_publicKey, m_keyId, m_secretKey;
};
