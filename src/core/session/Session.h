#pragma once

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueOpen.h"
#include "catalogue/PipeMaterials.h"
#include "platform/SiteSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class RegionSelection;
class StormFormula;
struct FormulaDraft;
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
    // Whether a file can be created in a folder; empty: tried for real (FileReplace::canWriteIn).
    // Tests that run as root, whom permission bits do not stop, give one that honours the bits.
    std::function<bool(const QString &folder)> canWriteIn = {};
};

// One run of the program's core, shared by the window, every command of lanheng-cli, the benchmarks
// and the tests: the site settings, the catalogue read into memory and opened there, the pipe
// materials, the region and formula selection and the storm calculation over them.
//
// The two fallible steps are separate, as the window's start-up needs them: loadCatalogue() while
// the window is created, openCatalogue() at its first idle moment.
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
    // Both end in "/". The user's custom files are written in the user-files folder: the program
    // folder when it can be written, else the settings folder. They are read from both places.
    const QString &programFolder() const { return m_programFolder; }
    const QString &userFilesFolder() const { return m_userFilesFolder; }
    // The files that edits write.
    QString customFormulaFile() const;
    QString customPipeFile() const;
    // Every custom formula file that is read, in reading order: those of the other place first, the
    // one edits write last, so that its lines win over lines of the same id.
    QStringList customFormulaFiles() const;
    // Names each user file that is read but lies in a folder that cannot be written (a read-only
    // program folder) and where changes go instead; empty when there is none. Said once per run,
    // in the window's status bar or on lanheng-cli's stderr.
    const QString &readOnlyNotice() const { return m_readOnlyNotice; }
    // True once loadCatalogue() has read the catalogue's bytes.
    bool catalogueLoaded() const { return m_catalogueLoaded; }

    // Reads the catalogue (the built-in one or catalogueSource) into memory. Nothing is written to
    // the temporary folder, so a full or read-only one does not stop the program. Throws
    // LanhengError: a missing built-in resource means damaged program files.
    void loadCatalogue();
    // Opens the bytes read, in memory, and reads their facts. Another version is the returned
    // status; a connection that cannot be opened throws LanhengError.
    CatalogueOpenStatus openCatalogue();
    bool isOpen() const { return m_db.isOpen(); }
    // Closes the connection (the bytes stay until the session ends).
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
    // Reads the custom formula files into the selection model (no file at all leaves the lines as
    // they are). With files in both places, their formula lines follow one deleted-formulas line
    // that holds the ids of both. Lines that cannot be used are kept but ignored: the result is the
    // one message that names them, empty when there is none. Throws LanhengError when a file exists
    // but cannot be read; the lines then stay as they were.
    QString loadCustomFormulas();

    // ----- the user's formulas: the formula dialog and `lanheng-cli formula` -----
    // Each reads the custom formula file afresh, changes it by the id rules of FormulaStore and
    // writes it back whole and atomically, in its own encoding. Then the file is loaded again, the
    // provinces are refilled and the stored formula is selected (which runs the calculation hook).
    // Throws LanhengError for a draft CheckFormulaDraft refuses (its balloon text without "出错："),
    // an id that is not an integer, or a file that cannot be read or written; the file and the
    // selection then stay as they were.
    //
    // Ids are kept unique across the files of both places.
    //
    // Adds the draft with the smallest free id above 50000 (modifiedId empty), or stores it as the
    // changed formula of modifiedId, replacing every line of that id. Returns the id.
    int storeFormula(const FormulaDraft &draft, const QString &modifiedId = QString());
    // Adds every draft, each with the next free id, in one write: all or nothing. Returns the ids.
    QList<int> importFormulas(const QList<FormulaDraft> &drafts);
    // Deletes the formula of the id: its lines go, and a catalogue id is listed on the
    // deleted-formulas line. The province selected before stays selected while it has formulas.
    // A user's formula that also has lines in a file that cannot be written is refused, naming it.
    void deleteFormula(const QString &id);

    // A formula as the selector lists would show it, found by id: the user's line of that id (the
    // last one), else the visible catalogue formula that is not deleted.
    struct FoundFormula
    {
        QString province;
        QString city;
        std::shared_ptr<StormFormula> formula;
        bool automaticCity = false; // its city chooses formulas by P and t: not modified or deleted
    };
    std::optional<FoundFormula> findFormula(int id) const;
    // Column widths of the calculation reports (the window measures pixels of its font).
    void setReportMeasure(const ReportMeasure &measure);

    // One run of the main calculation. The captions of t and the slope come from the mode table;
    // the formula item the calculation chose, or the relabelled spare item, is selected in the
    // selection model afterwards.
    CalcOutcome calculate(CalcInputs inputs);

private:
    // Selects province, city and the formula item of the id, each when it is listed.
    void selectStored(const QString &province, const QString &city, int id);
    bool canWriteIn(const QString &folder) const;
    // The lines of the custom formula files other than the one edits write.
    QStringList otherFormulaLines() const;

    SessionOptions m_options;
    SiteSettings m_site;
    QString m_programFolder;
    QString m_userFilesFolder;
    QStringList m_otherUserFolders; // where user files are read but not written
    QString m_readOnlyNotice;
    QByteArray m_catalogueBytes;
    bool m_catalogueLoaded = false;
    CatalogueDatabase m_db;
    CatalogueOpenResult m_facts;
    PipeSource m_pipes;
    std::unique_ptr<RegionSelection> m_selection;
    std::unique_ptr<StormCalc> m_calc;
};
