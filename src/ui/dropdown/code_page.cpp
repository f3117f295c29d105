/*
 * Shows the menu's code in three boxes, each a read-out with a caption and a copy button, and
 * keeps the texts in step with the menu model. The constructor makes the boxes, keeps pointers to
 * their parts and connects the buttons; it fills in no code. showCode() builds the texts, and it
 * runs when the window brings this page to the front and at model changes while the page is
 * visible, so a hidden page may hold an older text. The copy methods take what the viewers hold
 * and build nothing, so showCode() has to have run before them.
 */
#include "ui/dropdown/code_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/code_generator.h"
#include "core/menu_script.h"
#include "ui/dropdown/builder_parts.h"
#include "ui/dropdown/menu_model.h"
#include "ui/widgets/clipboard.h"
#include "ui/widgets/code_view.h"
#include "ui/widgets/sliding_label.h"
#include "ui/widgets/snippet_box.h"
#include "ui/widgets/theme.h"

namespace valtrove::ui {

CodePage::CodePage(MenuModel* menu, QWidget* parent) : QWidget(parent), m_menu(menu)
{
    setObjectName(QStringLiteral("TabSheet2"));
    QFont captionFont = font();
    captionFont.setPixelSize(13);

    // The lambda captures by reference, captionFont included, so it may be called only while the
    // constructor runs; it must not be stored or connected to a signal.
    auto snippet = [&](const char* box, const QString& title, const char* label, const QString& caption,
                       const char* viewer, CodeView::Language language, const char* button) {
        auto* frame = new SnippetBox(SnippetBox::Arrangement::Beside, title, caption, language,
                                     QStringLiteral("Copy to clipboard"), QIcon(QStringLiteral(":/builder/save.svg")),
                                     this);
        frame->setNames(QLatin1String(box), QLatin1String(label), QLatin1String(viewer), QLatin1String(button));
        frame->caption()->setFont(captionFont);
        return frame;
    };
    auto* headBox = snippet(
        "GroupBox6", QStringLiteral(" JavaScript Code to be placed inside <HEAD> ... </HEAD> part of HTML file: "),
        "JvAppearingLabel4",
        QStringLiteral("Copy and paste this code \nbetween <head> and \n</head> tags of target\nHTML page"), "SynMemo1",
        CodeView::Language::JavaScript, "dxButton5");
    headBox->setCaptionPlace(46, 76);
    auto* bodyBox = snippet(
        "GroupBox7", QStringLiteral(" HTML Code for DropDown menu - to be placed in the <BODY> part of HTML Document:"),
        "JvAppearingLabel1",
        QStringLiteral("Copy and paste this code \nbetween <body> and \n</body> tags of target\n"
                       "HTML page (where you\nwant to be the DropDown \nmenu)\n"),
        "SynMemo2", CodeView::Language::Html, "dxButton4");
    bodyBox->setCaptionPlace(44, 110);
    auto* scriptBox = snippet(
        "GroupBox8", QStringLiteral(" Script file valtrove-menu.js - to be placed in the folder of the page: "),
        "JvAppearingLabel2",
        QStringLiteral("Save this text as\nvaltrove-menu.js beside\nthe page (the editor\n"
                       "and valtrove-gen\nwrite it for you)"),
        "SynMemo3", CodeView::Language::JavaScript, "dxButton7");
    scriptBox->setCaptionPlace(20, 80);
    GroupBox8 = scriptBox;
    SynMemo3 = scriptBox->viewer();
    dxButton7 = scriptBox->button();
    JvAppearingLabel2 = scriptBox->caption();
    // Starts hidden because the box belongs only to menus for which core::NeedsScriptFile() is
    // true; showCode() decides that afresh each time.
    GroupBox8->hide();
    GroupBox6 = headBox;
    SynMemo1 = headBox->viewer();
    dxButton5 = headBox->button();
    JvAppearingLabel4 = headBox->caption();
    GroupBox7 = bodyBox;
    SynMemo2 = bodyBox->viewer();
    dxButton4 = bodyBox->button();
    JvAppearingLabel1 = bodyBox->caption();
    // The copy buttons share their caption, not their letter.
    dxButton5->setText(QStringLiteral("&Copy to clipboard"));
    dxButton4->setText(QStringLiteral("C&opy to clipboard"));
    dxButton7->setText(QStringLiteral("Cop&y to clipboard"));

    // The letters S and R stay clear of the C, O and Y of the copy buttons. When two visible
    // buttons share a letter, Qt only moves the focus between them and clicks neither.
    dxButton2 = pictureButton("dxButton2", QStringLiteral("&Start Internal Editor"), ":/builder/load.svg", this);
    SetLeastSize(dxButton2, {200, 25});
    dxButton3 = pictureButton("dxButton3", QStringLiteral("C&reate HTML Page  with this menu"), ":/builder/save.svg",
                              this);
    SetLeastSize(dxButton3, {220, 25});

    // The two boxes share the room in the classic 132 : 164; the buttons
    // stand below, spread a little left of the middle.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(3);
    buttons->addWidget(dxButton2);
    buttons->addStretch(2);
    buttons->addWidget(dxButton3);
    buttons->addStretch(2);
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    pageLayout->setSpacing(2);
    pageLayout->addWidget(headBox, 132);
    pageLayout->addWidget(bodyBox, 164);
    // A hidden widget takes no room in a Qt layout, so this third share counts only while the
    // script box shows; the room is then split 132 : 164 : 132.
    pageLayout->addWidget(scriptBox, 132);
    pageLayout->addLayout(buttons);

    connect(dxButton5, &QPushButton::clicked, this, &CodePage::copyHeadCode);
    connect(dxButton4, &QPushButton::clicked, this, &CodePage::copyBodyCode);
    connect(dxButton7, &QPushButton::clicked, this, &CodePage::copyScriptFile);
    connect(dxButton2, &QPushButton::clicked, this, &CodePage::startEditorClicked);
    connect(dxButton3, &QPushButton::clicked, this, &CodePage::createPageClicked);

    // Undo, redo and loading reach the menu while this page shows.
    connect(m_menu, &MenuModel::changed, this, [this] {
        // Without this check each change of the menu would build both texts for a page nobody
        // sees. Skipping is allowed because the window calls showCode() when it turns to this
        // page.
        if (isVisible())
            showCode();
    });

    JvAppearingLabel4->startSliding();
    JvAppearingLabel1->startSliding();
}

void CodePage::showCode()
{
    // The captions slide in while the page is hidden; shown early, they stand still.
    JvAppearingLabel4->finishSliding();
    JvAppearingLabel1->finishSliding();
    JvAppearingLabel2->finishSliding();
    const core::MenuDefinition& menu = m_menu->definition();
    // Head and body are built from the same definition in one go, so the two views belong
    // together; refreshing one alone would offer code of two different menus.
    const std::string head = core::BuildHeadCode(menu);
    const std::string body = core::BuildBodyCode(menu);
    // QByteArray copies the bytes here, so the view does not depend on the local string, and the
    // explicit length means no terminating zero is relied on.
    SynMemo1->setTextBytes(QByteArray(head.data(), qsizetype(head.size())));
    SynMemo2->setTextBytes(QByteArray(body.data(), qsizetype(body.size())));
    const bool scriptFile = core::NeedsScriptFile(menu);
    // The script text takes nothing from the menu, so it is set once, at the first menu that needs
    // it. The empty viewer serves as the mark that this has not happened yet.
    if (scriptFile && SynMemo3->textBytes().isEmpty()) {
        const std::string_view script = core::MenuScriptText();
        SynMemo3->setTextBytes(QByteArray(script.data(), qsizetype(script.size())));
    }
    // Works both ways: undoing back to a menu without a script file hides the box again, while its
    // text stays in the viewer for the next time.
    GroupBox8->setVisible(scriptFile);
}

void CodePage::copyHeadCode()
{
    SynMemo1->selectAll();
    // What is copied comes from wholeText(), not from the selection, which only marks the text for
    // the eye. CopyText() returns the size that the window reports in its status bar, and the
    // wording "head code" ends up in that message.
    emit copied(QStringLiteral("head code"), CopyText(SynMemo1->wholeText()));
}

void CodePage::copyBodyCode()
{
    SynMemo2->selectAll();
    emit copied(QStringLiteral("menu element"), CopyText(SynMemo2->wholeText()));
}

void CodePage::copyScriptFile()
{
    // The button sits inside the script box, and showCode() fills the viewer before it shows the
    // box, so a click finds the text in place.
    SynMemo3->selectAll();
    emit copied(QStringLiteral("script file"), CopyText(SynMemo3->wholeText()));
}

}  // namespace valtrove::ui
