#pragma once

#include <QObject>

// Keeps the user's input away from every window while a transfer runs on the user-interface
// thread: the windows still repaint, but clicks, keys and closing wait until the transfer has ended,
// so that no second action starts inside it. Shows the wait cursor meanwhile. For the length of a
// scope:
//
//     { InputBlock block; answer = client.get(…); }
class InputBlock : public QObject
{
public:
    InputBlock();
    ~InputBlock() override;
    InputBlock(const InputBlock &) = delete;
    InputBlock &operator=(const InputBlock &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
