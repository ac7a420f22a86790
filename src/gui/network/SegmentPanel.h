#pragma once

#include "network/DesignChecks.h"
#include "network/LineSettings.h"
#include "network/SegmentEditor.h"
#include "network/SegmentTable.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class InputPanel;
class NetworkDrawingWindow;
struct NetworkDrawingData;
class ProjectInfoDialog;
class BalloonHint;
class QTimer;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTableView;
class Session;
class SegmentTableModel;
class SegmentEditorDialog;
class SegmentTableWindow;
struct CalcOutcome;

namespace Ui {
class SegmentPanel;
}

// The detailed line (室外详算, mode 4): six command buttons, the segment table and its two totals,
// the table's context menu, the row editor and the enlarged window. It reads mode 4's default
// material, slope, t1, return period, ditch width and roughness and "按内径计算" from the input
// panel's state, runs the core and shows what it returns.
class SegmentPanel : public QWidget
{
    Q_OBJECT

public:
    SegmentPanel(Session &session, InputPanel *inputs, QWidget *parent = nullptr);
    ~SegmentPanel() override;

    SegmentTable &table() { return m_table; }
    QTableView *view() const;
    SegmentEditorDialog *editor() const;
    SegmentTableWindow *enlargedWindow() const;
    QMenu *contextMenu() const { return m_menu; }
    // The check pane below the table: its caption and one line per finding.
    QLabel *checkCaption() const;
    QListWidget *checkList() const;
    const SegmentTableModel *model() const { return m_model; }

    // The selected data row; -1 when none.
    int currentRow() const;
    void setCurrentRow(int row);
    // The view shows the table as it now stands, and the totals and the design check with it.
    void refresh();

    // The buttons, by their Tag: 1 input, 2 save, 3 load, 4 initial run, 6 re-check, 5 book.
    void btn_XiangSuan1Click(int tag);

    // The context menu's commands.
    void AddSegmentRow();
    void InsertSegmentRow();
    void ModifySegmentRow();
    void DeleteSegmentRow();
    void MoveSegmentRowUp();
    void MoveSegmentRowDown();
    void ClearAllData();
    // F11: the panel in its own window, or back.
    void mni_MaxXiangSuanAreaClick(bool checked);

    // True when the file was written.
    bool SaveDetailData();
    void LoadDetailData();
    // True when every segment was computed.
    bool CalcNetwork(bool recheck);
    // Stale results are computed again, with the last run's kind, once the user agrees.
    void ExportCalcBook();

    // The line's settings as the window shows them now: region, formula entry, t1, default slope,
    // the two switches, and the panel's minimum cover and flow rule.
    LineSettings currentSettings() const;
    // The panel's minimum cover (最小覆土m, as typed) and "下游设计流量不小于上游": from options.ini
    // at start-up and from a data file's settings; a change makes current results stale.
    void setLineRules(const QString &minCover, bool keepUpstreamFlow);
    QString minCoverText() const;
    bool keepUpstreamFlow() const;
    // The balloon at the minimum cover; empty when none was shown.
    QString balloonText() const;
    // After every main calculation in mode 4: current results computed under other settings
    // become stale.
    void noteSettings();
    // A formula was changed in the formula dialog: results computed with it no longer hold.
    void noteFormulaEdited();
    // The table, its results or its settings changed since the line was last saved or loaded.
    bool isModified() const { return m_modified; }
    // Before the window closes: a modified line asks "保存 / 不保存 / 取消"; false when the window
    // must stay open.
    bool confirmClose();
    // The automatic copy of a modified line, written about two seconds after each change; empty
    // when the settings folder cannot be had.
    static QString autosavePath();
    void writeAutosave();
    void removeAutosave();
    // At start-up: offers the copy that a run ended without saving left behind; true when restored.
    bool offerRecovery();
    // 工程信息: the project's fields in a small dialog.
    void editProjectInfo();
    ProjectInfoDialog *projectInfoDialog() const;
    // 导出SWMM模型: the computed network as an EPA SWMM 5 input file, its storm at the defaults of
    // the export (the largest P of the table, D 120 min, Δt 5 min, r 0.4).
    void exportSwmmModel();

    // 管网图 and 纵断面: a window each, which follows the table; 导出计算书PDF.
    NetworkDrawingWindow *openSketchWindow();
    NetworkDrawingWindow *openProfileWindow();
    void ExportReportPdf();
    // The drawing data of the table as it stands, with its findings and the title block.
    NetworkDrawingData drawingData() const;
    // What the drawing windows say above the picture: empty when the results are current.
    QString drawingStatus() const;
    std::function<QString(const QString &proposed)> chooseReportFile;

    // Set by the window: shows the settings a data file names (region, formula, t1, default slope,
    // switches) and says so; and brings the panel into view before a copy is restored.
    std::function<void(const LineSettings &settings)> applySettings;
    std::function<void()> showLine;

    // The file dialogs (a proposed name in, the chosen file out; empty when cancelled), the opening
    // of the finished book and the removal of an old one: the system's by default.
    std::function<QString(const QString &proposed)> chooseSaveFile;
    std::function<QString()> chooseOpenFile;
    std::function<QString(const QString &proposed)> chooseBookFile;
    std::function<QString(const QString &proposed)> chooseSwmmFile;
    std::function<void(const QString &path)> openDocument;
    std::function<bool(const QString &path)> recyclePath;

Q_SIGNALS:
    // A run reached the main calculation: its last outcome, for the formula panel and the selectors.
    void calculated(const CalcOutcome &lastCalculation);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUpTable();
    void setUpMenu();
    // A new editor in the window that holds the panel, filled from the input panel.
    SegmentEditorDialog *createEditor(EditorMode mode);
    void writeRow(const EditorFields &checked, EditorMode mode);
    // The editor's start and end node for the row its next write goes to.
    void proposeNodes(SegmentEditorDialog *editor);
    void layOutButtons();
    // refresh() with the findings of a run instead of those of the table as it stands.
    void refreshWith(QList<DesignFinding> findings);
    void fitCheckList();
    // The minimum cover as typed is a number from 0 to 10 m; otherwise its balloon, and false.
    bool checkMinCover();
    // The open drawing windows follow the table.
    void refreshDrawings();
    // Something a save would keep changed: the line is modified and its copy is due.
    void changed();
    // After the table was read from a file: its settings shown, the results checked against them.
    void finishLoad(const std::optional<LineSettings> &stored);

    std::unique_ptr<Ui::SegmentPanel> ui;
    Session &m_session;
    InputPanel *m_inputs;
    SegmentTable m_table;
    SegmentTableModel *m_model;
    QMenu *m_menu = nullptr;
    QPointer<SegmentEditorDialog> m_editor;
    QPointer<SegmentTableWindow> m_enlarged;
    QPointer<ProjectInfoDialog> m_projectDialog;
    QPointer<NetworkDrawingWindow> m_sketchWindow;
    QPointer<NetworkDrawingWindow> m_profileWindow;
    QList<DesignFinding> m_findings; // as the check pane shows them
    QTimer *m_autosave;
    BalloonHint *m_balloon = nullptr;
    LineSettings m_settings; // as last noted in mode 4
    bool m_modified = false;
    bool m_applying = false; // a file's settings are being shown: the steps are not changes
};
