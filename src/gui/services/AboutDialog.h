#pragma once

#include <QDialog>

class QLabel;

// 帮助 → 关于: the program's name and version, the catalogue's formula count and last update, and
// the maker's web site. Created on first use, kept, on top and centred on its owner.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *owner);

    // Fills the labels: the formula count and last-update text come from the open catalogue.
    void fill(const QString &formulaCount, const QString &lastUpdateText, const QString &webAddress);
    // Centres the box on its owner.
    void centreOnOwner();

    QLabel *Label2, *Label_Version, *Label_FormulaNum, *Label_LastUpdateDate, *LinkLabel1;
};
