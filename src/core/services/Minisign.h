#pragma once

#include <QByteArray>
#include <QString>

// Checks of minisign signatures (Ed25519 through libsodium), so that the maker signs update
// packages with Debian's minisign tool.
//
// Public key: the base64 line of a minisign.pub file, 42 bytes: "Ed", an 8-byte key id, the
// 32-byte Ed25519 key.
// Signature file (.minisig), four lines: "untrusted comment: …"; base64 of 74 bytes: the algorithm
// ("ED": the signature is over the file's BLAKE2b-512 hash, minisign's default; "Ed": over the file
// itself, the legacy form), the key id and the 64-byte signature; "trusted comment: …"; base64 of
// the 64-byte global signature over the signature followed by the trusted comment's text.
namespace Minisign {

struct PublicKey
{
    QByteArray keyId; // 8 bytes, as stored
    QByteArray key;   // 32 bytes
};

struct Signature
{
    bool prehashed = true;      // "ED"
    QByteArray keyId;           // 8 bytes
    QByteArray signature;       // 64 bytes
    QByteArray trustedComment;  // the text after "trusted comment: ", without the line end
    QByteArray globalSignature; // 64 bytes
};

// The key id as minisign prints it (hexadecimal of the little-endian number).
QString keyIdText(const QByteArray &keyId);

// Throws LanhengError: no key configured, or a key line that is not a minisign public key.
PublicKey parsePublicKey(const QString &line);
// Throws LanhengError: no signature, or a signature file that is not in minisign's format.
Signature parseSignature(const QByteArray &text);

// Verifies the file against the signature and the key: the key id, the signature over the file
// (hashed or not) and the global signature over the trusted comment. Returns the trusted comment;
// throws LanhengError saying what failed.
QString verifyFile(const QString &path, const QByteArray &signatureText, const QString &publicKeyLine);

} // namespace Minisign
