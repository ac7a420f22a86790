/*
 * Builds the 关于 box in code as one centred column: a bold name, the version, the formula count,
 * the last-update date, a link, and an OK button. The constructor sets up the labels and fills
 * only the name and the version. fill() supplies the other texts, then fixes the box at the size
 * they need. centreOnOwner() places the box over the widget given at construction.
 */
#include "AboutDialog.h"

#include "services/UpdateDescription.h"
#include "widgets/WindowFont.h"
#include "widgets/WindowPlacement.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// WindowStaysOnTopHint keeps the box above the main window while it is open.
AboutDialog::AboutDialog(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("关于"));
    setFont(WindowFont());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 12);
    layout->setSpacing(8);
    // Each call appends one centred label to the column, so the order of the calls below sets the
    // order on screen.
    auto centred = [this, layout](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        return label;
    };
    Label2 = centred("Label2");
    QFont bold = Label2->font();
    bold.setBold(true);
    bold.setPixelSize(20);
    Label2->setFont(bold);
    Label2->setText(QStringLiteral("澜衡"));
    Label_Version = centred("Label_Version");
    Label_Version->setText(QStringLiteral("版本：Ver%1").arg(kProgramVersion));
    Label_FormulaNum = centred("Label_FormulaNum");
    Label_LastUpdateDate = centred("Label_LastUpdateDate");
    LinkLabel1 = centred("LinkLabel1");
    // Without these flags the label would not react to the link, and linkActivated would never
    // fire.
    LinkLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The address opens with the system's browser; a missing browser shows nothing.
    connect(LinkLabel1, &QLabel::linkActivated, this,
            [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addSpacing(4);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    setSizeGripEnabled(false);
}

void AboutDialog::fill(const QString &formulaCount, const QString &lastUpdateText, const QString &webAddress)
{
    Label_FormulaNum->setText(QStringLiteral("公式总数：%1").arg(formulaCount));
    Label_LastUpdateDate->setText(QStringLiteral("最后更新：%1").arg(lastUpdateText));
    // site.ini names the site without a scheme ("www.tarmon.cn"); the link needs one.
    const QString address =
        webAddress.contains(QLatin1String("://")) ? webAddress : QStringLiteral("https://") + webAddress;
    // Both the target and the visible text are HTML-escaped, so characters such as & or < in the
    // setting cannot break the markup.
    LinkLabel1->setText(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), webAddress.toHtmlEscaped()));
    // With no address the link line is hidden, and the size fixed below leaves no space for it.
    LinkLabel1->setVisible(!webAddress.isEmpty());
    adjustSize();
    // The box is sized again after every fill() because the texts differ in length. It is then
    // fixed, so the user cannot resize it.
    setFixedSize(sizeHint());
}

void AboutDialog::centreOnOwner()
{
    // The owner passed to the constructor is the parent widget, so the box centres over it.
    CentreOver(this, parentWidget());
}
