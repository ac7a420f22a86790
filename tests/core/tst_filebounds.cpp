// The readers of the user's files refuse a file larger than they can sensibly hold before reading
// it whole, naming the file: a regular file by its size, a device that never ends (/dev/zero) once
// the bound is passed.

#include "LanhengError.h"
#include "catalogue/CustomFormulaFile.h"
#include "network/DetailDataFile.h"
#include "network/SegmentTable.h"
#include "platform/FileErrors.h"
#include "platform/IniProfile.h"
#include "session/FormulaImport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Reader = std::function<void(const QString &path)>;

// Passed through the test data as an int and cast back in largeFilesAreRefused.
enum ReaderKind { DataFile, FormulaFile, PipeFile, FormulaCsv };

// Wraps each reader in the same one-argument call and discards what it reads: only whether it
// throws matters here. A value outside the enum gives an empty function.
Reader readerOf(ReaderKind kind)
{
    switch (kind) {
    case DataFile:
        return [](const QString &path) {
            // The data file loader needs a table to fill; it is dropped when the call returns.
            SegmentTable table;
            DetailDataFile::loadFile(table, path);
        };
    case FormulaFile:
        return [](const QString &path) { CustomFormulaFile::Document::read(path); };
    case PipeFile:
        return [](const QString &path) { IniProfile::load(path); };
    case FormulaCsv:
        return [](const QString &path) { ReadFormulaCsvFile(path); };
    }
    return {};
}

} // namespace

class TestFileBounds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void largeFilesAreRefused_data();
    void largeFilesAreRefused();
    void boundedReadKeepsWhatFits();
};

void TestFileBounds::largeFilesAreRefused_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("device");
    QTest::addColumn<QString>("message"); // %1: the file
    // %1 is replaced by the path passed to the reader, so each message names the refused file.
    const QString data = u"数据文件“%1”超过了64 MB的上限，未读取"_s;
    const QString formulas = u"自定义公式文件“%1”超过了4 MB的上限，未读取"_s;
    const QString pipes = u"文件“%1”超过了4 MB的上限，未读取"_s;
    const QString csv = u"CSV文件“%1”超过了4 MB的上限，未读取"_s;
    QTest::newRow("data file") << int(DataFile) << DetailDataFile::kMaxFileBytes << false << data;
    QTest::newRow("data file /dev/zero") << int(DataFile) << DetailDataFile::kMaxFileBytes << true << data;
    QTest::newRow("formula file") << int(FormulaFile) << CustomFormulaFile::kMaxFileBytes << false
                                  << formulas;
    QTest::newRow("formula file /dev/zero")
        << int(FormulaFile) << CustomFormulaFile::kMaxFileBytes << true << formulas;
    QTest::newRow("pipe file") << int(PipeFile) << IniProfile::kMaxFileBytes << false << pipes;
    QTest::newRow("pipe file /dev/zero") << int(PipeFile) << IniProfile::kMaxFileBytes << true << pipes;
    QTest::newRow("formula CSV") << int(FormulaCsv) << kMaxFormulaCsvBytes << false << csv;
    QTest::newRow("formula CSV /dev/zero") << int(FormulaCsv) << kMaxFormulaCsvBytes << true << csv;
}

void TestFileBounds::largeFilesAreRefused()
{
    QFETCH(int, reader);
    QFETCH(qint64, limit);
    QFETCH(bool, device);
    QFETCH(QString, message);
    // The temporary directory, and the large file made in it, are removed when the test returns.
    QTemporaryDir dir;
    // Device rows read /dev/zero, which never ends, so the reader must stop once it has passed the
    // bound instead of trying to read it whole.
    QString path = u"/dev/zero"_s;
    if (!device) {
        // One byte over the bound, sparse: no disk space is taken.
        path = dir.filePath(u"大文件.txt"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(limit + 1));
    }
    // Only a LanhengError with the expected message passes; a reader that returns reaches QFAIL,
    // and any other exception escapes the test.
    try {
        readerOf(ReaderKind(reader))(path);
        QFAIL("the file was read");
    } catch (const LanhengError &e) {
        QCOMPARE(e.message(), message.arg(path));
    }
}

// A file of exactly the bound is read whole; one byte more is refused.
void TestFileBounds::boundedReadKeepsWhatFits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("0123456789") == 10);
    file.close();
    // Arguments are path, byte bound and the label used in the message; a file of exactly 10 bytes
    // under a bound of 10 comes back whole.
    QCOMPARE(ReadFileWithin(path, 10, u"文件"_s), QByteArray("0123456789"));
    QVERIFY_THROWS_EXCEPTION(LanhengError, ReadFileWithin(path, 9, u"文件"_s));
    // /dev/null ends at once and gives an empty array, not an error.
    QCOMPARE(ReadFileWithin(u"/dev/null"_s, 10, u"文件"_s), QByteArray());
}

QTEST_APPLESS_MAIN(TestFileBounds)
#include "tst_filebounds.moc"
