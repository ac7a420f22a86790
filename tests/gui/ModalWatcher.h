#pragma once

// Answers the modal windows a widget test provokes. Every window that becomes the active modal
// widget is handed once per showing to the handler, which reads it and closes it (a window it
// leaves open is closed); message boxes are also recorded with their caption, text and icon.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

class ModalWatcher
{
public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    using Handler = std::function<void(QWidget *)>;

    // Without a handler every modal window is answered with its OK button.
    explicit ModalWatcher(Handler handler = {}) : m_handler(std::move(handler))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }

    // Closes a message box with the button of that standard kind.
    static void press(QWidget *window, QMessageBox::StandardButton button)
    {
        if (auto *box = qobject_cast<QMessageBox *>(window)) {
            if (QAbstractButton *b = box->button(button))
                b->click();
        }
    }

    const QList<Box> &boxes() const { return m_boxes; }
    int count() const { return m_count; }

private:
    void poll()
    {
        QWidget *window = QApplication::activeModalWidget();
        if (!window || window == m_current)
            return;
        m_current = window;
        // A kept dialog shown again counts again.
        window->installEventFilter(&m_hideFilter);
        ++m_count;
        if (auto *box = qobject_cast<QMessageBox *>(window))
            m_boxes.append({box->windowTitle(), box->text(), box->icon()});
        QPointer<QWidget> guard(window);
        if (m_handler)
            m_handler(window);
        else
            press(window, QMessageBox::Ok);
        // A handler that stopped at a failed check must not leave the test waiting.
        if (guard && guard->isVisible())
            guard->close();
    }

    class HideFilter : public QObject
    {
    public:
        explicit HideFilter(QPointer<QWidget> *current) : m_current(current) {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Hide && watched == m_current->data()) {
                watched->removeEventFilter(this);
                *m_current = nullptr;
            }
            return false;
        }

    private:
        QPointer<QWidget> *m_current;
    };

    Handler m_handler;
    QTimer m_timer;
    QPointer<QWidget> m_current;
    HideFilter m_hideFilter{&m_current};
    QList<Box> m_boxes;
    int m_count = 0;
};
