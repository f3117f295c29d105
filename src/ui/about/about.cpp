#include "ui/about/about.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSvgRenderer>

#include "ui/shell/help_launcher.h"
#include "ui/gradient_band.h"
#include "ui/hot_label.h"

static void initAboutResources()
{
    Q_INIT_RESOURCE(about);
}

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

QLabel* pictureLabel(QWidget* parent, const char* name, const QRect& place, const QString& path,
                     const QSize& pictureSize)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(svgPixmap(path, pictureSize, parent->devicePixelRatioF()));
    return label;
}

// Plain text labels keep their place but grow when the font needs more room
// than the classic face did.
QLabel* textLabel(QWidget* parent, const char* name, const QRect& place, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    const QSize needed = label->sizeHint();
    label->setGeometry(QRect(place.topLeft(), place.size().expandedTo(needed)));
    return label;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    initAboutResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("About..."));
    setFont(windowFont(11));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Background);
    setPalette(colours);
    setAutoFillBackground(true);

    Image2 = pictureLabel(this, "Image2", QRect(0, 0, 31, 159), QStringLiteral(":/about/logo_strip.svg"),
                          QSize(31, 159));
    Image1 = pictureLabel(this, "Image1", QRect(50, 12, 33, 35),
                          QStringLiteral(":/about/product_logo.svg"), QSize(32, 32));

    JvAppearingLabel1 = new HotLabel(QStringLiteral("Ostrel Valtrove\nv.2.0"), this);
    JvAppearingLabel1->setObjectName(QStringLiteral("JvAppearingLabel1"));
    JvAppearingLabel1->setGeometry(90, 13, 221, 32);
    JvAppearingLabel1->setTextFormat(Qt::PlainText);
    JvAppearingLabel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont titleFont = windowFont(13);
    titleFont.setBold(true);
    JvAppearingLabel1->setFont(titleFont);
    QPalette titleColours = JvAppearingLabel1->palette();
    titleColours.setColor(QPalette::WindowText, Qt::blue);
    JvAppearingLabel1->setPalette(titleColours);

    Image3 = pictureLabel(this, "Image3", QRect(52, 62, 33, 29),
                          QStringLiteral(":/about/contact_card.svg"), QSize(32, 32));

    Label5 = textLabel(this, "Label5", QRect(88, 64, 94, 26),
                       QLatin1String(SupportAddress) + QStringLiteral("\nwww.valtrove.example"));

    Label3 = textLabel(this, "Label3", QRect(86, 112, 280, 65),
                       QStringLiteral("This program is protected by copyright law\n"
                                      "and international treaties. Unauthorised\n"
                                      "copying or distribution of this program, or\n"
                                      "of any part of it, may result in civil and\n"
                                      "criminal penalties to the full extent of the law."));

    JvGradientCaption3 = new GradientBand(this);
    JvGradientCaption3->setObjectName(QStringLiteral("JvGradientCaption3"));
    JvGradientCaption3->setGeometry(4, 188, 410, 28);
    JvGradientCaption3->setText(
        QStringLiteral("Copyright (c) 2026 Ostrel Software. All rights reserved."));

    dxButton15 = new QPushButton(QStringLiteral("OK"), this);
    dxButton15->setObjectName(QStringLiteral("dxButton15"));
    dxButton15->setGeometry(320, 228, 91, 25);
    dxButton15->setIcon(QIcon(svgPixmap(QStringLiteral(":/about/ok_tick.svg"), QSize(16, 16),
                                        devicePixelRatioF())));
    dxButton15->setIconSize(QSize(16, 16));
    connect(dxButton15, &QPushButton::clicked, this, &TForm1::dxButton15Click);
    m_buttonBottomGap = ClientSize.height() - (dxButton15->y() + dxButton15->height());

    resize(ClientSize);
    // Placed once here: a dialog that was moved is not centred again by
    // exec(), and later showings keep wherever the user left it.
    move(ScreenPosition);
}

void TForm1::dxButton15Click()
{
    accept();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    // The OK button hangs on the bottom edge; everything else on the top.
    dxButton15->move(dxButton15->x(), height() - m_buttonBottomGap - dxButton15->height());
    QDialog::resizeEvent(event);
}

}  // namespace valtrove::ui
