// Host tool run by the build: renders the user manual, docs/manual/*.md in name order, into one PDF
// with Qt's text document (Markdown) and PDF writer. The Chinese fonts are embedded, so the text
// can be searched and copied.
//   lanheng-manual-build --out FILE.pdf FILE.md...

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char *argv[])
{
    // No display is needed: the offscreen platform still has the system's fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 3 || args.first() != QLatin1String("--out")) {
        std::fputs("usage: lanheng-manual-build --out FILE.pdf FILE.md...\n", stderr);
        return 2;
    }
    args.removeFirst();
    const QString out = args.takeFirst();
    QString markdown;
    for (const QString &path : args) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        markdown += QString::fromUtf8(file.readAll()) + QStringLiteral("\n\n");
    }

    QPdfWriter writer(out);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter);
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("澜衡 软件说明书"));
    writer.setCreator(QStringLiteral("澜衡"));

    QTextDocument document;
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Microsoft YaHei")});
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setMarkdown(markdown);
    // print() lays the text out again on the writer's pages, with page numbers at the foot.
    document.print(&writer);
    if (!QFile::exists(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
