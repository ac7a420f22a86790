// The yardstick of the start-up comparison: the least a Qt Widgets program does to show a window of
// the main window's size with one Chinese label, paint it once and quit.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace {

// Ends the program after its first paint, as `lanheng --quit-after-start` ends after its start-up.
class QuitAfterPaint : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        QTimer::singleShot(0, window(), &QWidget::close);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QuitAfterPaint(QStringLiteral("澜衡 暴雨强度公式"), &window));
    window.resize(459, 623);
    window.show();
    return app.exec();
}
