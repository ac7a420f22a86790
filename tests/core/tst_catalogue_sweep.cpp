// Every visible formula of the shipped catalogue, run through the real intensity determination over
// the usual return periods and durations within its own conditions. A formula that errs, gives a
// non-finite or non-positive q, rises with t or falls with P is a data fault (or an engine fault).
// Each formula is isolated by listing every other formula of its city as deleted, so that the
// city's automatic choice can only take that one; outside its conditions it finds no formula.

#include "TestSupport.h"

#include "base/NumericHelpers.h"
#include "calc/StormCalc.h"
#include "catalogue/RegionSelection.h"
#include "session/Session.h"

#include <QMap>
#include <QTest>

#include <cmath>

namespace {
// 30 years joins the usual set: several cities publish a formula for it alone.
const QList<double> kPeriods = {1, 2, 3, 5, 10, 20, 30, 50, 100};
// The long durations reach the formulas published for 180 < t ≤ 1440 min.
const QList<double> kDurations = {5, 10, 15, 20, 30, 45, 60, 90, 120, 180, 360, 720, 1440};
} // namespace

class TestCatalogueSweep : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyFormulaBehavesWithinItsConditions();

private:
    // Runs every (P, t) for the one formula left in the selected city; fills q by (P, t) where it applied.
    void sweep(Session &session, const QString &where, const QString &id, const QString &title,
               QMap<std::pair<double, double>, double> &q);
};

void TestCatalogueSweep::sweep(Session &session, const QString &where, const QString &id,
                               const QString &title, QMap<std::pair<double, double>, double> &q)
{
    for (double P : kPeriods) {
        for (double t : kDurations) {
            CalcInputs in;
            in.mode = CalcMode::OutdoorEstimate;
            in.EditRepeatYear = FormatG(P);
            in.EditStormTime = FormatG(t);
            in.EditFlowArea = QStringLiteral("500");
            in.EditRunoffCoefficient = QStringLiteral("0.65");
            in.EditHengGuanPoDu = QStringLiteral("5.0");
            in.EditPipeNum = QStringLiteral("1");
            in.pipeMaterial = QStringLiteral("钢筋混凝土管");
            const CalcOutcome out = session.calculate(in);
            const StormCalc &calc = session.calculation();
            const QString at = QStringLiteral("%1 formula %2 at P=%3 t=%4").arg(where, id).arg(P).arg(t);
            if (out.kind == CalcOutcome::NoFormula)
                continue; // outside the formula's conditions
            QVERIFY2(out.kind == CalcOutcome::Done, qPrintable(at + QStringLiteral(": ") + out.errorMessage));
            // A formula whose parameters depend on P is evaluated as the scratch copy of itself.
            const StormFormula *used = calc.currentFormula();
            QVERIFY2(used && (used->id == id || (used == &calc.WorkFormula && used->A_title == title)),
                     qPrintable(at));
            const double value = calc.AllData.A_暴雨强度_LSha;
            QVERIFY2(std::isfinite(value) && value > 0,
                     qPrintable(at + QStringLiteral(": q = %1").arg(value)));
            q.insert({P, t}, value);
        }
    }
}

void TestCatalogueSweep::everyFormulaBehavesWithinItsConditions()
{
    const QTemporaryDir programFolder;
    const std::unique_ptr<Session> session = Session::open(BuiltCatalogueOptions(programFolder.path()));
    RegionSelection &selection = session->selection();
    selection.fillProvinces();
    // The catalogue grows: every visible formula it holds is swept.
    const qint64 visible =
        session->database()
            .query(QStringLiteral("SELECT count(*) AS n FROM storm WHERE hide IS NULL OR hide = ''"))
            .integer(0, QStringLiteral("n"));
    QVERIFY(visible > 0);

    int formulas = 0;
    for (int p = 0; p < selection.provinceItems().size(); ++p) {
        selection.setCustomFormulaLines({});
        selection.selectProvince(p);
        const QStringList cities = selection.cityItems();
        for (int c = 0; c < cities.size(); ++c) {
            selection.setCustomFormulaLines({});
            selection.selectCity(c);
            QStringList ids;
            for (const RegionSelection::FormulaEntry &entry : selection.FormulaList())
                ids << entry.id;
            QVERIFY2(!ids.isEmpty(), qPrintable(cities.at(c)));
            for (const QString &id : ids) {
                QStringList others = ids;
                others.removeAll(id);
                selection.setCustomFormulaLines(
                    others.isEmpty() ? QStringList()
                                     : QStringList{QStringLiteral("0|") + others.join(QLatin1Char('|'))});
                selection.selectCity(c);
                QCOMPARE(selection.FormulaList().size(), size_t(1));
                const QString where = selection.provinceItems().at(p) + QLatin1Char('-') + cities.at(c);
                const StormFormula &formula = *selection.FormulaList().front().formula;
                QVERIFY2(!formula.A_source.trimmed().isEmpty(), qPrintable(where + QLatin1Char(' ') + id));

                QMap<std::pair<double, double>, double> q;
                sweep(*session, where, id, formula.A_title, q);
                if (QTest::currentTestFailed())
                    return;
                QVERIFY2(!q.isEmpty(), qPrintable(where + QStringLiteral(": formula ") + id +
                                                  QStringLiteral(" never applies")));
                // Within one formula q falls (or stays) with t and rises (or stays) with P.
                for (auto it = q.cbegin(); it != q.cend(); ++it) {
                    const auto [P, t] = it.key();
                    for (double t2 : kDurations) {
                        if (t2 > t && q.contains({P, t2}))
                            QVERIFY2(q.value({P, t2}) <= it.value() * (1 + 1e-12),
                                     qPrintable(QStringLiteral("%1 %2: q rises from t=%3 to t=%4 at P=%5")
                                                    .arg(where, id)
                                                    .arg(t)
                                                    .arg(t2)
                                                    .arg(P)));
                    }
                    for (double P2 : kPeriods) {
                        if (P2 > P && q.contains({P2, t}))
                            QVERIFY2(q.value({P2, t}) >= it.value() * (1 - 1e-12),
                                     qPrintable(QStringLiteral("%1 %2: q falls from P=%3 to P=%4 at t=%5")
                                                    .arg(where, id)
                                                    .arg(P)
                                                    .arg(P2)
                                                    .arg(t)));
                    }
                }
                ++formulas;
            }
        }
    }
    QCOMPARE(formulas, visible);
}

QTEST_APPLESS_MAIN(TestCatalogueSweep)
#include "tst_catalogue_sweep.moc"
