#pragma once

// The detailed mode of a started main window, as the tests of the segment panel and its drawing
// windows drive it.

#include "app/InputPanel.h"
#include "app/MainWindow.h"
#include "network/DetailDataFile.h"
#include "network/SegmentPanel.h"
#include "widgets/MessageHelpers.h"

#include <QComboBox>
#include <QFile>
#include <QTest>

// A shown main window over the built catalogue and the program folder given, 上海 chosen and the
// detailed mode shown; null when it did not start.
inline MainWindow *StartDetailedMode(const QString &programFolder)
{
    auto *window = new MainWindow({QStringLiteral(LANHENG_SITE_INI), programFolder, QString()});
    window->show();
    if (!QTest::qWaitFor([window] { return window->isStarted(); })) {
        delete window;
        return nullptr;
    }
    auto *province = window->findChild<QComboBox *>(QStringLiteral("cbb_Province"));
    province->setCurrentIndex(province->findText(QStringLiteral("上海")));
    Q_EMIT province->activated(province->currentIndex());
    window->inputPanel()->selectMode(CalcMode::OutdoorDetailed);
    MessageHelpers::setHeadlessAnswer(false);
    return window;
}

// The line loaded into the panel as the user loads a data file (written at path), the question
// about the table's rows answered yes; false when the file could not be written.
inline bool LoadLineThroughFile(SegmentPanel *panel, const SegmentTable &line, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(DetailDataFile::bytes(line, QStringLiteral("www.example.cn")));
    file.close();
    MessageHelpers::setHeadlessAnswer(true);
    panel->chooseOpenFile = [path] { return path; };
    panel->LoadDetailData();
    MessageHelpers::setHeadlessAnswer(false);
    return true;
}
