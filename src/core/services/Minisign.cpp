/*
 * Verifies an update package against a minisign detached signature with libsodium's Ed25519.
 * verifyFile parses the configured public key and the four-line signature text and requires both
 * to carry the same key id. It then checks the file: through a BLAKE2b-512 hash of it for "ED"
 * signatures, or over its whole bytes for "Ed" ones. Only then is the global signature checked
 * over the signature bytes followed by the trusted comment, and that comment is returned.
 */
#include "Minisign.h"

#include "LanhengError.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <sodium.h>

namespace Minisign {

namespace {

constexpr qsizetype kKeyIdBytes = 8;
// A decoded signature line is 2 algorithm bytes, 8 id bytes and 64 signature bytes, 74 in all; a
// public key is 2 + 8 + 32 = 42 bytes.
constexpr qsizetype kSignatureLineBytes = 2 + kKeyIdBytes + crypto_sign_BYTES;
constexpr qsizetype kPublicKeyBytes = 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;
// minisign refuses to sign more than 1 GB without hashing; the same bound applies here.
constexpr qint64 kMaxLegacyBytes = qint64(1) << 30;

const QString kBadSignature = QStringLiteral("升级包的签名格式不对");

void ensureSodium()
{
    // sodium_init returns 1 when already initialised, so only a negative value is a failure and
    // calling it on every verification is fine.
    if (sodium_init() < 0)
        throw LanhengError(QStringLiteral("无法初始化签名校验"));
}

// Strict base64 of exactly `size` bytes, or an empty array.
QByteArray decodeExactly(QByteArrayView text, qsizetype size)
{
    const auto result =
        QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty array doubles as the failure value; every caller asks for a positive size, so a
    // successful result is never empty.
    if (!result || result.decoded.size() != size)
        return {};
    return result.decoded;
}

bool verifyDetached(const QByteArray &signature, const unsigned char *message, qint64 size,
                    const QByteArray &key)
{
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       message, static_cast<unsigned long long>(size),
                                       reinterpret_cast<const unsigned char *>(key.constData())) == 0;
}

// minisign drops only the line-end characters of a line, not blanks.
QByteArray withoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

QString keyIdText(const QByteArray &keyId)
{
    // The id is read as a little-endian number: bytes 01 02 followed by six zero bytes reverse to
    // 0000000000000201 and print as "201".
    QByteArray reversed(keyId.size(), '\0');
    std::reverse_copy(keyId.cbegin(), keyId.cend(), reversed.begin());
    // minisign prints the id as a number, without leading zeros.
    QByteArray hex = reversed.toHex().toUpper();
    while (hex.size() > 1 && hex.startsWith('0'))
        hex.remove(0, 1);
    return QString::fromLatin1(hex);
}

PublicKey parsePublicKey(const QString &line)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        throw LanhengError(
            QStringLiteral("没有设置升级包的公钥（site.ini 的 UpdatePublicKey），无法校验升级包"));
    const QByteArray bytes = decodeExactly(text.toLatin1(), kPublicKeyBytes);
    // A wrong length and wrong first two bytes give the same error; the key id is bytes 2 to 9 and
    // the key the 32 bytes after them.
    if (bytes.isEmpty() || !bytes.startsWith("Ed"))
        throw LanhengError(
            QStringLiteral("升级包的公钥（site.ini 的 UpdatePublicKey）不是有效的 minisign 公钥"));
    return {bytes.mid(2, kKeyIdBytes), bytes.mid(2 + kKeyIdBytes)};
}

Signature parseSignature(const QByteArray &text)
{
    if (text.trimmed().isEmpty())
        throw LanhengError(QStringLiteral("升级包没有签名"));
    // Splitting on '\n' alone leaves any '\r' on each line; withoutLineEnd removes it where the
    // bytes are used, so CR LF files parse too.
    QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 4 || !lines.at(0).startsWith("untrusted comment: ") ||
        !lines.at(2).startsWith("trusted comment: "))
        throw LanhengError(kBadSignature);
    Signature signature;
    // Undecodable text yields an empty array and is reported as a bad format, while text that
    // decodes to another prefix is an unsupported algorithm.
    const QByteArray signatureLine =
        decodeExactly(withoutLineEnd(lines.at(1)).trimmed(), kSignatureLineBytes);
    if (signatureLine.startsWith("ED"))
        signature.prehashed = true;
    else if (signatureLine.startsWith("Ed"))
        signature.prehashed = false;
    else
        throw LanhengError(signatureLine.isEmpty() ? kBadSignature
                                                   : QStringLiteral("升级包的签名算法不受支持"));
    signature.keyId = signatureLine.mid(2, kKeyIdBytes);
    signature.signature = signatureLine.mid(2 + kKeyIdBytes);
    // Everything after the prefix is kept, blanks included, because the global signature is
    // checked over exactly these bytes.
    signature.trustedComment = withoutLineEnd(lines.at(2)).mid(int(qstrlen("trusted comment: ")));
    signature.globalSignature = decodeExactly(withoutLineEnd(lines.at(3)).trimmed(), crypto_sign_BYTES);
    if (signature.globalSignature.isEmpty())
        throw LanhengError(kBadSignature);
    return signature;
}

QString verifyFile(const QString &path, const QByteArray &signatureText, const QString &publicKeyLine)
{
    ensureSodium();
    const PublicKey key = parsePublicKey(publicKeyLine);
    const Signature signature = parseSignature(signatureText);
    // The ids are compared before the file is opened, so a package signed with another key fails
    // at once with both ids shown.
    if (signature.keyId != key.keyId)
        throw LanhengError(QStringLiteral("升级包由另一把密钥签名（密钥 %1，本程序信任的是 %2）")
                               .arg(keyIdText(signature.keyId), keyIdText(key.keyId)));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LanhengError(
            QStringLiteral("无法读取升级包“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    bool valid = false;
    if (signature.prehashed) {
        crypto_generichash_state state;
        // An unkeyed 64-byte BLAKE2b hash fed 64 KiB at a time, so a package of any size is
        // checked without holding it in memory.
        crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        for (;;) {
            const qint64 got = file.read(buffer.data(), buffer.size());
            if (got < 0)
                throw LanhengError(QStringLiteral("无法读取升级包“%1”：%2")
                                       .arg(QDir::toNativeSeparators(path), file.errorString()));
            if (got == 0)
                break;
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(buffer.constData()),
                                      static_cast<unsigned long long>(got));
        }
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash_final(&state, hash, sizeof hash);
        valid = verifyDetached(signature.signature, hash, sizeof hash, key.key);
    } else {
        // The legacy form signs the raw bytes, so the whole file is held in memory; the 1 GiB
        // bound caps that.
        if (file.size() > kMaxLegacyBytes)
            throw LanhengError(QStringLiteral("升级包过大，不能用旧式签名校验"));
        const QByteArray bytes = file.readAll();
        valid =
            verifyDetached(signature.signature, reinterpret_cast<const unsigned char *>(bytes.constData()),
                           bytes.size(), key.key);
    }
    if (!valid)
        throw LanhengError(QStringLiteral("升级包的签名校验失败：文件已损坏或被改动"));

    // The global signature covers the file signature followed by the trusted comment, so a comment
    // moved onto another valid signature fails here.
    const QByteArray signedComment = signature.signature + signature.trustedComment;
    if (!verifyDetached(signature.globalSignature,
                        reinterpret_cast<const unsigned char *>(signedComment.constData()),
                        signedComment.size(), key.key))
        throw LanhengError(QStringLiteral("升级包签名的可信注释校验失败：签名文件被改动"));
    return QString::fromUtf8(signature.trustedComment);
}

} // namespace Minisign
