#pragma once

#include <QImage>
#include <QWidget>

// The picture control of the area window: the picture centred and scaled to fit with its
// proportions kept. Double click and drag go to the window.
class AreaPicture : public QWidget
{
    Q_OBJECT

public:
    explicit AreaPicture(QWidget *parent);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    QPoint m_grab; // where the picture was taken hold of, relative to the window
    bool m_dragging = false;
};

// 暴雨强度公式适用范围: a borderless window beside the main window showing where the city's formula
// applies, from a picture the user put into the program's res/ folder.
class AreaPictureWindow : public QWidget
{
    Q_OBJECT

public:
    explicit AreaPictureWindow(QWidget *owner);

    // The first picture of the region in folder: for each extension in the order .jpg, .png, .gif,
    // .bmp, first "省" then "省-市". Empty when there is none.
    static QString findPicture(const QString &folder, const QString &province, const QString &city);
    // Loads a picture; false (the picture kept as it was) when the file is not a readable image.
    bool loadPicture(const QString &path);
    // A length at 96 dots per inch scaled to the window's: multiplied first, divided as integers.
    int scaled(int length) const { return length * dotsPerInch() / 96; }
    // The window's dots per inch; a test may set it.
    int dotsPerInch() const { return m_dpi > 0 ? m_dpi : logicalDpiX(); }
    void setDotsPerInch(int dpi) { m_dpi = dpi; }
    // The default client size, 300 × 350 scaled.
    void resetSize();
    // Double click: the picture's own size (scaled), or back to the default when it has it.
    void enlargeOrRestore();

    AreaPicture *Image_AreaDefine;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_dpi = 0;
};
