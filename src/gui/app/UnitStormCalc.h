#pragma once

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/NameList.h"
#include "platform/SiteSettings.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class InputPanel;

namespace Ui {
class TFormStormCalc;
}

// Where the window finds its site settings and user files; empty fields take the defaults beside
// the executable. Tests point them at their own folders.
struct StartupOptions
{
    QString siteFile;
    QString programFolder;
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
    // True once DeferredStart has run; false while the program is ending because the catalogue
    // could not be used.
    bool isStarted() const { return m_started; }
    const QString &formulaCount() const { return FormulaCount; }
    const QString &lastUpdateText() const { return LastUpdateText; }

    InputPanel *inputPanel() const { return m_panel; }

    // Runs the deferred start-up now if it has not run yet (the first show schedules it).
    void DeferredStart();

Q_SIGNALS:
    void startupFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate(const StartupOptions &options);
    void FormDestroy();
    void setUpMenus();
    void OpenCatalogue();
    void endProgram(int exitCode);

    std::unique_ptr<Ui::TFormStormCalc> ui;
    InputPanel *m_panel = nullptr;
    SiteSettings m_site;
    CatalogueDatabase m_catalogue;

    bool IsLoading = true;
    bool m_deferredPending = true;
    bool m_started = false;
    bool m_ending = false;
    QString SettingsFile;
    QString ProgramFolder;
    QString CustomFormulaFile;
    QString CatalogueFile;
    NameList ProvinceList;
    NameList CityList;
    QStringList CustomFormulaLines;
    QString FormulaCount;
    QString LastUpdateText;
};
