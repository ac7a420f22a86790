#pragma once

#include <QString>

#include <functional>

class QObject;

// Ending the program by a signal (SIGTERM, SIGINT, SIGHUP; Ctrl+C on Windows) without leaving
// files behind. By default a signal removes the files registered here and ends the process with
// that signal. A program with an event loop may instead ask for a handler that runs in the loop, so
// that it can close its window and save as at a normal end; a second signal then ends it at once.
namespace TerminationSignals {

// Installs the handlers; once is enough, further calls do nothing.
void install();

// Files removed when a signal ends the process. A handful at most.
void removeOnTermination(const QString &path);
void forget(const QString &path);

// Folders removed with everything in them when a signal ends the process (the calculation book's
// work folder). A handful at most; on systems other than Linux they are left to the next start.
void removeFolderOnTermination(const QString &path);
void forgetFolder(const QString &path);

// Runs handler in context's thread's event loop when a signal arrives, instead of ending the
// process.
void handleInEventLoop(QObject *context, std::function<void()> handler);

} // namespace TerminationSignals
