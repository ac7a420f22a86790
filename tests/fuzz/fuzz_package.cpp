// The update package on any bytes: the signature check and the unpacker. The input is the
// signature text, a line "--", and the archive. Whatever the archive holds, nothing is written
// outside the target folder, only plain files are written, and the bounds hold.
#include "FuzzSupport.h"
#include "LanhengError.h"
#include "services/Minisign.h"
#include "services/PackageArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

// A key line of minisign's format ("Ed", key id, key) whose secret half nobody has, so no input can
// carry its signature: verification always refuses, after parsing everything up to the check.
const QString kPublicKey = QString::fromLatin1(
    (QByteArray("Ed") + QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8) + QByteArray(32, '\x5a'))
        .toBase64());

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzInput(data, size);
    const qsizetype mark = input.indexOf("\n--\n");
    const QByteArray signature = mark < 0 ? QByteArray() : input.left(mark);
    const QByteArray archive = mark < 0 ? input : input.mid(mark + 4);

    const QString folder = FuzzScratchFolder();
    const QString zipPath = FuzzWriteScratchFile(QStringLiteral("package.zip"), archive);
    try {
        Minisign::parseSignature(signature);
    } catch (const LanhengError &) {
    }
    try {
        Minisign::verifyFile(zipPath, signature, kPublicKey);
        FuzzFail("a package passed the check without the key's signature");
    } catch (const LanhengError &) {
    }

    const QString target = folder + QStringLiteral("/unpacked");
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    PackageArchive::Limits limits;
    limits.maxTotalBytes = 1 << 20;
    limits.maxEntries = 64;
    try {
        const PackageArchive::UnpackResult result =
            PackageArchive::unpack(zipPath, target, limits, {QStringLiteral("package.zip")});
        if (result.totalBytes > limits.maxTotalBytes || result.files.size() > limits.maxEntries)
            FuzzFail("a bound was exceeded");
    } catch (const LanhengError &) {
    }
    // Beside the target only the archive itself, and inside it no link.
    const QStringList beside = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : beside) {
        if (name != QLatin1String("package.zip") && name != QLatin1String("unpacked"))
            FuzzFail("a file was written outside the target folder", name);
    }
    QDirIterator it(target, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink() || !(info.isFile() || info.isDir()))
            FuzzFail("a link or special file was unpacked", info.filePath());
    }
    QDir(target).removeRecursively();
    return 0;
}
