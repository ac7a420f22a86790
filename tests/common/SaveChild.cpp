// lanheng-savechild KIND PATH VARIANT: saves one user file the way the program saves it, for the
// crash-safety test. KIND is ini, formula, pipe, data or book; VARIANT old or new gives two
// different contents, each the same on every run.
//
// Fault injection: this executable defines the C library's file calls (open, write, fsync, rename,
// link, unlink, close, …), so that they take the place of the library's for Qt and every other
// library in the process, and counts those made during the save. With LANHENG_FAULT_AT=N the N-th
// one either kills the process with SIGKILL before it happens (LANHENG_FAULT_MODE=kill) or fails
// with EIO, ENOSPC for a write (LANHENG_FAULT_MODE=fail). At the end the count is printed as
// "calls N". Exit 0: saved; 3: the save refused with a message; 2: wrong arguments.

#include "LanhengError.h"
#include "catalogue/CustomFormulaFile.h"
#include "catalogue/CustomPipeFile.h"
#include "catalogue/FormulaDraft.h"
#include "catalogue/FormulaStore.h"
#include "network/CalcBook.h"
#include "network/DetailDataFile.h"
#include "network/SegmentTable.h"
#include "platform/IniProfile.h"

#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Calls are counted and faulted only while this is set, so a fault number counts the save's own
// calls and not the application's start-up or the final report. It is atomic because the wrapped
// functions may run on any thread of the process.
std::atomic<bool> g_armed{false};
// Every wrapped call made while armed adds one here, whatever its thread; main prints the total so
// that the test can learn how many calls one save makes and try each fault number from 1 up to it.
std::atomic<long> g_calls{0};
// Call numbers start at 1, so -1 matches no call and the save runs with no fault.
long g_faultAt = -1;
// True kills at the chosen call; false makes that call fail and lets the save go on.
bool g_kill = true;

// True when the call must fail (errno set); does not return when the process is to be killed.
bool injectFault(int error)
{
    if (!g_armed.load())
        return false;
    // The count goes up before the comparison, so the first armed call is number 1. With
    // LANHENG_FAULT_AT=3, calls 1 and 2 pass, call 3 faults, and calls 4 and on pass again,
    // because only equality triggers: at most one fault per run.
    const long call = ++g_calls;
    if (call != g_faultAt)
        return false;
    // SIGKILL cannot be caught or ignored, so no destructor, flush or cleanup runs; the file is
    // left exactly as the calls before this one made it.
    if (g_kill)
        raise(SIGKILL);
    errno = error;
    return true;
}

// RTLD_NEXT looks the name up in the objects loaded after this executable, which finds the C
// library's function rather than the wrapper itself, so forwarding does not recurse.
template <typename F> F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The real function is looked up once, on the wrapper's first call, and kept in a function-local
// static. An injected fault returns -1, the failure value of both int and ssize_t, and skips the
// real call, so nothing reaches the file.
#define LANHENG_FORWARD(ret, name, error, params, args)                                                      \
    extern "C" ret name params                                                                               \
    {                                                                                                        \
        static const auto next = real<ret(*) params>(#name);                                                 \
        if (injectFault(error))                                                                              \
            return -1;                                                                                       \
        return next args;                                                                                    \
    }

// The write calls fail with ENOSPC and all the others with EIO, matching the error each call would
// give on a full or failing disk.
LANHENG_FORWARD(ssize_t, write, ENOSPC, (int fd, const void *buf, size_t n), (fd, buf, n))
LANHENG_FORWARD(ssize_t, pwrite, ENOSPC, (int fd, const void *buf, size_t n, off_t o), (fd, buf, n, o))
LANHENG_FORWARD(ssize_t, pwrite64, ENOSPC, (int fd, const void *buf, size_t n, off64_t o), (fd, buf, n, o))
LANHENG_FORWARD(int, fsync, EIO, (int fd), (fd))
LANHENG_FORWARD(int, fdatasync, EIO, (int fd), (fd))
LANHENG_FORWARD(int, ftruncate, EIO, (int fd, off_t length), (fd, length))
LANHENG_FORWARD(int, ftruncate64, EIO, (int fd, off64_t length), (fd, length))
LANHENG_FORWARD(int, rename, EIO, (const char *a, const char *b), (a, b))
LANHENG_FORWARD(int, renameat, EIO, (int fa, const char *a, int fb, const char *b), (fa, a, fb, b))
LANHENG_FORWARD(int, renameat2, EIO, (int fa, const char *a, int fb, const char *b, unsigned f),
                (fa, a, fb, b, f))
LANHENG_FORWARD(int, link, EIO, (const char *a, const char *b), (a, b))
LANHENG_FORWARD(int, linkat, EIO, (int fa, const char *a, int fb, const char *b, int f), (fa, a, fb, b, f))
LANHENG_FORWARD(int, unlink, EIO, (const char *a), (a))
LANHENG_FORWARD(int, unlinkat, EIO, (int fd, const char *a, int f), (fd, a, f))

// A close that fails has closed the descriptor all the same, as the system's does.
extern "C" int close(int fd)
{
    static const auto next = real<int (*)(int)>("close");
    // The fault is counted before the real close so that the numbering keeps call order; the real
    // close runs either way, and errno is set only after it, since the real call may itself change
    // errno.
    const bool fail = injectFault(EIO);
    const int result = next(fd);
    if (fail) {
        errno = EIO;
        return -1;
    }
    return result;
}

// The body refers to the parameter by the name flags, so each params list must call it that. The
// mode is read from the variable arguments only when a creating flag is set, because otherwise the
// caller passed none; it is read as int since a variadic argument narrower than int is promoted to
// int.
#define LANHENG_FORWARD_OPEN(name, params, args)                                                             \
    extern "C" int name params                                                                               \
    {                                                                                                        \
        static const auto next = real<int(*) params>(#name);                                                 \
        mode_t mode = 0;                                                                                     \
        if (flags & (O_CREAT | O_TMPFILE)) {                                                                 \
            va_list list;                                                                                    \
            va_start(list, flags);                                                                           \
            mode = mode_t(va_arg(list, int));                                                                \
            va_end(list);                                                                                    \
        }                                                                                                    \
        if (injectFault(EIO))                                                                                \
            return -1;                                                                                       \
        return next args;                                                                                    \
    }

// The plain and 64-bit names are both defined, since a library built with large-file support calls
// the 64-bit ones and would otherwise escape the count.
LANHENG_FORWARD_OPEN(open, (const char *path, int flags, ...), (path, flags, mode))
LANHENG_FORWARD_OPEN(open64, (const char *path, int flags, ...), (path, flags, mode))
LANHENG_FORWARD_OPEN(openat, (int dir, const char *path, int flags, ...), (dir, path, flags, mode))
LANHENG_FORWARD_OPEN(openat64, (int dir, const char *path, int flags, ...), (dir, path, flags, mode))

namespace {

void saveIni(const QString &path, bool isNew)
{
    // The profile is loaded first, so a "new" save rewrites a file that already holds the "old"
    // content, which is the case the crash test checks.
    IniProfile profile = IniProfile::load(path);
    profile.writeString(QStringLiteral("Main"), QStringLiteral("Province"),
                        isNew ? QStringLiteral("广东省") : QStringLiteral("江苏省"));
    profile.writeString(QStringLiteral("Main"), QStringLiteral("City"),
                        isNew ? QStringLiteral("广州市") : QStringLiteral("南京市"));
    // Key i holds i in the old content and i·7 in the new, so Key3 reads 3 or 21 and shows which
    // version survived.
    for (int i = 0; i < 40; ++i)
        profile.writeInteger(QStringLiteral("Numbers"), QStringLiteral("Key%1").arg(i), isNew ? i * 7 : i);
    profile.save(path);
}

void saveFormula(const QString &path, bool isNew)
{
    CustomFormulaFile::Document document = CustomFormulaFile::Document::read(path);
    FormulaDraft draft;
    draft.province = QStringLiteral("江苏省");
    draft.city = isNew ? QStringLiteral("苏州市") : QStringLiteral("南京市");
    draft.a1 = QStringLiteral("10.716");
    draft.c = QStringLiteral("0.837");
    draft.b = QStringLiteral("32.9");
    draft.n = QStringLiteral("1.011");
    // The old content adds the same draft 3 times; the new one adds it 30 times and then deletes
    // one formula by number, so the two files differ in size and entries.
    for (int i = 0; i < (isNew ? 30 : 3); ++i)
        FormulaStore::AddFormula(document, draft);
    if (isNew)
        FormulaStore::DeleteFormula(document, 1203);
    document.save(path);
}

void savePipe(const QString &path, bool isNew)
{
    PipeMaterialTexts material;
    material.name = isNew ? QStringLiteral("新管材") : QStringLiteral("旧管材");
    // The old material has 5 diameter pairs and the new one 40; for i = 3 the nominal diameter is
    // "300" and the inner one "290".
    for (int i = 1; i <= (isNew ? 40 : 5); ++i) {
        material.nominalDiameters.append(QString::number(i * 100));
        material.innerDiameters.append(QString::number(i * 100 - 10));
    }
    // A refused save becomes a LanhengError so that main reports it and exits with 3.
    if (!SaveCustomPipe(path, material).ok())
        throw LanhengError(QStringLiteral("the material was refused"));
}

SegmentTable table(bool isNew)
{
    SegmentTable t;
    // For each cell the text is "row+1.column": row 0, column 2 holds "1.2". The old table has 3
    // rows and the new one 200.
    t.setRowCount(isNew ? 200 : 3);
    for (int row = 0; row < t.rowCount(); ++row) {
        for (int column = 0; column < SegmentTable::kColumns; ++column)
            t.setCell(row, column, QStringLiteral("%1.%2").arg(row + 1).arg(column));
    }
    return t;
}

void saveData(const QString &path, bool isNew)
{
    DetailDataFile::save(table(isNew), path, QStringLiteral("www.example.cn"));
}

void saveBook(const QString &path, bool isNew)
{
    CalcBookData data;
    data.header = {QStringLiteral("江苏省"), QStringLiteral("南京市"), QStringLiteral("钢筋混凝土管"),
                   QStringLiteral("2"),      QStringLiteral("q=…"),    {}};
    // The book takes the same rows as the data file, so both kinds differ between old and new in
    // the same way.
    data.rows = table(isNew).rows();
    ExportCalcBook(data, path);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The argument list includes the program's own name, so 4 entries means exactly KIND, PATH and
    // VARIANT.
    if (args.size() != 4) {
        std::fputs("usage: lanheng-savechild ini|formula|pipe|data|book PATH old|new\n", stderr);
        return 2;
    }
    const QString kind = args.at(1), path = args.at(2);
    // Any VARIANT other than "new" gives the old content.
    const bool isNew = args.at(3) == QLatin1String("new");
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so zero and
    // negative values both turn faults off.
    g_faultAt = qEnvironmentVariableIntValue("LANHENG_FAULT_AT");
    if (g_faultAt <= 0)
        g_faultAt = -1;
    // Only the exact value "fail" selects failing; an unset or any other value means kill.
    g_kill = qEnvironmentVariable("LANHENG_FAULT_MODE") != QLatin1String("fail");

    int status = 0;
    // Arming comes after QCoreApplication and the argument parsing, so their file calls are
    // neither counted nor faulted.
    g_armed = true;
    try {
        // An unknown KIND saves nothing and exits 2, yet still prints a count, which is then 0.
        if (kind == QLatin1String("ini"))
            saveIni(path, isNew);
        else if (kind == QLatin1String("formula"))
            saveFormula(path, isNew);
        else if (kind == QLatin1String("pipe"))
            savePipe(path, isNew);
        else if (kind == QLatin1String("data"))
            saveData(path, isNew);
        else if (kind == QLatin1String("book"))
            saveBook(path, isNew);
        else
            status = 2;
    } catch (const LanhengError &error) {
        // Disarming before the message keeps fprintf's own write calls out of the count and out of
        // the fault.
        g_armed = false;
        std::fprintf(stderr, "%s\n", error.what());
        status = 3;
    }
    // This also covers the path with no exception; printf's writes after it are not counted, so
    // the printed count is the save's calls alone, including the faulted one.
    g_armed = false;
    std::printf("calls %ld\n", g_calls.load());
    return status;
}
