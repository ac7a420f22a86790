#pragma once

#include <QDialog>

#include <memory>

class QSvgRenderer;
class QTextDocument;

// One hint picture: a rich-text or SVG source of resources/hints drawn at run time, so that it is
// sharp at any screen scaling. Its size is the picture's size at 96 dpi scaled to the screen's.
class HintPicture : public QWidget
{
    Q_OBJECT

public:
    HintPicture(int tag, QWidget *parent);
    ~HintPicture() override;
    int tag() const { return m_tag; }
    // The size at 96 dpi: the designed size, taller when the text needs it.
    QSize baseSize() const { return m_baseSize; }
    // The size on this screen.
    QSize scaledSize() const;
    // The text of the source, for tests and screen readers.
    QString plainText() const;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_tag;
    QSize m_baseSize;
    std::unique_ptr<QTextDocument> m_document;
    QSvgRenderer *m_svg = nullptr;
    QString m_source;
};

// The hint picture window of the input labels: created on first use, kept, centred over the main
// window and shown modally; a click on the picture closes it.
class HintPopup : public QDialog
{
    Q_OBJECT

public:
    explicit HintPopup(QWidget *owner);

    // Shows the picture of tag (1–9) under the title (the label's caption less its last character).
    void showHint(int tag, const QString &title);
    // The picture shown last, or none.
    HintPicture *shownPicture() const;

private:
    QList<HintPicture *> m_pictures;
};
