#pragma once

#include <QFrame>

class QLabel;
class QTimer;

// The error balloon of an input: a red error sign and a text, no title, pointing at the input,
// hidden again after its time-out or when hideBalloon() is called.
class BalloonHint : public QFrame
{
    Q_OBJECT

public:
    explicit BalloonHint(QWidget *owner);

    void showAt(QWidget *target, const QString &text, int timeoutMs = 5000);
    void hideBalloon();
    QString text() const;

private:
    QLabel *m_icon;
    QLabel *m_text;
    QTimer *m_timer;
};
