#pragma once

#include "calc/PipeCatalogue.h"
#include "catalogue/CatalogueDatabase.h"
#include "platform/SiteSettings.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class FormulaPanel;
class InputPanel;
class RegionSelection;
class StormCalc;
struct CalcOutcome;
struct StoredSettings;

namespace Ui {
class TFormStormCalc;
}

// Where the window finds its site settings and user files; empty fields take the defaults beside
// the executable. Tests point them at their own folders.
struct StartupOptions
{
    QString siteFile;
    QString programFolder;
    QString catalogueSource; // a catalogue database file used instead of the built-in one
};

// The main window: region and formula selection above, modes, inputs and results below.
// It routes events to the core and shows what the core returns.
class TFormStormCalc : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFormStormCalc(const StartupOptions &options = {}, QWidget *parent = nullptr);
    ~TFormStormCalc() override;

    const QString &catalogueFile() const { return CatalogueFile; }
    const QString &settingsFile() const { return SettingsFile; }
    bool isLoading() const { return IsLoading; }
    // True once DeferredStart has run to its end; false while the program is ending because the
    // catalogue could not be used.
    bool isStarted() const { return m_started; }
    const QString &formulaCount() const { return FormulaCount; }
    const QString &lastUpdateText() const { return LastUpdateText; }
    InputPanel *inputPanel() const { return m_panel; }
    FormulaPanel *formulaPanel() const { return m_formulaPanel; }
    StormCalc *calculation() const { return m_calc.get(); }

    // Runs the deferred start-up now if it has not run yet (the first show schedules it).
    void DeferredStart();
    // Reads the inputs, runs the calculation and shows its outcome.
    void MyCalcFuncMain();

Q_SIGNALS:
    void startupFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate(const StartupOptions &options);
    void FormDestroy();
    void setUpMenus();
    void connectSelectors();
    void OpenCatalogue();
    void LoadSettings();
    void restoreRegion(const StoredSettings &settings);
    void SaveSettings();
    void endProgram(int exitCode);
    void showOutcome(const CalcOutcome &outcome);
    // Copies the selection model's items and flags into the controls; with applyRepeatYear the
    // return period the last selection chose goes into EditRepeatYear.
    void mirrorSelection(bool applyRepeatYear);
    void showSelectionMessages();
    // Runs a selection handler and shows its result; an error is shown in the error box.
    template <typename Handler>
    void runSelection(Handler handler);

    std::unique_ptr<Ui::TFormStormCalc> ui;
    InputPanel *m_panel = nullptr;
    FormulaPanel *m_formulaPanel = nullptr;
    SiteSettings m_site;
    CatalogueDatabase m_catalogue;
    PipeSource m_pipes;
    std::unique_ptr<RegionSelection> m_selection;
    std::unique_ptr<StormCalc> m_calc;

    bool IsLoading = true;
    bool m_deferredPending = true;
    bool m_started = false;
    bool m_ending = false;
    bool m_mirroring = false;
    QString SettingsFile;
    QString ProgramFolder;
    QString CustomFormulaFile;
    QString CatalogueFile;
    QString FormulaCount;
    QString LastUpdateText;
};
