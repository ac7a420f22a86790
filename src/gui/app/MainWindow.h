#pragma once

#include "session/Session.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class FormulaPanel;
class InputPanel;
class FormulaDialog;
class QAction;
class QUrl;
class PipeEditorWindow;
class AboutDialog;
class AreaPictureWindow;
class HintPopup;
class SegmentPanel;
struct CalcOutcome;
struct LineSettings;

namespace Ui {
class MainWindow;
}

// Where the window finds its site settings and files; empty fields take the defaults beside the
// executable. Tests point them at their own folders.
using StartupOptions = SessionOptions;

// The main window: region and formula selection above, modes, inputs and results below.
// It routes events to the session and shows what the core returns.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(const StartupOptions &options = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    bool catalogueLoaded() const { return m_session->catalogueLoaded(); }
    const QString &settingsFile() const { return SettingsFile; }
    bool isLoading() const { return IsLoading; }
    // True once DeferredStart has run to its end; false while the program is ending because the
    // catalogue could not be used.
    bool isStarted() const { return m_started; }
    const QString &formulaCount() const { return m_session->formulaCount(); }
    const QString &lastUpdateText() const { return m_session->lastUpdateText(); }
    InputPanel *inputPanel() const;
    FormulaPanel *formulaPanel() const { return m_formulaPanel; }
    SegmentPanel *segmentPanel() const { return m_segmentPanel; }
    Session &session() { return *m_session; }

    // Runs the deferred start-up now if it has not run yet (the first show schedules it).
    void DeferredStart();
    // Reads the inputs, runs the calculation and shows its outcome.
    void calculate();
    // 工具 → the rain-pipe tool (Tag 1) or the ditch tool (Tag 2), shown modally.
    void menu_PipeCalcClick(QAction *sender);
    // 文件 → 编辑管道参数, shown modally.
    void menu_PipeInfoClick();
    void menu_IntensityCurvesClick();
    void menu_DesignStormClick();

    // The formula dialog in add mode (tag 1: "添加", "添加新公式", " 我有新公式 ") or modify mode
    // (tag 2: "修改", "修改公式"); a stored formula is shown selected and calculated.
    void buttonAddClick(int tag);
    // "删除公式": deletes the current formula after the user confirmed it.
    void Menu_DelCurrentFormulaClick();
    // The formula dialog once it has been opened.
    FormulaDialog *formulaDialog() const { return m_formulaDialog; }
    // 帮助 → 检查更新...: the update window, or the message that no update server is set.
    void menu_CheckUpdateClick();
    // 保存公式图片 (tag 1 BMP, 2 JPG, 3 PNG): asks for a file, writes the picture of the shown
    // formula in the type chosen in the dialog and opens it.
    void menu_SavePictureClick(int tag);
    // 帮助 → 关于: the about box, created on first use and kept.
    void menu_AboutClick();
    // 帮助 → 帮助: the first "软件说明书*.pdf" of the program folder, opened by the system; when
    // nothing can open it, a message names the file.
    void menu_HelpDocClick();
    // Opens a document with the system's program for it (the manual); false when none opened it.
    std::function<bool(const QUrl &url)> openDocument;
    // 帮助 → 加QQ讨论群: the group's page of site.ini, opened by the system.
    void menu_QQGroupClick();
    AboutDialog *aboutBox() const { return m_about; }
    // The hint picture of a label button (tag 1–9) with its title.
    void showHint(int tag, const QString &title);
    HintPopup *hintWindow() const { return m_hint; }
    // The area window while it exists.
    AreaPictureWindow *areaWindow() const { return m_areaDefine; }
    // Shows the area picture of the region, or hides the window when there is none; true when
    // shown. A picture that cannot be read is named in a message and the window stays hidden.
    bool showAreaPicture(const QString &province, const QString &city);

Q_SIGNALS:
    void startupFinished();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    // A modified detailed line asks to be saved first; 取消 keeps the window open.
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormDestroy();
    void setUpMenus();
    void connectSelectors();
    void setUpSegmentPanel();
    // The region, formula, t1, default slope and switches a data file names, selected and shown,
    // and a word about it in the status line.
    void applyLineSettings(const LineSettings &settings);
    // 显示适用范围图示 ticked: the area picture of the region; unticked: the area window destroyed.
    void menu_ShowAreaDefineClick(bool checked);
    void dockAreaWindow();
    void OpenCatalogue();
    void LoadSettings();
    void SaveSettings();
    void endProgram(int exitCode);
    void showOutcome(const CalcOutcome &outcome);
    // Copies the selection model's items and flags into the controls; with applyRepeatYear the
    // return period the last selection chose goes into EditRepeatYear.
    void mirrorSelection(bool applyRepeatYear);
    void showSelectionMessages();
    // Sends the formula just stored with the share fields of the formula dialog and shows the
    // server's answer; an error is shown and leaves the stored formula as it is.
    void ShareFormula();
    // Runs a selection handler and shows its result; an error is shown in the error box.
    template <typename Handler> void runSelection(Handler handler);

    std::unique_ptr<Ui::MainWindow> ui;
    std::unique_ptr<Session> m_session;
    FormulaPanel *m_formulaPanel = nullptr;
    FormulaDialog *m_formulaDialog = nullptr;
    PipeEditorWindow *m_pipeInfo = nullptr;
    SegmentPanel *m_segmentPanel = nullptr;
    AboutDialog *m_about = nullptr;
    HintPopup *m_hint = nullptr;
    AreaPictureWindow *m_areaDefine = nullptr;

    bool IsLoading = true;
    bool m_deferredPending = true;
    bool m_started = false;
    bool m_restored = false; // the stored inputs were applied, so saving keeps the user's values
    // Start-up showed an error or skipped part of the user's formulas: a stored region that is not
    // listed may be one of theirs.
    bool m_startDegraded = false;
    bool m_ending = false;
    bool m_mirroring = false;
    QString SettingsFile;
};
