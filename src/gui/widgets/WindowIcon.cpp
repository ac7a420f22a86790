/*
 * An icon whose engine keeps only a path pattern and a list of sizes, and reads a PNG file the
 * first time a request needs that file. pixmap() picks the file, loads it, caches it per file size
 * and scales it to the request. paint(), actualSize() and availableSizes() build on pixmap() and
 * the sizes, so no file is read until something is drawn or a pixmap is asked for. QIcon takes
 * ownership of the engine from LazyPngIcon and copies it through clone().
 */
#include "WindowIcon.h"

#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

class LazyPngIconEngine : public QIconEngine
{
public:
    LazyPngIconEngine(QString pathPattern, QList<int> sizes)
        : m_pathPattern(std::move(pathPattern)), m_sizes(std::move(sizes))
    {
        // Sorted so that lower_bound in pixmap() finds the smallest size not below the request.
        std::sort(m_sizes.begin(), m_sizes.end());
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        if (m_sizes.isEmpty() || size.isEmpty())
            return QPixmap();
        // The smallest file at least as large as asked, else the largest; scaled down if need be.
        const int wanted = std::max(size.width(), size.height());
        // With sizes 16, 32 and 256, a 48×48 request gives wanted 48 and file 256. A 300×300
        // request finds nothing, so file falls back to the last and largest size, 256.
        const auto found = std::lower_bound(m_sizes.cbegin(), m_sizes.cend(), wanted);
        const int file = found == m_sizes.cend() ? m_sizes.constLast() : *found;
        // operator[] inserts a null pixmap for a size not seen yet, so the test below decides
        // whether to read. A file that fails to read stays null and is tried again on the next
        // request.
        QPixmap &cached = m_loaded[file];
        if (cached.isNull()) {
            // Without format detection Qt would instantiate every image format plug-in first.
            QImageReader reader(m_pathPattern.arg(file), "png");
            reader.setAutoDetectImageFormat(false);
            cached = QPixmap::fromImage(reader.read());
        }
        // A failed read returns the null pixmap. KeepAspectRatio means a non-square file can come
        // out smaller than asked on one side.
        if (cached.isNull() || cached.size() == size)
            return cached;
        return cached.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // Reports the largest square that fits the request without reading a file: 48×32 gives
        // 32×32.
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : std::as_const(m_sizes))
            sizes.append(QSize(side, side));
        return sizes;
    }

    bool isNull() override { return m_sizes.isEmpty(); }
    QString key() const override { return QStringLiteral("LazyPngIconEngine"); }
    // The copy carries the pattern, the sizes and any pixmaps already loaded.
    QIconEngine *clone() const override { return new LazyPngIconEngine(*this); }

private:
    QString m_pathPattern;
    QList<int> m_sizes;
    QHash<int, QPixmap> m_loaded;
};

} // namespace

QIcon LazyPngIcon(const QString &pathPattern, const QList<int> &sizes)
{
    return QIcon(new LazyPngIconEngine(pathPattern, sizes));
}
