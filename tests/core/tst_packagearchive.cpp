// Unpacking an update package: only plain files and folders at clean relative paths inside the
// target folder are written; links, paths that leave the folder and zip bombs are refused.

#include "LanhengError.h"
#include "platform/ZipArchive.h"
#include "services/PackageArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One member of a test archive: the name stored in the zip, its bytes and the Unix mode written
// for it. The default 0100644 is a regular file; rows below use 040755 for a folder, 0120777 for a
// symbolic link whose bytes are its target, and 020644 for a character device.
struct Entry
{
    QString name;
    QByteArray bytes;
    quint32 mode = 0100644;
};

// Every file and link under folder, relative, sorted.
QStringList contents(const QString &folder)
{
    QStringList found;
    // QDir::System is included so that symbolic links, dangling ones too, and device nodes are
    // listed as well; folders are not listed, so an empty folder leaves no trace here.
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    // Sorted so that the comparisons do not depend on the order in which the iterator walks the
    // disk.
    found.sort();
    return found;
}

} // namespace

// Lets QTest columns and QFETCH carry a whole list of entries per row.
Q_DECLARE_METATYPE(QList<Entry>)

class TestPackageArchive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unpack_data();
    void unpack();
    void bounds_data();
    void bounds();
    void aLyingSizeCannotOverrunTheBound();
    void aNameTwiceKeepsTheFirst();
    void damagedArchive();

private:
    // A zip archive of the entries in a fresh folder; returns its path.
    QString archive(const QTemporaryDir &dir, const QList<Entry> &entries)
    {
        // The archive always sits at package.zip in the root of the temporary folder, above any
        // unpack folder. This is why callers name package.zip as one to refuse, and why the root
        // listing in unpack expects it.
        const QString path = dir.filePath(u"package.zip"_s);
        ZipWriter writer(path);
        for (const Entry &entry : entries)
            writer.addBytes(entry.name, entry.bytes, entry.mode);
        writer.commit();
        return path;
    }
};

void TestPackageArchive::unpack_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("skipped");

    // files is what must exist under the unpack folder, with forward slashes and sorted as
    // contents sorts them; skipped is the refused names as the archive spells them, in archive
    // order.
    QTest::newRow("files and a sub-folder")
        << QList<Entry>{{u"update.ini"_s, "a"}, {u"res/北京.jpg"_s, "jpg"}}
        << QStringList{u"res/北京.jpg"_s, u"update.ini"_s} << QStringList{};
    // A backslash counts as a separator: the entry lands in the sub-folder res and is not refused.
    QTest::newRow("backslashes of a Windows tool")
        << QList<Entry>{{u"res\\重庆.jpg"_s, "jpg"}} << QStringList{u"res/重庆.jpg"_s} << QStringList{};
    // A folder entry is neither written as a file nor reported as skipped.
    QTest::newRow("folder entries") << QList<Entry>{{u"empty/"_s, "", 040755}, {u"res/a.jpg"_s, "x"}}
                                    << QStringList{u"res/a.jpg"_s} << QStringList{};
    // A refused entry does not stop the unpack: ok.txt, which comes after it, is still written.
    QTest::newRow("parent folder") << QList<Entry>{{u"../x"_s, "evil"}, {u"ok.txt"_s, "ok"}}
                                   << QStringList{u"ok.txt"_s} << QStringList{u"../x"_s};
    QTest::newRow("absolute path") << QList<Entry>{{u"/etc/x"_s, "evil"}} << QStringList{}
                                   << QStringList{u"/etc/x"_s};
    // The first part is an ordinary folder name, yet the path as a whole climbs two levels out of
    // the target, so every part counts, not just the first.
    QTest::newRow("back out of a sub-folder")
        << QList<Entry>{{u"res/../../x"_s, "evil"}} << QStringList{} << QStringList{u"res/../../x"_s};
    QTest::newRow("backslash parent")
        << QList<Entry>{{u"res\\..\\..\\x"_s, "evil"}} << QStringList{} << QStringList{u"res\\..\\..\\x"_s};
    QTest::newRow("drive letter") << QList<Entry>{{u"C:/x"_s, "evil"}} << QStringList{}
                                  << QStringList{u"C:/x"_s};
    QTest::newRow("symbolic link") << QList<Entry>{{u"link"_s, "/etc/passwd", 0120777}, {u"a.txt"_s, "a"}}
                                   << QStringList{u"a.txt"_s} << QStringList{u"link"_s};
    // The link named res is refused, so res/x is then written as a plain file in a real res folder
    // rather than through the link into /tmp.
    QTest::newRow("a file through a linked folder")
        << QList<Entry>{{u"res"_s, "/tmp", 0120777}, {u"res/x"_s, "evil"}} << QStringList{u"res/x"_s}
        << QStringList{u"res"_s};
    QTest::newRow("device") << QList<Entry>{{u"dev"_s, "", 020644}} << QStringList{} << QStringList{u"dev"_s};
    // The fourth argument of unpack lists package.zip as a name never to write, so this entry is
    // skipped by its name.
    QTest::newRow("the package's own name")
        << QList<Entry>{{u"package.zip"_s, "again"}} << QStringList{} << QStringList{u"package.zip"_s};
}

void TestPackageArchive::unpack()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QStringList, files);
    QFETCH(QStringList, skipped);

    QTemporaryDir dir;
    const QString zip = archive(dir, entries);
    // Two levels deep, so that ../x or res/../../x would land in program/ inside the temporary
    // folder, where the root listing below would see it.
    const QString folder = dir.filePath(u"program/update"_s);
    QVERIFY(QDir().mkpath(folder));
    // Empty braces give the default limits.
    const PackageArchive::UnpackResult result = PackageArchive::unpack(zip, folder, {}, {u"package.zip"_s});

    QStringList skippedNames;
    for (const PackageArchive::SkippedEntry &entry : result.skipped)
        skippedNames << entry.name;
    QCOMPARE(skippedNames, skipped);
    QCOMPARE(contents(folder), files);
    // Nothing beside the unpack folder, nothing at an absolute path.
    QCOMPARE(
        contents(dir.path()), QStringList{u"package.zip"_s} + [&] {
            // Everything under the temporary root must be either package.zip or one of the
            // expected files under program/update/.
            QStringList inside;
            for (const QString &file : files)
                inside << u"program/update/"_s + file;
            return inside;
        }());
    QVERIFY(!QFile::exists(u"/etc/x"_s) || !skipped.contains(u"/etc/x"_s));
    // What was written is what the archive holds.
    for (const Entry &entry : entries) {
        // Names are read back in their slash form. Skipped entries are passed over because they
        // are not in files, so for the linked-folder row only res/x is read.
        QFile file(folder + u'/' + QString(entry.name).replace(u'\\', u'/'));
        if (files.contains(QString(entry.name).replace(u'\\', u'/')) && file.open(QIODevice::ReadOnly))
            QCOMPARE(file.readAll(), entry.bytes);
    }
}

void TestPackageArchive::bounds_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("error");

    // 3 MiB of zeros compress to a small archive but unpack to three times the 1 MiB bound set in
    // bounds().
    const QByteArray zeros(3 * 1024 * 1024, '\0');
    QTest::newRow("one large entry") << QList<Entry>{{u"bomb.bin"_s, zeros}}
                                     << u"升级包解压后超过 1048576 字节，不予安装"_s;
    // Each 400000-byte entry is under the bound, but together they make 1200000 bytes, more than
    // 1048576, so the bound applies to the running total.
    QTest::newRow("many small entries add up") << QList<Entry>{{u"a"_s, zeros.left(400000)},
                                                               {u"b"_s, zeros.left(400000)},
                                                               {u"c"_s, zeros.left(400000)}}
                                               << u"升级包解压后超过 1048576 字节，不予安装"_s;
    QList<Entry> many;
    // 21 one-byte entries: one more than maxEntries, while the bytes stay far under the total
    // bound.
    for (int k = 0; k < 21; ++k)
        many.append({QString::number(k), "x"});
    QTest::newRow("too many entries") << many << u"升级包的条目过多（21 个，最多 20 个），不予安装"_s;
}

void TestPackageArchive::bounds()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString zip = archive(dir, entries);
    PackageArchive::Limits limits;
    // 1024 × 1024 = 1048576, the number that the expected messages carry.
    limits.maxTotalBytes = 1024 * 1024;
    limits.maxEntries = 20;
    try {
        // Unpacks straight into the temporary root; if the call returns at all, the row fails.
        PackageArchive::unpack(zip, dir.path(), limits);
        QFAIL("the bound did not hold");
    } catch (const LanhengError &raised) {
        QCOMPARE(raised.message(), error);
    }
}

// The sizes in the archive's headers claim 100 bytes for 3 MB of zeros: the bytes really unpacked
// are what counts.
void TestPackageArchive::aLyingSizeCannotOverrunTheBound()
{
    QTemporaryDir dir;
    const QString zip = archive(dir, {{u"bomb.bin"_s, QByteArray(3 * 1024 * 1024, '\0')}});
    QFile file(zip);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Overwrites the four-byte uncompressed size in the first header that starts with the given
    // signature: offset 22 in a zip local file header, offset 24 in a central directory header.
    // Both copies then claim 100 bytes while the data still inflate to 3 MiB.
    const auto patch = [&](const QByteArray &signature, int sizeOffset) {
        const qsizetype at = bytes.indexOf(signature);
        QVERIFY(at >= 0);
        const quint32 claimed = 100;
        memcpy(bytes.data() + at + sizeOffset, &claimed, 4); // little-endian, as zip stores it
    };
    patch(QByteArray("PK\x03\x04", 4), 22); // local header: uncompressed size
    patch(QByteArray("PK\x01\x02", 4), 24); // central directory: uncompressed size
    // Written back in place; the length does not change, so nothing needs truncating.
    file.seek(0);
    file.write(bytes);
    file.close();

    const QString folder = dir.filePath(u"update"_s);
    QDir().mkpath(folder);
    PackageArchive::Limits limits;
    limits.maxTotalBytes = 1024 * 1024;
    try {
        PackageArchive::unpack(zip, folder, limits);
        QFAIL("a lying archive was unpacked without an error");
    } catch (const LanhengError &raised) {
        // The bound stops it, or the reader notices the sizes do not match; either way it ends.
        QVERIFY2(raised.message().startsWith(u"升级包解压后超过"_s) || raised.message().contains(u"已损坏"_s),
                 qPrintable(raised.message()));
    }
    // A partial file may be left behind, but never one larger than the bound.
    const QFileInfo written(folder + u"/bomb.bin"_s);
    QVERIFY(!written.exists() || written.size() <= limits.maxTotalBytes);

    // Within the whole bound, the entry's own declared size stops it.
    QVERIFY(QDir(folder).removeRecursively() && QDir().mkpath(folder));
    try {
        PackageArchive::unpack(zip, folder, {});
        QFAIL("an entry larger than declared was unpacked");
    } catch (const LanhengError &raised) {
        // The message names the 100 bytes patched into both headers above.
        QCOMPARE(raised.message(),
                 u"升级包中的“bomb.bin”解压后大于其声明的 100 字节，升级包已损坏，不予安装"_s);
    }
}

void TestPackageArchive::aNameTwiceKeepsTheFirst()
{
    QTemporaryDir dir;
    const QString zip = archive(dir, {{u"a.txt"_s, "first"}, {u"b.txt"_s, "second"}});
    QFile file(zip);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Both names are five characters long, so every offset and length in the headers still holds
    // after the swap; the archive now holds a.txt twice.
    bytes.replace("b.txt", "a.txt"); // in the local header and the central directory
    file.seek(0);
    file.write(bytes);
    file.close();

    const PackageArchive::UnpackResult result =
        PackageArchive::unpack(zip, dir.path(), {}, {u"package.zip"_s});
    // Only the first a.txt is listed and one entry is skipped as a duplicate; reading back first
    // shows that the second did not overwrite it.
    QCOMPARE(result.files, QStringList{u"a.txt"_s});
    QCOMPARE(result.skipped.size(), 1);
    QCOMPARE(result.skipped.first().reason, u"重复的条目"_s);
    QFile unpacked(dir.filePath(u"a.txt"_s));
    QVERIFY(unpacked.open(QIODevice::ReadOnly));
    QCOMPARE(unpacked.readAll(), QByteArray("first"));
}

void TestPackageArchive::damagedArchive()
{
    QTemporaryDir dir;
    const QString zip = archive(dir, {{u"a.txt"_s, QByteArray(5000, 'a')}});
    QFile file(zip);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // 5000 bytes of one letter compress well. Cutting the file in half removes the central
    // directory at the end of the zip, so the error comes from opening the archive rather than
    // from a bound.
    file.resize(file.size() / 2);
    file.close();
    try {
        PackageArchive::unpack(zip, dir.path(), {});
        QFAIL("a truncated archive was unpacked");
    } catch (const LanhengError &raised) {
        QVERIFY2(raised.message().startsWith(u"无法打开压缩文件"_s), qPrintable(raised.message()));
    }
}

QTEST_APPLESS_MAIN(TestPackageArchive)
#include "tst_packagearchive.moc"
