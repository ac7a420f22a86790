#pragma once

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueOpen.h"
#include "catalogue/PipeMaterials.h"
#include "platform/SiteSettings.h"

#include <QString>
#include <QStringList>

#include <memory>

class RegionSelection;
class StormCalc;
struct CalcInputs;
struct CalcOutcome;
struct ReportMeasure;

// Where a session finds its files; empty fields take the defaults beside the executable. Tests and
// the command line point them elsewhere.
struct SessionOptions
{
    QString siteFile;        // site.ini
    QString programFolder;   // the program's folder: res/, and the user's custom files when writable
    QString catalogueSource; // a catalogue database file used instead of the built-in one
    // The resource that holds the built-in catalogue; tests name a missing one.
    QString builtInCatalogue = QStringLiteral(":/STORM");
};

// One run of the program's core, shared by the window, every command of lanheng-cli, the benchmarks
// and the tests: the site settings, the catalogue copied to a temporary file and opened, the pipe
// materials, the region and formula selection and the storm calculation over them.
//
// The two fallible steps are separate, as the window's start-up needs them: writeCatalogue() while
// the window is created, openCatalogue() at its first idle moment. The temporary copy is removed
// when the session ends.
class Session
{
public:
    explicit Session(const SessionOptions &options = {});
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // A session whose catalogue is written and opened; throws LanhengError with the system's message
    // when it cannot be used (missing, damaged, another version).
    static std::unique_ptr<Session> open(const SessionOptions &options = {});

    const SiteSettings &site() const { return m_site; }
    // Both end in "/". The user's custom files live in the user-files folder: the program folder
    // when it can be written, else the settings folder.
    const QString &programFolder() const { return m_programFolder; }
    const QString &userFilesFolder() const { return m_userFilesFolder; }
    QString customFormulaFile() const;
    QString customPipeFile() const;
    // The temporary copy of the catalogue; empty before writeCatalogue().
    const QString &catalogueFile() const { return m_catalogueFile; }

    // Copies the catalogue (the built-in one or catalogueSource) byte for byte into a new temporary
    // file. Throws LanhengError: a missing built-in resource means damaged program files.
    void writeCatalogue();
    // Opens the copy and reads its facts. A missing file or another version is the returned status;
    // a connection that cannot be opened throws LanhengError.
    CatalogueOpenStatus openCatalogue();
    bool isOpen() const { return m_db.isOpen(); }
    // Closes the connection (the copy stays until the session ends).
    void closeCatalogue();

    CatalogueDatabase &database() { return m_db; }
    const PipeSource &pipes() const { return m_pipes; }
    RegionSelection &selection() { return *m_selection; }
    const RegionSelection &selection() const { return *m_selection; }
    StormCalc &calculation() { return *m_calc; }

    // Facts read from the catalogue when it was opened.
    const QString &formulaCount() const { return m_facts.formulaCount; }
    const QString &lastUpdateText() const { return m_facts.lastUpdateText; }

    // The pipe materials: the catalogue's, then the user's custom ones. Throws LanhengError.
    QStringList pipeMaterials() const;
    // Reads the custom formula file into the selection model (nothing when there is none).
    // Throws LanhengError when the file cannot be read.
    void loadCustomFormulas();
    // Column widths of the calculation reports (the window measures pixels of its font).
    void setReportMeasure(const ReportMeasure &measure);

    // One run of the main calculation. The captions of t and the slope come from the mode table;
    // the formula item the calculation chose, or the relabelled spare item, is selected in the
    // selection model afterwards.
    CalcOutcome calculate(CalcInputs inputs);

private:
    SessionOptions m_options;
    SiteSettings m_site;
    QString m_programFolder;
    QString m_userFilesFolder;
    QString m_catalogueFile;
    CatalogueDatabase m_db;
    CatalogueOpenResult m_facts;
    PipeSource m_pipes;
    std::unique_ptr<RegionSelection> m_selection;
    std::unique_ptr<StormCalc> m_calc;
};
