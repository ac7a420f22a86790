#pragma once

#include <QObject>

class QKeyEvent;
class QLineEdit;

// The key filter of the numeric edit boxes: of the typed characters only Backspace, the point and
// the digits 0–9 reach the box; every other character, and pasting, is discarded. Editing keys
// that type nothing (cursor keys, Delete), selecting all and copying pass.
class NumericKeyFilter : public QObject
{
    Q_OBJECT

public:
    explicit NumericKeyFilter(QObject *parent = nullptr);

    // Filters the box's key presses and switches its input method off.
    void install(QLineEdit *edit);
    // True when the key press must not reach a numeric box.
    static bool discards(const QKeyEvent *key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
