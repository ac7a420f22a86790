#pragma once

#include <QComboBox>

// The province and city selectors: an editable drop-down list searched by pinyin initials. Typed
// text, letters or Chinese characters from an input method, is reported by typed(); the owner
// narrows the items in the core and shows them with showTypedItems(), which keeps the typed text
// and opens the list without taking the keyboard from the edit field. Opening the list by its
// button reports aboutToDropDown() first, so that a narrowed list can be made whole again. Leaving
// the box (Tab, a click elsewhere) or pressing Esc while no entry is selected reports
// leftWhileTyping(): the owner then settles the box on an entry, never on the typed text.
class TypeAheadComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TypeAheadComboBox(QWidget *parent = nullptr);

    // Items and selection as the selection model holds them; with no item selected the edit field
    // shows the typed text with the caret at its end.
    void showItems(const QStringList &items, int index, const QString &typedText);
    // The items narrowed while typing, the typed text kept, and the list opened.
    void showTypedItems(const QStringList &items, const QString &typedText);
    // Whether the list of typed items is open.
    bool typedListVisible() const;

Q_SIGNALS:
    void typed(const QString &text);
    void aboutToDropDown();
    void leftWhileTyping();

protected:
    void showPopup() override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reportLeaving();
};
