#include "NumericKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

NumericKeyFilter::NumericKeyFilter(QObject *parent) : QObject(parent) {}

void NumericKeyFilter::install(QLineEdit *edit)
{
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->installEventFilter(this);
}

bool NumericKeyFilter::discards(const QKeyEvent *key)
{
    if (key->matches(QKeySequence::Paste))
        return true;
    // Selecting all (so that typing replaces the value) and copying change nothing by themselves.
    if (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy))
        return false;
    if (key->key() == Qt::Key_Delete)
        return false; // an editing key, not a typed character
    const QString text = key->text();
    if (text.isEmpty())
        return false; // cursor and editing keys carry no character
    const QChar ch = text.at(0);
    const bool kept = text.size() == 1 && (ch == QChar(8) || ch == QLatin1Char('.') ||
                                           (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')));
    return !kept;
}

bool NumericKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched))
        return discards(static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}
