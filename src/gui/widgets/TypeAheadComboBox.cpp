#include "TypeAheadComboBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

TypeAheadComboBox::TypeAheadComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // A completer over the box's own items that filters nothing: its list opens below the box while
    // the keys still go to the edit field, and picking an entry selects it in the box (activated).
    auto *completer = new QCompleter(model(), this);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    setCompleter(completer);
    const QString hint = QStringLiteral("输入首字母搜索");
    setToolTip(hint);
    lineEdit()->setPlaceholderText(hint);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TypeAheadComboBox::typed);
    // Esc in the open list of typed items only closes the list in QCompleter; here it also ends
    // the typing.
    completer->popup()->installEventFilter(this);
}

void TypeAheadComboBox::showItems(const QStringList &items, int index, const QString &typedText)
{
    QStringList current;
    for (int i = 0; i < count(); ++i)
        current << itemText(i);
    // Refilled only when the items changed, so that an open list is not disturbed.
    if (current != items) {
        clear();
        addItems(items);
    }
    setCurrentIndex(index);
    if (index < 0 && lineEdit()->text() != typedText) {
        lineEdit()->setText(typedText);
        lineEdit()->setCursorPosition(int(typedText.size()));
    }
}

void TypeAheadComboBox::showTypedItems(const QStringList &items, const QString &typedText)
{
    showItems(items, -1, typedText);
    lineEdit()->deselect();
    lineEdit()->setCursorPosition(int(typedText.size()));
    if (count() > 0)
        completer()->complete();
    else
        completer()->popup()->hide();
    // The pointer stays the window's default one while the list is open.
    window()->unsetCursor();
}

bool TypeAheadComboBox::typedListVisible() const
{
    return completer()->popup()->isVisible();
}

void TypeAheadComboBox::showPopup()
{
    Q_EMIT aboutToDropDown();
    QComboBox::showPopup();
}

void TypeAheadComboBox::reportLeaving()
{
    if (currentIndex() < 0)
        Q_EMIT leftWhileTyping();
}

void TypeAheadComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // A list opening takes the focus for a moment; the typing goes on.
    if (event->reason() != Qt::PopupFocusReason)
        reportLeaving();
}

void TypeAheadComboBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && currentIndex() < 0) {
        reportLeaving();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool TypeAheadComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == completer()->popup() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        completer()->popup()->hide();
        reportLeaving();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}
