#pragma once

#include <QComboBox>

// A drop-down list that draws its entries, and its closed face, centred on one line: the
// return-period picker that stands over the return-period box.
class CenteredComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CenteredComboBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
