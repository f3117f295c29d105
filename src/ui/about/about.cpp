#include "ui/about/about.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QSvgRenderer>

#include "ui/shell/help_launcher.h"
#include "ui/widgets/gradient_band.h"
#include "ui/widgets/hot_label.h"
#include "ui/widgets/theme.h"

static void initAboutResources() { Q_INIT_RESOURCE(about); }

namespace valtrove::ui {

namespace {

const QSize ClientSize(417, 267);
const QPoint ScreenPosition(258, 128);
const QColor Background(214, 223, 247);

QPixmap svgPixmap(const QString& path, const QSize& size, qreal ratio)
{
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QFont windowFont(int pixelSize)
{
    QFont font;
    // The classic face where it is installed, else the desktop's sans serif.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

QLabel* pictureLabel(QWidget* parent, const char* name, const QSize& place, const QString& path,
                     const QSize& pictureSize)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // The classic place, grown where the picture needs more.
    label->setMinimumSize(place);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(svgPixmap(path, pictureSize, parent->devicePixelRatioF()));
    return label;
}

// Plain text labels are at least as large as their place in the classic
// design and grow with the font.
QLabel* textLabel(QWidget* parent, const char* name, const QSize& place, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    label->setMinimumSize(place);
    return label;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
{
    initAboutResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("About..."));
    setFont(windowFont(11));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Background);
    // The background is light blue whatever the desktop's palette, so the
    // texts on it are dark whatever the palette's text colour.
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);

    Image2 = pictureLabel(this, "Image2", QSize(31, 159), QStringLiteral(":/about/logo_strip.svg"), QSize(31, 159));
    Image1 = pictureLabel(this, "Image1", QSize(33, 35), QStringLiteral(":/about/product_logo.svg"), QSize(32, 32));

    JvAppearingLabel1 = new HotLabel(QStringLiteral("Ostrel Valtrove\nv.2.0"), this);
    JvAppearingLabel1->setObjectName(QStringLiteral("JvAppearingLabel1"));
    JvAppearingLabel1->setMinimumSize(221, 32);
    JvAppearingLabel1->setTextFormat(Qt::PlainText);
    JvAppearingLabel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont titleFont = windowFont(13);
    titleFont.setBold(true);
    JvAppearingLabel1->setFont(titleFont);
    QPalette titleColours = JvAppearingLabel1->palette();
    titleColours.setColor(QPalette::WindowText, Qt::blue);
    JvAppearingLabel1->setPalette(titleColours);

    Image3 = pictureLabel(this, "Image3", QSize(33, 29), QStringLiteral(":/about/contact_card.svg"), QSize(32, 32));
    // What the pictures show, for assistive technology.
    Image2->setAccessibleName(QStringLiteral("Ostrel Software logo"));
    Image1->setAccessibleName(QStringLiteral("Ostrel Valtrove logo"));
    Image3->setAccessibleName(QStringLiteral("Contact card"));

    Label5 = textLabel(this, "Label5", QSize(94, 26),
                       QLatin1String(SupportAddress) + QStringLiteral("\nwww.valtrove.example"));

    LicenceLabel = textLabel(this, "LicenceLabel", QSize(0, 0),
                             QStringLiteral("Free software under the GNU GPL, version 3 or later."));

    Label3 = textLabel(this, "Label3", QSize(280, 65),
                       QStringLiteral("This program is free software: you may copy,\n"
                                      "share and change it under the GNU General\n"
                                      "Public License, version 3 or any later version.\n"
                                      "It comes with NO WARRANTY, not even that it is\n"
                                      "fit to sell or for any particular purpose."));

    JvGradientCaption3 = new GradientBand(this);
    JvGradientCaption3->setObjectName(QStringLiteral("JvGradientCaption3"));
    JvGradientCaption3->setMinimumSize(410, 28);
    JvGradientCaption3->setText(QStringLiteral("Copyright (c) 2026 Ostrel Software"));

    dxButton15 = new QPushButton(QStringLiteral("&OK"), this);
    dxButton15->setObjectName(QStringLiteral("dxButton15"));
    dxButton15->setMinimumSize(91, 25);
    dxButton15->setIcon(QIcon(svgPixmap(QStringLiteral(":/about/ok_tick.svg"), QSize(16, 16), devicePixelRatioF())));
    dxButton15->setIconSize(QSize(16, 16));
    connect(dxButton15, &QPushButton::clicked, this, &TForm1::dxButton15Click);

    // The classic arrangement, laid out so that a larger font or a wider
    // style moves the elements apart instead of cutting their texts: the
    // logo strip down the left edge; the product and contact lines, the
    // licence and the legal notice beside it; the band across; OK below,
    // held at the left and the bottom edges.
    auto* texts = new QGridLayout;
    texts->setContentsMargins(19, 12, 0, 0);
    texts->setHorizontalSpacing(5);
    texts->setVerticalSpacing(0);
    texts->addWidget(Image1, 0, 0);
    texts->addWidget(JvAppearingLabel1, 0, 1);
    texts->setRowMinimumHeight(1, 14);
    texts->addWidget(Image3, 2, 0, Qt::AlignTop);
    texts->addWidget(Label5, 2, 1, Qt::AlignTop);
    texts->addWidget(LicenceLabel, 3, 1);
    texts->setRowMinimumHeight(4, 4);
    texts->addWidget(Label3, 5, 1);
    texts->setColumnStretch(1, 1);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(Image2, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto* band = new QHBoxLayout;
    band->setContentsMargins(4, 0, 3, 0);
    band->addWidget(JvGradientCaption3);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(320, 0, 6, 14);
    buttons->addWidget(dxButton15);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addSpacing(11);
    layout->addLayout(band);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The classic size where the font lets it, larger where it needs more,
    // never larger than the screen.
    resize(FitToScreen(this, ClientSize.expandedTo(minimumSizeHint())));
    // Placed once here: a dialog that was moved is not centred again by
    // exec(), and later showings keep wherever the user left it.
    move(ScreenPosition);
}

void TForm1::dxButton15Click() { accept(); }

}  // namespace valtrove::ui
