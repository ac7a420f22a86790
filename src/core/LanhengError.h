#pragma once

#include <QString>
#include <exception>

// The one exception type of the program. It carries the message the user sees; the handler of a
// user action catches it and shows "出错：" + message.
class LanhengError : public std::exception
{
public:
    explicit LanhengError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
