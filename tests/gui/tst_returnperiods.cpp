// A city whose formulas stand for single return periods: the return-period list stands over the
// return-period box, picking from it calculates, and the stored period survives a restart.

#include "TestSupport.h"

#include "app/InputPanel.h"
#include "app/MainWindow.h"
#include "platform/GbkText.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

// Starts the main window against a fixture catalogue holding one city with three formulas, one for
// each of P = 2, 5 and 10, and checks the return-period list and its stored value across two
// starts.
class TestReturnPeriods : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listStandsOverTheBoxAndCalculates();
    void storedPeriodIsSelectedAgain();

private:
    std::unique_ptr<MainWindow> start();
    // The options.ini under the temporary config home: the first test deletes it so nothing is
    // stored, the second writes it before starting.
    QString settingsFile() const { return m_config.path() + QStringLiteral("/tarmon/Pluvix/options.ini"); }
    QTemporaryDir m_config;
    FixtureCatalogue m_fixture{QStringLiteral("测试密码")};
    QString m_site;
};

void TestReturnPeriods::initTestCase()
{
    // Set before any window exists, so every start in this run reads and writes its settings
    // inside m_config rather than the user's own folder.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    const QString province = QStringLiteral("测试省");
    const QString city = QStringLiteral("四型市");
    QList<QStringList> rows;
    for (const QString &P : {QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("10")}) {
        QStringList row = StormRow(P, province, city, QStringLiteral("P=") + P + QStringLiteral("年"),
                                   QStringLiteral("P=") + P, QString(), P);
        // a1 = 1000 + 100 × P gives 1200 for P=2 and 2000 for P=10, the q values the results are
        // expected to show; column 3 is zeroed on every row.
        row[2] = QString::number(1000 + P.toInt() * 100); // a1 grows with P
        row[3] = QStringLiteral("0");
        rows << row;
    }
    m_fixture.storm(rows).autocity({{QStringLiteral("1"), city, province, QStringLiteral("4")}});
    m_fixture.pipe(
        {{QStringLiteral("测试管"), QStringLiteral("塑料管"), QStringLiteral("100|200|300|400|500"),
          QStringLiteral("100|200|300|400|500"), QStringLiteral("DN"), QStringLiteral("0.013")}});
    m_site = m_fixture.folder() + QStringLiteral("site.ini");
    QFile site(m_site);
    QVERIFY(site.open(QIODevice::WriteOnly));
    // The site file names the same password the fixture catalogue was built with, written as
    // UTF-8.
    site.write(QStringLiteral("[site]\nCataloguePassword=测试密码\n").toUtf8());
}

std::unique_ptr<MainWindow> TestReturnPeriods::start()
{
    auto window = std::make_unique<MainWindow>(StartupOptions{m_site, m_fixture.folder(), m_fixture.path()});
    window->show();
    // Only a warning here; each caller then fails through QVERIFY on isStarted, so the failure is
    // reported inside the test function.
    if (!QTest::qWaitFor([&] { return window->isStarted(); }))
        qWarning("the window did not finish its start-up");
    return window;
}

void TestReturnPeriods::listStandsOverTheBoxAndCalculates()
{
    // No stored period, so the list must fall back to its first item.
    QFile::remove(settingsFile());
    auto window = start();
    QVERIFY(window->isStarted());
    InputPanel *panel = window->inputPanel();
    QComboBox *years = panel->findChild<QComboBox *>(QStringLiteral("ComboBoxRepeatYear"));
    QVERIFY(years->isVisible());
    QVERIFY(!panel->findChild<QLineEdit *>(QStringLiteral("EditRepeatYear"))->isVisible());
    // The box sits exactly where the hidden edit would be, with the same top-left corner and
    // width.
    QCOMPARE(years->geometry().topLeft(),
             panel->findChild<QLineEdit *>(QStringLiteral("EditRepeatYear"))->geometry().topLeft());
    QCOMPARE(years->width(), panel->findChild<QLineEdit *>(QStringLiteral("EditRepeatYear"))->width());
    QStringList items;
    for (int i = 0; i < years->count(); ++i)
        items << years->itemText(i);
    QCOMPARE(items, (QStringList{QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("10")}));
    QCOMPARE(years->currentIndex(), 0);
    // Index 0 puts "2" into the hidden edit and the start-up calculation uses it, giving q=1200.
    QCOMPARE(panel->findChild<QLineEdit *>(QStringLiteral("EditRepeatYear"))->text(), QStringLiteral("2"));
    QVERIFY(panel->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Result"))
                ->toPlainText()
                .contains(QStringLiteral("q=1200")));

    // setCurrentIndex alone does not emit activated, which Qt sends only for user picks, so the
    // test emits it to stand for a click. The edit and the result must then follow to P=10 and
    // q=2000.
    years->setCurrentIndex(2);
    Q_EMIT years->activated(2);
    QCOMPARE(panel->findChild<QLineEdit *>(QStringLiteral("EditRepeatYear"))->text(), QStringLiteral("10"));
    const QString text = panel->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Result"))->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("q=2000")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("重现期 P = 10年")));
}

void TestReturnPeriods::storedPeriodIsSelectedAgain()
{
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The settings are written as GBK text with CRLF lines, the period under [LASTDATA] with the
    // province and city it belongs to.
    file.write(GbkText::encode(QStringLiteral("[LASTDATA]\r\n重现期=5\r\n省=测试省\r\n市=四型市\r\n")));
    file.close();
    auto window = start();
    QVERIFY(window->isStarted());
    InputPanel *panel = window->inputPanel();
    // After start the stored 5 is in the edit, selected in the list and named in the result.
    QCOMPARE(panel->findChild<QLineEdit *>(QStringLiteral("EditRepeatYear"))->text(), QStringLiteral("5"));
    QCOMPARE(panel->findChild<QComboBox *>(QStringLiteral("ComboBoxRepeatYear"))->currentText(),
             QStringLiteral("5"));
    QVERIFY(panel->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Result"))
                ->toPlainText()
                .contains(QStringLiteral("重现期 P = 5年")));
}

QTEST_MAIN(TestReturnPeriods)
#include "tst_returnperiods.moc"
