// The zip interface: an archive built in memory reads back the same from its bytes and from the
// file it was saved to, a folder packs in a fixed order, and every failure gives the shared file
// message naming the archive.

#include "LanhengError.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, so nested entries such as xl/b.xml can be written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Returns the message of the LanhengError the action throws, or an empty string if it throws none.
// The message check then fails unless the expected start is empty.
QString failure(const std::function<void()> &action)
{
    try {
        action();
    } catch (const LanhengError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestZipArchive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }
    void readsBackFromBytesAndFromTheFile_data();
    void readsBackFromBytesAndFromTheFile();
    void folderPacksInAFixedOrder();
    void failuresNameTheArchive_data();
    void failuresNameTheArchive();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestZipArchive::readsBackFromBytesAndFromTheFile_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("bytes") << false;
    QTest::newRow("file") << true;
}

void TestZipArchive::readsBackFromBytesAndFromTheFile()
{
    QFETCH(bool, fromFile);
    const QString zip = path(u"a.zip"_s);
    ZipWriter writer(zip);
    writer.addBytes(u"信息.txt"_s, "first");
    writer.addBytes(u"bin/run"_s, "#!/bin/sh\n", 0100755);
    writer.addBytes(u"empty/"_s, QByteArray(), 040755);
    // The repeated name replaces the first entry's bytes but keeps its place. That is why there
    // are 3 entries, not 4, and entry 0 declares 6 bytes, the length of "second".
    writer.addBytes(u"信息.txt"_s, "second"); // takes the first one's place
    // finish() gives the archive's bytes; commit() writes it to the file named at construction.
    const QByteArray bytes = writer.finish();
    writer.commit();

    // The second argument names the in-memory archive for error messages.
    const auto reader = fromFile ? std::make_unique<ZipReader>(zip) : std::make_unique<ZipReader>(bytes, zip);
    QCOMPARE(reader->entryCount(), qint64(3));
    QCOMPARE(reader->entry(0).name, u"信息.txt"_s);
    QVERIFY(!reader->entry(0).isExecutable);
    QCOMPARE(reader->entry(0).declaredSize, qint64(6));
    QCOMPARE(reader->entry(1).name, u"bin/run"_s);
    QVERIFY(reader->entry(1).isExecutable);
    QVERIFY(reader->entry(2).isDirectory);
    // Folders are left out of the files.
    const QList<ZipFileEntry> files = reader->readFiles(1024);
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(0).bytes, QByteArray("second"));
    QCOMPARE(files.at(1).bytes, QByteArray("#!/bin/sh\n"));
}

void TestZipArchive::folderPacksInAFixedOrder()
{
    const QString folder = path(u"template"_s);
    write(folder + u"/xl/b.xml"_s, "b");
    write(folder + u"/[Content_Types].xml"_s, "types");
    write(folder + u"/.hidden"_s, "h");
    write(folder + u"/a.xml"_s, "a");
    ZipWriter writer;
    writer.addFolder(folder);
    QStringList names;
    for (const ZipFileEntry &entry : ZipReader(writer.finish(), u"t"_s).readFiles(1024))
        names << entry.name;
    // [Content_Types].xml comes first even though '.' sorts before '['. The rest follow in
    // code-point order, hidden files included.
    QCOMPARE(names, (QStringList{u"[Content_Types].xml"_s, u".hidden"_s, u"a.xml"_s, u"xl/b.xml"_s}));

    // An archive without entries is still an archive.
    QCOMPARE(ZipReader(ZipWriter().finish(), u"empty"_s).entryCount(), qint64(0));
}

void TestZipArchive::failuresNameTheArchive_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("start");
    // The archive's name, the entry's and the bound must all be in the message.
    QTest::newRow("not a zip, in memory") << 0 << u"无法打开压缩文件“book.xlsx”："_s;
    // %1 is filled in with the native form of the path before comparing.
    QTest::newRow("not a zip, a file") << 1 << u"无法打开压缩文件“%1”："_s;
    QTest::newRow("missing file") << 2 << u"无法打开压缩文件“%1”："_s;
    QTest::newRow("entry too large") << 3 << u"压缩文件“book.xlsx”中的“big.bin”超过 8 字节"_s;
    QTest::newRow("attachment gone") << 4 << u"无法读取文件“%1”：文件不存在"_s;
    QTest::newRow("damaged entry") << 5 << u"压缩文件“book.xlsx”已损坏："_s;
    QTest::newRow("saved into a missing folder") << 6 << u"无法写入文件“%1”：文件夹不存在"_s;
}

void TestZipArchive::failuresNameTheArchive()
{
    QFETCH(int, fault);
    QFETCH(QString, start);
    const QString file = path(u"x.zip"_s);
    // An invalid archive: it starts with a local header's signature and nothing valid follows.
    write(file, "PK\x03\x04 no more");
    ZipWriter big;
    // 9 bytes, one more than the bound of 8 used in fault 3.
    big.addBytes(u"big.bin"_s, QByteArray(9, 'x'));
    QByteArray bytes = big.finish();
    const QString missing = path(u"gone.png"_s);
    QString message;
    switch (fault) {
    case 0:
        message = failure([] { ZipReader("PK\x03\x04 no more", u"book.xlsx"_s); });
        break;
    case 1:
        message = failure([&] { ZipReader{file}; });
        start = start.arg(QDir::toNativeSeparators(file));
        break;
    case 2:
        message = failure([&] { ZipReader{missing}; });
        start = start.arg(QDir::toNativeSeparators(missing));
        break;
    case 3:
        message = failure([&] { ZipReader(bytes, u"book.xlsx"_s).readFiles(8); });
        break;
    case 4:
        message = failure([&] { ZipWriter().addFile(u"图.png"_s, missing); });
        start = start.arg(QDir::toNativeSeparators(missing));
        break;
    case 5: {
        // The stored data of a Deflate entry turned into garbage: the directory still reads.
        const qsizetype data = bytes.indexOf("big.bin") + 7;
        for (qsizetype i = data; i < data + 4; ++i)
            bytes[i] = char(0xff);
        message = failure([&] { ZipReader(bytes, u"book.xlsx"_s).readFiles(1024); });
        break;
    }
    case 6: {
        const QString target = path(u"missing/package.zip"_s);
        message = failure([&] {
            ZipWriter writer(target);
            writer.addBytes(u"a"_s, "a");
            writer.commit();
        });
        start = start.arg(QDir::toNativeSeparators(target));
        // A failed commit must not create the missing folder.
        QVERIFY(!QFileInfo::exists(path(u"missing"_s)));
        break;
    }
    }
    QVERIFY2(message.startsWith(start), qPrintable(message));
}

QTEST_APPLESS_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
