// The formula picture: its file names, its layout checked on the drawn pixels, its three formats
// and a folder that cannot be written.

#include "FormulaPicture.h"
#include "LanhengError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

// Registers FormulaCaptions with the meta-type system so it can be a QTest data column in
// oversizedFormulaIsRefusedQuickly_data.
Q_DECLARE_METATYPE(FormulaCaptions)

using namespace Qt::StringLiterals;

namespace {

// The columns holding dark pixels within the rows [top, bottom): first and last, or -1, -1.
std::pair<int, int> inkColumns(const QImage &image, int top, int bottom)
{
    // Both stay -1 when no pixel in the rows is darker than gray 128; otherwise first is the
    // smallest such x over all rows and last the largest. emptyLabels relies on the -1.
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

// The bar: the longest run of black pixels on the middle row.
std::pair<int, int> barColumns(const QImage &image)
{
    // Reads the row just above height / 2. fractionCentred then checks that the row at height / 2
    // is black too, so the bar must straddle the centre.
    const int y = image.height() / 2 - 1;
    // The starting span of -1 lets even a one-pixel run win. With no black pixel at all the result
    // is -1, -2.
    int bestFirst = -1, bestLast = -2, first = -1;
    // x runs one past the width so that a run touching the right edge is still closed by the
    // non-black step at x == width.
    for (int x = 0; x <= image.width(); ++x) {
        const bool black = x < image.width() && qGray(image.pixel(x, y)) < 64;
        if (black && first < 0)
            first = x;
        if (!black && first >= 0) {
            // The comparison is strict, so ties keep the earlier run. For example, runs 3..5 and
            // 10..12 both span 2, and 3..5 is returned.
            if (x - 1 - first > bestLast - bestFirst) {
                bestFirst = first;
                bestLast = x - 1;
            }
            first = -1;
        }
    }
    return {bestFirst, bestLast};
}

} // namespace

class TestFormulaPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultName();
    void extensionOfChosenType_data();
    void extensionOfChosenType();
    void fractionCentred_data();
    void fractionCentred();
    void emptyLabels();
    void formats_data();
    void formats();
    void unwritableFolder();
    void oversizedFormulaIsRefusedQuickly_data();
    void oversizedFormulaIsRefusedQuickly();
};

void TestFormulaPicture::defaultName()
{
    // The fourth argument leaves no trace in the expected name. The three names are joined by
    // hyphens inside the parentheses.
    QCOMPARE(FormulaPicture::defaultName(u"广东"_s, u"广州"_s, u"公式一 总公式"_s, 3),
             u"暴雨强度公式(广东-广州-公式一 总公式).png"_s);
    // This order fixes the type indices used below: 0 is bmp, 1 is jpg and 2 is png.
    QCOMPARE(FormulaPicture::fileTypes(),
             QStringList({u"位图文件 (*.bmp)"_s, u"JPG文件 (*.jpg)"_s, u"PNG文件 (*.png)"_s}));
}

void TestFormulaPicture::extensionOfChosenType_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("expected");
    // The PNG entry's default name, then the JPG type picked in the dialog.
    QTest::newRow("png name, jpg type")
        << u"/tmp/暴雨强度公式(北京-北京-公式一).png"_s << 1 << u"/tmp/暴雨强度公式(北京-北京-公式一).jpg"_s;
    // An extension that is not a picture type is replaced, not kept alongside the new one.
    QTest::newRow("txt replaced") << u"/tmp/公式.txt"_s << 2 << u"/tmp/公式.png"_s;
    QTest::newRow("none added") << u"/tmp/公式"_s << 0 << u"/tmp/公式.bmp"_s;
    // Only the file name's suffix counts; the dot in the folder name is left alone.
    QTest::newRow("dot in folder only") << u"/tmp/a.b/公式"_s << 2 << u"/tmp/a.b/公式.png"_s;
}

void TestFormulaPicture::extensionOfChosenType()
{
    QFETCH(QString, chosen);
    QFETCH(int, typeIndex);
    QFETCH(QString, expected);
    QCOMPARE(FormulaPicture::withExtensionOfType(chosen, typeIndex), expected);
}

void TestFormulaPicture::fractionCentred_data()
{
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("exponent");
    QTest::addColumn<bool>("numeratorWider");
    QTest::newRow("wider numerator") << u"2989.3(1+0.671lgP)"_s << u"(t+13.3)"_s << u"0.8"_s << true;
    QTest::newRow("wider denominator") << u"167A"_s << u"(t+13.3)"_s << u"0.8(1+0.1lgP)"_s << false;
    QTest::newRow("empty exponent") << u"1600(1+0.8lgP)"_s << u"(t+10)"_s << QString() << true;
}

void TestFormulaPicture::fractionCentred()
{
    QFETCH(QString, top);
    QFETCH(QString, base);
    QFETCH(QString, exponent);
    QFETCH(bool, numeratorWider);
    // Captions go in this order: the prefix, the numerator, the base, the exponent and the unit.
    const QImage image = FormulaPicture::render({u"q="_s, top, base, exponent, u"(L/s.ha)"_s});
    QCOMPARE(image.depth(), 24);
    const int middle = image.height() / 2;
    const auto [barFirst, barLast] = barColumns(image);
    QVERIFY(barFirst > 0 && barLast > barFirst);
    // The bar is exactly two rows thick: rows middle - 1 and middle are black, and middle - 2 is
    // not.
    QCOMPARE(image.pixelColor(barFirst, middle).lightness(), 0); // two rows thick
    QVERIFY(image.pixelColor(barFirst, middle - 2) != Qt::black);

    // The fraction's ink above and below the bar, in columns relative to the bar's start.
    const int barWidth = barLast - barFirst + 1;
    // Cropping to the bar's columns makes the ink columns relative to barFirst. The numerator rows
    // stop above the bar's two rows.
    const auto [numFirst, numLast] = inkColumns(image.copy(barFirst, 0, barWidth, middle - 1), 0, middle - 1);
    // The denominator rows start just below the bar and run to the bottom edge.
    const int below = image.height() - middle - 1;
    const auto [denFirst, denLast] = inkColumns(image.copy(barFirst, middle + 1, barWidth, below), 0, below);
    QVERIFY(numFirst >= 0 && denFirst >= 0);
    // The wider part spans the bar; the narrower one is centred on it (glyph side bearings allowed).
    const int numCentre2 = numFirst + numLast, denCentre2 = denFirst + denLast;
    QVERIFY2(std::abs(numCentre2 - (barWidth - 1)) <= 6,
             qPrintable(u"numerator %1–%2 on a bar of %3"_s.arg(numFirst).arg(numLast).arg(barWidth)));
    QVERIFY2(std::abs(denCentre2 - (barWidth - 1)) <= 6,
             qPrintable(u"denominator %1–%2 on a bar of %3"_s.arg(denFirst).arg(denLast).arg(barWidth)));
    const int numSpan = numLast - numFirst, denSpan = denLast - denFirst;
    QVERIFY(numeratorWider ? numSpan > denSpan : denSpan > numSpan);
    // The wider part must reach within 8 pixels of the bar's full width.
    QVERIFY((numeratorWider ? numSpan : denSpan) >= barWidth - 8);
}

void TestFormulaPicture::emptyLabels()
{
    // Empty captions still yield a picture larger than 8×8 pixels, with no pixel darker than gray
    // 128.
    const QImage image = FormulaPicture::render({});
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 8 && image.height() > 8);
    QCOMPARE(inkColumns(image, 0, image.height()).first, -1); // nothing but white
}

void TestFormulaPicture::formats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("bmp") << u"公式.bmp"_s << QByteArray("bmp");
    QTest::newRow("jpg") << u"公式.jpg"_s << QByteArray("jpeg");
    QTest::newRow("png, upper case") << u"公式.PNG"_s << QByteArray("png");
}

void TestFormulaPicture::formats()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const FormulaCaptions captions{u"i="_s, u"10.5(1+0.6lgP)"_s, u"(t+8)"_s, u"0.75"_s, u"(mm/min)"_s};
    // The format comes from the suffix regardless of case, as the "PNG" row shows. The reader
    // judges the file by its content, so a mismatch between name and data would fail here.
    FormulaPicture::save(captions, path);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    const QImage read = reader.read();
    QCOMPARE(read.size(), FormulaPicture::render(captions).size());
    // Only the named file may remain in the folder after saving.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name}); // no temporary left
}

void TestFormulaPicture::unwritableFolder()
{
    QTemporaryDir dir;
    // A folder that cannot hold files whoever runs the test: its name is taken by a file.
    QFile blocker(dir.filePath(u"图片"_s));
    // A plain file takes the folder's name, so the path below has a file as its parent.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath(u"图片/公式.png"_s);
    try {
        FormulaPicture::save({u"q="_s, u"1"_s, u"t"_s, u"0.5"_s, u"(L/s.ha)"_s}, path);
        QFAIL("saved into a file");
    } catch (const LanhengError &e) {
        // The message must begin with the target path in native separators.
        QVERIFY2(e.message().startsWith(u"无法写入文件“%1”"_s.arg(QDir::toNativeSeparators(path))),
                 qPrintable(e.message()));
    }
    // The failed save created nothing beside the blocking file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"图片"_s});
    // ".gif" is not among fileTypes, so save throws even before there is anything to draw.
    QVERIFY_THROWS_EXCEPTION(LanhengError, FormulaPicture::save({}, dir.filePath(u"公式.gif"_s)));
}

// A formula of megabytes took minutes and gigabytes to measure and draw; it is refused at once.
void TestFormulaPicture::oversizedFormulaIsRefusedQuickly_data()
{
    QTest::addColumn<FormulaCaptions>("captions");
    QTest::addColumn<QString>("message");
    // The length limit is 300 characters. The 2-million-character base must be refused before any
    // measuring.
    const QString tooLong = u"公式的文字超过300个字符，太长，无法生成公式图片"_s;
    QTest::newRow("b of 2 million characters")
        << FormulaCaptions{u"q="_s, u"2011(1+0.811lgP)"_s, u"(t+8."_s + QString(2000000, u'0') + u")"_s,
                           u"0.711"_s, u"(L/s.ha)"_s}
        << tooLong;
    QTest::newRow("unit of 301 characters")
        << FormulaCaptions{u"q="_s, u"1"_s, u"t"_s, u"0.5"_s, QString(301, u'x')} << tooLong;
    // Within the length, but far wider than any formula: 300 wide characters.
    QTest::newRow("too wide") << FormulaCaptions{u"q="_s, QString(300, u'中'), u"t"_s, u"0.5"_s,
                                                 u"(L/s.ha)"_s}
                              << u"像素的上限，无法生成"_s;
}

void TestFormulaPicture::oversizedFormulaIsRefusedQuickly()
{
    QFETCH(FormulaCaptions, captions);
    QFETCH(QString, message);
    QElapsedTimer timer;
    timer.start();
    try {
        FormulaPicture::render(captions);
        QFAIL("rendered");
    } catch (const LanhengError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // Both kinds of refusal must come within 2000 ms, measured around the whole render attempt.
    QVERIFY2(timer.elapsed() < 2000, QByteArray::number(timer.elapsed()));
}

QTEST_MAIN(TestFormulaPicture)
#include "tst_formulapicture.moc"
