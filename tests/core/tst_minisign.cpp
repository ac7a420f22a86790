// Update package signatures: files signed by Debian's minisign, in its default prehashed form and
// its legacy form, are accepted; a changed file, another key, a broken or missing signature and a
// missing key are each refused with their own reason.

#include "LanhengError.h"
#include "SigningKey.h"
#include "services/Minisign.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks Minisign::verifyFile and the key-id text against signatures made by SigningKey.
// initTestCase makes two keys and a pseudo-random package in m_dir and signs the package three
// ways. Each verify row then alters a copy of the package or the lines of one signature file and
// picks a key line. It expects either acceptance, with the trusted comment returned, or a
// LanhengError whose message starts with the row's reason. Every row reads the files that
// initTestCase wrote, so it has to run first, which QTest does.
class TestMinisign : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void verify_data();
    void verify();
    void keyIdAsMinisignPrintsIt();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Returns an empty array when the file cannot be opened, which a caller would see as an empty
    // signature.
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    // The second key lets a row check a signature made by a key other than the trusted one.
    std::unique_ptr<SigningKey> m_key, m_otherKey;
};

void TestMinisign::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_key = std::make_unique<SigningKey>(m_dir.path(), u"maker"_s);
    m_otherKey = std::make_unique<SigningKey>(m_dir.path(), u"other"_s);
    QVERIFY(m_key->isValid() && m_otherKey->isValid());
    // Distinct key ids are needed for the 'signed by another key' row to be refused on the id.
    QVERIFY(m_key->keyId() != m_otherKey->keyId());

    // 300 KiB of pseudo-random bytes from a fixed seed, so every run signs the same package. The
    // size is a multiple of 4, so fillRange covers it whole with quint32 words.
    QByteArray payload(300 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(payload.data()), payload.size() / 4);
    QFile file(path(u"package.zip"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(payload);
    file.close();
    QVERIFY(m_key->sign(path(u"package.zip"_s), path(u"hashed.minisig"_s)));
    // The true argument asks for the legacy form, in which the signature covers the file itself
    // rather than its hash.
    QVERIFY(m_key->sign(path(u"package.zip"_s), path(u"legacy.minisig"_s), true));
    QVERIFY(m_otherKey->sign(path(u"package.zip"_s), path(u"other.minisig"_s)));
    // The second line of a minisign signature is base64 whose first two bytes name the algorithm;
    // these checks confirm which form each file holds.
    QVERIFY(read(u"hashed.minisig"_s).split('\n').value(1).startsWith("RU")); // "ED"
    QVERIFY(read(u"legacy.minisig"_s).split('\n').value(1).startsWith("RW")); // "Ed"
}

// Which alteration a verify row makes to the package copy or to the signature lines before
// checking.
enum class Change {
    None,
    FileByte,
    FileTruncated,
    SignatureByte,
    SignatureGarbage,
    TrustedComment,
    GlobalSignature,
    Algorithm,
    LastLinesMissing,
    Empty
};

void TestMinisign::verify_data()
{
    QTest::addColumn<QString>("signature");
    QTest::addColumn<int>("change");
    // 'maker' and 'other' pick that key's public key line; a null text means no key is set at all.
    QTest::addColumn<QString>("key"); // "maker", "other", or a key line itself
    QTest::addColumn<QString>("error");

    const QString ok;
    const QString failed = u"升级包的签名校验失败：文件已损坏或被改动"_s;
    const QString format = u"升级包的签名格式不对"_s;
    QTest::newRow("prehashed") << u"hashed.minisig"_s << int(Change::None) << u"maker"_s << ok;
    QTest::newRow("legacy") << u"legacy.minisig"_s << int(Change::None) << u"maker"_s << ok;
    QTest::newRow("prehashed, file changed")
        << u"hashed.minisig"_s << int(Change::FileByte) << u"maker"_s << failed;
    QTest::newRow("legacy, file changed")
        << u"legacy.minisig"_s << int(Change::FileByte) << u"maker"_s << failed;
    QTest::newRow("truncated file") << u"hashed.minisig"_s << int(Change::FileTruncated) << u"maker"_s
                                    << failed;
    QTest::newRow("signature bits changed")
        << u"hashed.minisig"_s << int(Change::SignatureByte) << u"maker"_s << failed;
    // The trusted-comment and global-signature rows give the same reason, because the global
    // signature covers the signature together with the trusted comment.
    QTest::newRow("trusted comment changed")
        << u"hashed.minisig"_s << int(Change::TrustedComment) << u"maker"_s
        << u"升级包签名的可信注释校验失败：签名文件被改动"_s;
    QTest::newRow("global signature changed")
        << u"legacy.minisig"_s << int(Change::GlobalSignature) << u"maker"_s
        << u"升级包签名的可信注释校验失败：签名文件被改动"_s;
    QTest::newRow("signature line not base64")
        << u"hashed.minisig"_s << int(Change::SignatureGarbage) << u"maker"_s << format;
    QTest::newRow("unknown algorithm")
        << u"hashed.minisig"_s << int(Change::Algorithm) << u"maker"_s << u"升级包的签名算法不受支持"_s;
    // Only the untrusted comment and the signature line remain, so the trusted comment and the
    // global signature are missing.
    QTest::newRow("signature cut after two lines")
        << u"hashed.minisig"_s << int(Change::LastLinesMissing) << u"maker"_s << format;
    QTest::newRow("no signature") << u"hashed.minisig"_s << int(Change::Empty) << u"maker"_s
                                  << u"升级包没有签名"_s;
    QTest::newRow("signed by another key")
        << u"other.minisig"_s << int(Change::None) << u"maker"_s << u"升级包由另一把密钥签名"_s;
    QTest::newRow("no key configured")
        << u"hashed.minisig"_s << int(Change::None) << QString()
        << u"没有设置升级包的公钥（site.ini 的 UpdatePublicKey），无法校验升级包"_s;
    // A key line that does not parse as a minisign public key is reported as a bad key, not as a
    // bad signature.
    QTest::newRow("key is not a minisign key")
        << u"hashed.minisig"_s << int(Change::None) << u"RWQabc"_s
        << u"升级包的公钥（site.ini 的 UpdatePublicKey）不是有效的 minisign 公钥"_s;
}

void TestMinisign::verify()
{
    QFETCH(QString, signature);
    QFETCH(int, change);
    QFETCH(QString, key);
    QFETCH(QString, error);

    QByteArray file = read(u"package.zip"_s);
    QByteArray text = read(signature);
    QList<QByteArray> lines = text.split('\n');
    // Flips the lowest bit of one decoded byte and re-encodes it, so the line stays valid base64
    // and only the signed content changes.
    const auto flipBase64 = [](QByteArray line, qsizetype at) {
        QByteArray bytes = QByteArray::fromBase64(line);
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes.toBase64();
    };
    switch (Change(change)) {
    case Change::None:
        break;
    case Change::FileByte:
        // XOR 0x20 changes one byte in the middle of the 300 KiB copy.
        file[file.size() / 2] = char(file[file.size() / 2] ^ 0x20);
        break;
    case Change::FileTruncated:
        file.truncate(file.size() / 2);
        break;
    case Change::SignatureByte:
        // Byte 40 lies past the 2-byte algorithm and the 8-byte key id, inside the 64-byte
        // signature.
        lines[1] = flipBase64(lines[1], 40);
        break;
    case Change::SignatureGarbage:
        lines[1] = "not base64 at all!";
        break;
    case Change::TrustedComment:
        lines[2] += " version:9.99";
        break;
    case Change::GlobalSignature:
        // The global signature line holds only a 64-byte signature, so byte 10 falls inside it.
        lines[3] = flipBase64(lines[3], 10);
        break;
    case Change::Algorithm: {
        QByteArray bytes = QByteArray::fromBase64(lines[1]);
        // Replaces the first algorithm byte so that neither known form is named.
        bytes[0] = 'X';
        lines[1] = bytes.toBase64();
        break;
    }
    case Change::LastLinesMissing:
        lines = lines.mid(0, 2);
        break;
    case Change::Empty:
        lines.clear();
        break;
    }
    text = lines.join('\n');
    const QString checked = path(u"checked.zip"_s);
    QFile out(checked);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    out.close();

    const QString keyLine = key == u"maker"_s   ? m_key->publicKey()
                            : key == u"other"_s ? m_otherKey->publicKey()
                                                : key;
    try {
        // On success verifyFile returns the trusted comment. It names the file as it was signed
        // (package.zip), not the copy being checked.
        const QString comment = Minisign::verifyFile(checked, text, keyLine);
        QVERIFY2(error.isEmpty(), "the signature was accepted");
        QVERIFY(comment.startsWith(u"timestamp:"_s));
        QVERIFY(comment.contains(u"file:package.zip"_s));
    } catch (const LanhengError &raised) {
        QVERIFY2(!error.isEmpty(), qPrintable(raised.message()));
        // Only the start of the message is compared, since the full message can add details such
        // as both key ids.
        QVERIFY2(raised.message().startsWith(error), qPrintable(raised.message()));
    }
}

void TestMinisign::keyIdAsMinisignPrintsIt()
{
    const Minisign::PublicKey key = Minisign::parsePublicKey(m_key->publicKey());
    QCOMPARE(Minisign::keyIdText(key.keyId), m_key->keyId());
    try {
        // The package is checked exactly as it was signed, so the key id is the only mismatch.
        Minisign::verifyFile(path(u"package.zip"_s), read(u"other.minisig"_s), m_key->publicKey());
        QFAIL("another key was accepted");
    } catch (const LanhengError &raised) {
        // The message names the signing key first and the trusted key second, each in the form
        // SigningKey::keyId gives.
        QCOMPARE(raised.message(), u"升级包由另一把密钥签名（密钥 %1，本程序信任的是 %2）"_s.arg(
                                       m_otherKey->keyId(), m_key->keyId()));
    }
}

QTEST_APPLESS_MAIN(TestMinisign)
#include "tst_minisign.moc"
