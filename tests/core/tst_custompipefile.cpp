// The pipe editor's side of 自定义管道.ini: reading a material's texts, the save check, the list
// quoting, and the section written, read back by the pipe searches.

#include "TestSupport.h"

#include "LanhengError.h"
#include "calc/PipeHydraulics.h"
#include "catalogue/CustomPipeFile.h"
#include "platform/GbkText.h"
#include "platform/IniProfile.h"

#include <QFile>

#include <QTest>
#include <atomic>
#include <thread>

// Registering both types lets the data-driven slots below carry them as QTest columns.
Q_DECLARE_METATYPE(PipeMaterialTexts)
Q_DECLARE_METATYPE(PipeMaterialCheck::Field)

namespace {

// 自定义管道.ini as Windows leaves it: a comment, one section replacing a catalogue row, one new
// material and one damaged by hand.
const char kCustomPipes[] = "; 编辑管道参数\r\n"
                            "[PVC管]\r\n"
                            "Diamter=75|110\r\n"
                            "InnerDiamter=70|103\r\n"
                            "Prefix=de\r\n"
                            "CrudeRadio=0.009\r\n"
                            "PipeType=塑料管\r\n"
                            "[坏管]\r\n"
                            "Diamter=75|abc\r\n"
                            "Prefix=de\r\n"
                            "PipeType=钢管\r\n";

// An unreadable or missing file gives an empty array, which never equals a file's real contents.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A valid starting material, named 新管 with roughness 0.013 and prefix and type left at their
// defaults; each data row changes one field to reach one check.
PipeMaterialTexts material(const QStringList &nominal, const QStringList &inner)
{
    PipeMaterialTexts texts;
    texts.name = QStringLiteral("新管");
    texts.nominalDiameters = nominal;
    texts.innerDiameters = inner;
    texts.roughness = QStringLiteral("0.013");
    return texts;
}

} // namespace

// init runs before every slot, so each slot starts from a freshly written custom file and a new
// session.
class TestCustomPipeFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void readTexts_data();
    void readTexts();
    void saveCheck_data();
    void saveCheck();
    void joinPipeList_data();
    void joinPipeList();
    void savingACatalogueMaterialUnchangedRepeatsItsRow();
    void savingANewNameAddsASectionAndKeepsTheRest();
    void refusedSaveWritesNothing();
    void sectionWithAnOldTypeStillLoads_data();
    void sectionWithAnOldTypeStillLoads();
    void concurrentSavesLoseNothing();

private:
    std::unique_ptr<FixtureCatalogue> m_fixture;
    std::unique_ptr<Session> m_session;
    QString m_file;
};

void TestCustomPipeFile::init()
{
    // The old session is closed before assigning a new fixture destroys the old one and the folder
    // that session was opened on.
    m_session.reset();
    m_fixture = std::make_unique<FixtureCatalogue>();
    // Columns in the order name, type, nominal list, inner list, prefix, roughness; PVC管 also has
    // a section in kCustomPipes, so the file's values win over this row.
    m_fixture->pipe({{QStringLiteral("PVC管"), QStringLiteral("塑料管"), QStringLiteral("160|200"),
                      QStringLiteral("152|190.2"), QStringLiteral("dn"), QStringLiteral("0.009")},
                     {QStringLiteral("铸铁管甲"), QStringLiteral("铸铁管"), QStringLiteral("100|150"),
                      QStringLiteral("103|152"), QStringLiteral("DN"), QStringLiteral("0.013")},
                     {QStringLiteral("混凝土管甲"), QStringLiteral("混凝土管"), QStringLiteral("300|400"),
                      QStringLiteral("300|400"), QStringLiteral("DN"), QStringLiteral("0.013")}});
    m_file = m_fixture->folder() + CustomPipeFileName();
    QFile custom(m_file);
    QVERIFY(custom.open(QIODevice::WriteOnly));
    // Written GBK-encoded with the CRLF line ends of kCustomPipes, the form the program reads.
    custom.write(GbkText::encode(QString::fromUtf8(kCustomPipes)));
    custom.close();
    m_session = Session::open(m_fixture->sessionOptions());
    // The session must find the custom file in the fixture folder, or the section tests below
    // would read nothing.
    QCOMPARE(m_session->customPipeFile(), m_file);
}

void TestCustomPipeFile::readTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("nominal");
    QTest::addColumn<QStringList>("inner");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("roughness");
    QTest::addColumn<QString>("type");
    // 铸铁管甲 has no section, so every text comes from its catalogue row.
    QTest::newRow("catalogue row") << QStringLiteral("铸铁管甲") << true
                                   << QStringList{QStringLiteral("100"), QStringLiteral("150")}
                                   << QStringList{QStringLiteral("103"), QStringLiteral("152")}
                                   << QStringLiteral("DN") << QStringLiteral("0.013")
                                   << QStringLiteral("铸铁管");
    // The section's 75|110 and de are read, not the catalogue's 160|200 and dn.
    QTest::newRow("custom section first")
        << QStringLiteral("PVC管") << true << QStringList{QStringLiteral("75"), QStringLiteral("110")}
        << QStringList{QStringLiteral("70"), QStringLiteral("103")} << QStringLiteral("de")
        << QStringLiteral("0.009") << QStringLiteral("塑料管");
    // The editor shows a damaged section as it stands, so that it can be mended.
    QTest::newRow("damaged section as it stands")
        << QStringLiteral("坏管") << true << QStringList{QStringLiteral("75"), QStringLiteral("abc")}
        << QStringList() << QStringLiteral("de") << QString() << QStringLiteral("钢管");
    // Only whole names match: PVC is the start of PVC管 and is still not found.
    QTest::newRow("typed name nobody knows") << QStringLiteral("PVC") << false << QStringList()
                                             << QStringList() << QString() << QString() << QString();
    QTest::newRow("blank name") << QStringLiteral("  ") << false << QStringList() << QStringList()
                                << QString() << QString() << QString();
}

void TestCustomPipeFile::readTexts()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    // An unknown or blank name gives an empty optional; those rows fetch no further columns.
    const std::optional<PipeMaterialTexts> texts = ReadPipeMaterialTexts(m_session->pipes(), name);
    QCOMPARE(texts.has_value(), found);
    if (!found)
        return;
    QFETCH(QStringList, nominal);
    QFETCH(QStringList, inner);
    QFETCH(QString, prefix);
    QFETCH(QString, roughness);
    QFETCH(QString, type);
    QCOMPARE(texts->name, name);
    QCOMPARE(texts->nominalDiameters, nominal);
    QCOMPARE(texts->innerDiameters, inner);
    QCOMPARE(texts->prefix, prefix);
    QCOMPARE(texts->roughness, roughness);
    QCOMPARE(texts->type, type);
}

// Each row gives the field blamed, the zero-based row index (−1 when no single row is at fault)
// and the exact message; the message counts rows from 1, so row 1 reads 第2行.
void TestCustomPipeFile::saveCheck_data()
{
    QTest::addColumn<PipeMaterialTexts>("texts");
    QTest::addColumn<PipeMaterialCheck::Field>("field");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("message");

    using F = PipeMaterialCheck::Field;
    // " 145 " with blanks still passes, so entries are trimmed before they are checked.
    const PipeMaterialTexts good = material({QStringLiteral("100"), QStringLiteral("150")},
                                            {QStringLiteral("96.8"), QStringLiteral(" 145 ")});
    QTest::newRow("valid") << good << F::None << -1 << QString();

    PipeMaterialTexts t = good;
    t.name = QStringLiteral("  ");
    QTest::newRow("blank name") << t << F::Name << -1 << QStringLiteral("请输入管道材质的名称");
    t.name = QStringLiteral("梯形明沟");
    // 梯形明沟 is refused because saveCheck passes it among the reserved names.
    QTest::newRow("a reserved name") << t << F::Name << -1
                                     << QStringLiteral("“梯形明沟”不能用作管道材质的名称");
    t.name = QStringLiteral("管😀");
    // The emoji cannot be encoded in GBK, the file's encoding, so the name is refused before
    // anything is written.
    QTest::newRow("a name GBK cannot hold")
        << t << F::Name << -1 << QStringLiteral("管道材质的名称“管😀”含有无法保存的字符");

    t = material({}, {});
    t.name.clear(); // the name is checked first
    QTest::newRow("name before rows") << t << F::Name << -1 << QStringLiteral("请输入管道材质的名称");
    t.name = QStringLiteral("新管");
    // With a valid name, empty lists are blamed on the rows as a whole, with no row index.
    QTest::newRow("no rows") << t << F::Rows << -1 << QStringLiteral("请至少输入一行管径");

    // Each bad text is tried as the second nominal diameter (row 1) and as the first inner one
    // (row 0); "0" and "-100" fail as non-positive, "DN100" because a prefix is not part of the
    // number.
    for (const char *bad : {"", ".", "1.2.3", "0", "-100", "DN100"}) {
        QTest::addRow("nominal \"%s\"", bad)
            << material({QStringLiteral("100"), QString::fromLatin1(bad)},
                        {QStringLiteral("96"), QStringLiteral("145")})
            << F::Nominal << 1
            << QStringLiteral("第2行的管径“%1”不是有效的正数").arg(QString::fromLatin1(bad));
        QTest::addRow("inner \"%s\"", bad)
            << material({QStringLiteral("100"), QStringLiteral("150")},
                        {QString::fromLatin1(bad), QStringLiteral("145")})
            << F::Inner << 0
            << QStringLiteral("第1行的计算内径“%1”不是有效的正数").arg(QString::fromLatin1(bad));
    }
    // The missing second inner diameter is checked as an empty text at row 1, so the message
    // quotes nothing between the marks.
    QTest::newRow("lists of different lengths")
        << material({QStringLiteral("100"), QStringLiteral("150")}, {QStringLiteral("96")}) << F::Inner << 1
        << QStringLiteral("第2行的计算内径“”不是有效的正数");
    // 100.0 equals 100 by value, so order is judged on numbers while the message quotes the texts
    // as typed.
    QTest::newRow("equal diameters") << material({QStringLiteral("100"), QStringLiteral("100.0")},
                                                 {QStringLiteral("96"), QStringLiteral("96")})
                                     << F::Nominal << 1
                                     << QStringLiteral(
                                            "第2行的管径100.0不大于上一行的管径100，管径须从小到大排列");
    // The fault is reported at the first row that is not larger, here the third (index 2): 125
    // after 150.
    QTest::newRow("decreasing diameters")
        << material({QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("125")},
                    {QStringLiteral("96"), QStringLiteral("145"), QStringLiteral("120")})
        << F::Nominal << 2 << QStringLiteral("第3行的管径125不大于上一行的管径150，管径须从小到大排列");
    // A row's diameters are both checked before the order.
    QTest::newRow("bad inner before the order")
        << material({QStringLiteral("150"), QStringLiteral("100")},
                    {QStringLiteral("145"), QStringLiteral("x")})
        << F::Inner << 1 << QStringLiteral("第2行的计算内径“x”不是有效的正数");

    // The same empty and malformed texts and zero, now as the roughness, which has no row.
    for (const char *bad : {"", ".", "1.2.3", "0"}) {
        t = good;
        t.roughness = QString::fromLatin1(bad);
        QTest::addRow("roughness \"%s\"", bad)
            << t << F::Roughness << -1
            << QStringLiteral("粗糙系数n“%1”不是有效的正数").arg(QString::fromLatin1(bad));
    }
    t = good;
    // 1e308 parses as a finite positive number and gets its own message, separate from the range
    // check below.
    t.roughness = QStringLiteral("1e308");
    QTest::newRow("roughness 1e308") << t << F::Roughness << -1
                                     << QStringLiteral("粗糙系数n“1e308”过大，不能用于计算");
    // Manning's n from 0.005 to 0.1, both ends included.
    for (const char *edge : {"0.005", "0.1"}) {
        t.roughness = QString::fromLatin1(edge);
        QTest::addRow("roughness %s", edge) << t << F::None << -1 << QString();
    }
    // 1e-300 and 0.0049 fall just under the range, 0.11 and 1e9 above it; each is quoted as typed.
    for (const char *absurd : {"1e-300", "0.0049", "0.11", "1e9"}) {
        t.roughness = QString::fromLatin1(absurd);
        QTest::addRow("roughness %s", absurd)
            << t << F::Roughness << -1
            << QStringLiteral("粗糙系数n“%1”应在0.005～0.1之间").arg(QString::fromLatin1(absurd));
    }
    // The same too-large check applies to a diameter, reported at row 0.
    QTest::newRow("nominal 1e308") << material({QStringLiteral("1e308")}, {QStringLiteral("96")})
                                   << F::Nominal << 0
                                   << QStringLiteral("第1行的管径“1e308”过大，不能用于计算");
    // A long text is quoted cut short.
    QTest::newRow("inner of 10000 digits")
        << material({QStringLiteral("100")}, {QString(10000, u'7')}) << F::Inner << 0
        << QStringLiteral("第1行的计算内径“777777777777…”不是有效的正数");
}

void TestCustomPipeFile::saveCheck()
{
    QFETCH(PipeMaterialTexts, texts);
    QFETCH(PipeMaterialCheck::Field, field);
    QFETCH(int, row);
    QFETCH(QString, message);
    // The reserved names come from the caller as the second argument, so this check knows of no
    // others.
    const PipeMaterialCheck check =
        CheckPipeMaterial(texts, {QStringLiteral("矩形明沟"), QStringLiteral("梯形明沟")});
    QCOMPARE(check.field, field);
    QCOMPARE(check.row, row);
    QCOMPARE(check.message, message);
    // ok() must agree with the field: true exactly when nothing is blamed.
    QCOMPARE(check.ok(), field == PipeMaterialCheck::None);
}

// Where splitsBack is true, SplitPipeList must rebuild the list from the joined text; the single
// empty cell is checked only one way.
void TestCustomPipeFile::joinPipeList_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("joined");
    QTest::addColumn<bool>("splitsBack");
    QTest::newRow("plain") << QStringList{QStringLiteral("75"), QStringLiteral("110.5")}
                           << QStringLiteral("75|110.5") << true;
    // A cell with a blank, a bar, a quote or a control character is wrapped in double quotes and a
    // quote inside is doubled, e.g. c"d becomes "c""d".
    QTest::newRow("blank inside") << QStringList{QStringLiteral("1 0"), QStringLiteral("2")}
                                  << QStringLiteral("\"1 0\"|2") << true;
    QTest::newRow("bar and quote") << QStringList{QStringLiteral("a|b"), QStringLiteral("c\"d")}
                                   << QStringLiteral("\"a|b\"|\"c\"\"d\"") << true;
    QTest::newRow("control character")
        << QStringList{QStringLiteral("a\tb")} << QStringLiteral("\"a\tb\"") << true;
    QTest::newRow("one empty cell") << QStringList{QString()} << QStringLiteral("\"\"") << false;
    // Empty cells among others stay unquoted, giving 75||110, and still split back to three cells.
    QTest::newRow("empty cells among others")
        << QStringList{QStringLiteral("75"), QString(), QStringLiteral("110")} << QStringLiteral("75||110")
        << true;
    QTest::newRow("no cells") << QStringList() << QString() << true;
}

void TestCustomPipeFile::joinPipeList()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, joined);
    QFETCH(bool, splitsBack);
    QCOMPARE(JoinPipeList(texts), joined);
    if (splitsBack)
        QCOMPARE(SplitPipeList(joined), texts);
}

// The section repeats the catalogue row, and from then on the searches read the section.
void TestCustomPipeFile::savingACatalogueMaterialUnchangedRepeatsItsRow()
{
    // One PipeSource is kept across both saves, so the searches below see each file change without
    // a new session.
    const PipeSource &pipes = m_session->pipes();
    PipeMaterialTexts texts = *ReadPipeMaterialTexts(pipes, QStringLiteral("铸铁管甲"));
    QVERIFY(SaveCustomPipe(m_file, texts).ok());
    const QByteArray bytes = readBytes(m_file);
    // The save appends: the comment and both existing sections stay byte for byte, and only the
    // new section follows, GBK-encoded with CRLF ends.
    QVERIFY(bytes.startsWith(GbkText::encode(QString::fromUtf8(kCustomPipes))));
    QCOMPARE(bytes.mid(int(qstrlen(GbkText::encode(QString::fromUtf8(kCustomPipes))))),
             GbkText::encode(QStringLiteral("[铸铁管甲]\r\nDiamter=100|150\r\nInnerDiamter=103|152\r\n"
                                            "Prefix=DN\r\nCrudeRadio=0.013\r\nPipeType=铸铁管\r\n")));

    // An edit of the section changes every search for that material at once.
    PipeSizing sizing;
    // Before the edit the smallest size found is 100, the first of the list just saved.
    QVERIFY(FindMinDiameter(pipes, QStringLiteral("铸铁管甲"), true, 0.001, 1.0, 10.0, &sizing));
    QCOMPARE(sizing.nominalDiameter_mm, 100.0);
    texts.nominalDiameters = {QStringLiteral("125"), QStringLiteral("150")};
    texts.innerDiameters = {QStringLiteral("120"), QStringLiteral("145")};
    QVERIFY(SaveCustomPipe(m_file, texts).ok());
    QVERIFY(FindMinDiameter(pipes, QStringLiteral("铸铁管甲"), true, 0.001, 1.0, 10.0, &sizing));
    // After the second save the same search finds 125 with its inner 120, so the edited section
    // replaced the first one.
    QCOMPARE(sizing.nominalDiameter_mm, 125.0);
    QCOMPARE(sizing.calculationDiameter_mm, 120.0);
    // Flow at 150 and slope at 125 both succeed, so every search uses the edited list.
    QVERIFY(PipeFlowAtDiameter(pipes, QStringLiteral("铸铁管甲"), false, 150, 1.0, 10.0, &sizing));
    QVERIFY(FindMinSlope(pipes, QStringLiteral("铸铁管甲"), true, 125, 0.001, 1.0, &sizing));
}

void TestCustomPipeFile::savingANewNameAddsASectionAndKeepsTheRest()
{
    // The blanks around the name and the diameters are dropped when written: " 200 " is saved as
    // 200 and " HDPE管 " as HDPE管.
    PipeMaterialTexts texts = material({QStringLiteral(" 200 "), QStringLiteral("300")},
                                       {QStringLiteral("190"), QStringLiteral("290 ")});
    texts.name = QStringLiteral(" HDPE管 ");
    texts.prefix = QStringLiteral("De");
    texts.type = QStringLiteral("钢管");
    QVERIFY(SaveCustomPipe(m_file, texts).ok());
    const IniProfile file = IniProfile::load(m_file);
    // The new section goes after the existing ones, and the damaged 坏管 is kept as it was.
    QCOMPARE(file.sectionNames(),
             (QStringList{QStringLiteral("PVC管"), QStringLiteral("坏管"), QStringLiteral("HDPE管")}));
    QCOMPARE(file.readString(QStringLiteral("HDPE管"), QStringLiteral("Diamter")), QStringLiteral("200|300"));
    QCOMPARE(file.readString(QStringLiteral("HDPE管"), QStringLiteral("InnerDiamter")),
             QStringLiteral("190|290"));
    QCOMPARE(file.readString(QStringLiteral("HDPE管"), QStringLiteral("Prefix")), QStringLiteral("De"));
    QCOMPARE(file.readString(QStringLiteral("HDPE管"), QStringLiteral("CrudeRadio")),
             QStringLiteral("0.013"));
    QCOMPARE(file.readString(QStringLiteral("HDPE管"), QStringLiteral("PipeType")), QStringLiteral("钢管"));
    // Listed after the catalogue at the next start: custom sections from the last to the first.
    QCOMPARE(LoadPipeMaterials(m_session->pipes()),
             (QStringList{QStringLiteral("PVC管"), QStringLiteral("铸铁管甲"), QStringLiteral("混凝土管甲"),
                          QStringLiteral("HDPE管"), QStringLiteral("坏管")}));
    PipeSizing sizing;
    QVERIFY(FindMinDiameter(m_session->pipes(), QStringLiteral("HDPE管"), false, 0.001, 1.0, 10.0, &sizing));
    // The prefix De comes from the new section.
    QCOMPARE(sizing.prefix, QStringLiteral("De"));
    QCOMPARE(sizing.nominalDiameter_mm, 200.0);
}

void TestCustomPipeFile::refusedSaveWritesNothing()
{
    const QByteArray before = readBytes(m_file);
    PipeMaterialTexts texts = material({QStringLiteral("200"), QStringLiteral("150")},
                                       {QStringLiteral("190"), QStringLiteral("140")});
    // 200 before 150 is refused on the nominal diameters, and the file keeps its exact bytes.
    QCOMPARE(SaveCustomPipe(m_file, texts).field, PipeMaterialCheck::Nominal);
    QCOMPARE(readBytes(m_file), before);

    const QString missing = m_fixture->folder() + QStringLiteral("无此文件.ini");
    // A refused save on a missing path does not create the file either.
    QCOMPARE(SaveCustomPipe(missing, texts).field, PipeMaterialCheck::Nominal);
    QVERIFY(!QFile::exists(missing));
    texts.nominalDiameters = {QStringLiteral("150"), QStringLiteral("200")};
    QVERIFY(SaveCustomPipe(missing, texts).ok()); // created when missing
    QVERIFY(IniProfile::load(missing).hasSection(QStringLiteral("新管")));
}

// Files written before concrete had a type of its own: the editor could only save a catalogue
// concrete material under 塑料管. Such a section is read as concrete; every other type as written.
void TestCustomPipeFile::sectionWithAnOldTypeStillLoads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("type");
    // Only a catalogue concrete name saved as 塑料管 is read as concrete; saved as 铸铁管 it stays cast
    // iron.
    QTest::newRow("catalogue concrete saved as plastic")
        << QStringLiteral("混凝土管甲") << QStringLiteral("塑料管") << QStringLiteral("混凝土管");
    QTest::newRow("catalogue concrete saved as cast iron")
        << QStringLiteral("混凝土管甲") << QStringLiteral("铸铁管") << QStringLiteral("铸铁管");
    QTest::newRow("catalogue concrete saved as concrete")
        << QStringLiteral("混凝土管甲") << QStringLiteral("混凝土管") << QStringLiteral("混凝土管");
    QTest::newRow("a plastic catalogue row stays plastic")
        << QStringLiteral("PVC管") << QStringLiteral("塑料管") << QStringLiteral("塑料管");
    // A new name is read as written even if it contains 混凝土, since only catalogue concrete
    // materials are remapped.
    QTest::newRow("a new name as written")
        << QStringLiteral("自用混凝土管") << QStringLiteral("塑料管") << QStringLiteral("塑料管");
}

void TestCustomPipeFile::sectionWithAnOldTypeStillLoads()
{
    QFETCH(QString, name);
    QFETCH(QString, fileType);
    QFETCH(QString, type);
    IniProfile file = IniProfile::load(m_file);
    // Written through IniProfile rather than SaveCustomPipe, so the old type reaches the file
    // exactly as given.
    file.writeString(name, QStringLiteral("Diamter"), QStringLiteral("300|400|500"));
    file.writeString(name, QStringLiteral("InnerDiamter"), QStringLiteral("300|400|500"));
    file.writeString(name, QStringLiteral("Prefix"), QStringLiteral("DN"));
    file.writeString(name, QStringLiteral("CrudeRadio"), QStringLiteral("0.013"));
    file.writeString(name, QStringLiteral("PipeType"), fileType);
    file.save(m_file);

    const PipeSource &pipes = m_session->pipes();
    const PipeMaterial material = ReadPipeMaterial(pipes, name);
    QCOMPARE(material.type, type);
    // The catalogue row has two sizes, so three shows that the section was read.
    QCOMPARE(material.nominalDiameters.size(), 3); // the section, not the catalogue row
    PipeSizing sizing;
    QVERIFY(FindMinDiameter(pipes, name, false, 0.1, 1.0, 3.0, &sizing));
    // The sizes found come from the section's 300, 400 and 500.
    QVERIFY(sizing.nominalDiameter_mm >= 300);
    // The editor shows the type the searches use; its list holds it.
    const std::optional<PipeMaterialTexts> texts = ReadPipeMaterialTexts(pipes, name);
    QVERIFY(texts);
    QCOMPARE(texts->type, type);
    QVERIFY(PipeTypeNames().contains(type));
}

// Two editors saving at once (two windows): each save reads, edits and replaces the file under one
// lock, so no section another one wrote is lost.
void TestCustomPipeFile::concurrentSavesLoseNothing()
{
    // Twenty-five saves per thread, each under a new name.
    const int saves = 25;
    std::atomic<int> failures{0};
    // Each thread has its own prefix, so no two saves write the same section.
    auto editor = [&](const QString &prefix) {
        for (int k = 0; k < saves; ++k) {
            PipeMaterialTexts texts = material({QStringLiteral("150"), QStringLiteral("200")},
                                               {QStringLiteral("140"), QStringLiteral("190")});
            texts.name = prefix + QString::number(k);
            // A thrown error is counted as a failure instead of escaping the thread, where an
            // uncaught exception would call std::terminate.
            try {
                if (!SaveCustomPipe(m_file, texts).ok())
                    ++failures;
            } catch (const LanhengError &) {
                ++failures;
            }
        }
    };
    std::thread first(editor, QStringLiteral("甲管"));
    std::thread second(editor, QStringLiteral("乙管"));
    first.join();
    second.join();
    QCOMPARE(failures.load(), 0);
    const QStringList sections = IniProfile::load(m_file).sectionNames();
    // Two sections came from kCustomPipes, PVC管 and 坏管, plus one for each of the 50 saves; any
    // save lost to the other thread lowers the count.
    QCOMPARE(sections.size(), 2 + 2 * saves); // the two of the fixture and every save
    for (int k = 0; k < saves; ++k) {
        QVERIFY(sections.contains(QStringLiteral("甲管%1").arg(k)));
        QVERIFY(sections.contains(QStringLiteral("乙管%1").arg(k)));
    }
}

// No QApplication is created; the threads and files need none.
QTEST_APPLESS_MAIN(TestCustomPipeFile)
#include "tst_custompipefile.moc"
