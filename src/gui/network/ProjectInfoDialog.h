#pragma once

#include "network/LineSettings.h"

#include <QDialog>

class QLineEdit;

// 工程信息: the project's name, the organisation and the two signatures of the book's header,
// kept with the line.
class ProjectInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProjectInfoDialog(QWidget *parent = nullptr);

    void setInfo(const ProjectInfo &info);
    // The fields as typed, trimmed.
    ProjectInfo info() const;

private:
    QLineEdit *m_name;
    QLineEdit *m_organisation;
    QLineEdit *m_designer;
    QLineEdit *m_checker;
};
