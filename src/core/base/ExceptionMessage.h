#pragma once

#include "LanhengError.h"

#include <QString>

#include <exception>
#include <new>

// For the handler of last resort in main(): the message of the exception being handled. Called
// only inside a catch block. Out of memory is said in Chinese; another library's error keeps its
// own text, since no better one is known.
inline QString CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const LanhengError &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("内存不足，无法完成操作");
    } catch (const std::exception &e) {
        return QStringLiteral("意外的错误（%1）").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return QStringLiteral("意外的错误");
    }
}
