#include <QDir>
#include <QTemporaryDir>
#include <random>

#include "core/code_generator.h"
#include "test_support.h"
#include "ui/widgets/html_view.h"
#include "ui/widgets/swatch_palette.h"

using valtrove::ui::HtmlView;
namespace test = valtrove::test;

namespace {

// A menu page whose second option leads to a page beside `base`, padded with
// options to `size` bytes.
QByteArray menuPage(qsizetype size)
{
    QByteArray page = "<html><head><script>function go(s){ location = s.value; }</script></head><body>"
                      "<select onchange='go(this)'><option value=''>pick</option>"
                      "<option value='target.html'>g\xC3\xB6</option>\r\n";
    while (page.size() < size)
        page += "<option value='x.html'>filler filler filler filler filler</option>\r\n";
    return page + "</select></body></html>";
}

QByteArray bytes(const std::string& text) { return QByteArray::fromStdString(text); }

QByteArray headCode() { return bytes(valtrove::core::BuildHeadCode()); }

// What a load and a patch must agree on: the whole document as markup, and
// the option shown as chosen.
const QString kDocument = QStringLiteral(
    "document.documentElement.outerHTML + '|' + (document.querySelector('select') || {}).selectedIndex");

// The menu's preview page; with `button`, a button follows the select, as
// where the body code holds more than the select.
QByteArray menuPage(const valtrove::core::MenuDefinition& menu, bool button = false)
{
    QByteArray page = bytes(valtrove::core::BuildPreviewPage(menu));
    if (button)
        page.insert(page.lastIndexOf("</select>") + 9, "<input type=\"button\" value=\"Go\">");
    return page;
}

// Shows the menu's preview page as the builder does and waits until the
// view is done with it.
bool showMenu(HtmlView& view, const valtrove::core::MenuDefinition& menu, const QUrl& base)
{
    view.showMenuPage(menuPage(menu), base, headCode());
    QElapsedTimer timer;
    timer.start();
    while (view.isBusy() && timer.elapsed() < 30000)
        QTest::qWait(5);
    return !view.isBusy();
}

// The document a fresh view shows for `page`.
QString loadedDocument(const QByteArray& page, const QUrl& base)
{
    HtmlView view;
    QSignalSpy finished(&view, &QWebEngineView::loadFinished);
    view.showHtml(page, base);
    if (!finished.wait(30000))
        return QStringLiteral("(not loaded)");
    return test::runJs(&view, kDocument).toString();
}

// A text for a caption, a URL, the name or a style field, with the
// characters the generator rewrites and some the script literal escapes.
std::string randomText(std::mt19937& random)
{
    static const char* const pieces[] = {"a",
                                         "Zq",
                                         " ",
                                         "&",
                                         "&amp;",
                                         "<",
                                         ">",
                                         "\"",
                                         "'",
                                         "\\",
                                         "=",
                                         "/",
                                         "\xC3\xA9",
                                         "\xE2\x80\xA8",
                                         "\xE2\x80\xA9",
                                         "\n",
                                         "\r\n",
                                         "\t",
                                         "<option value=\"",
                                         "</option>",
                                         "</select>",
                                         "</script>",
                                         "0"};
    std::string text;
    const int length = int(random() % 6);
    for (int i = 0; i < length; ++i)
        text += pieces[random() % std::size(pieces)];
    return text;
}

}  // namespace

class TestHtmlView : public QObject {
    Q_OBJECT
private slots:
    void pagesOfEverySizeShowAndResolveAgainstTheBase_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("small") << qsizetype(1000);
        QTest::newRow("over the inline limit") << qsizetype(3 * 1024 * 1024);
    }
    void pagesOfEverySizeShowAndResolveAgainstTheBase()
    {
        QFETCH(qsizetype, size);
        QTemporaryDir dir;
        QFile target(dir.filePath("target.html"));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("<html><body id='arrived'></body></html>");
        target.close();

        // Where a large page's copy goes while the view shows it.
        QTemporaryDir temp;
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const auto copies = [&temp] { return QDir(temp.path()).entryList(QDir::Files); };
        {
            HtmlView view;
            view.resize(400, 300);
            view.show();
            const QByteArray page = menuPage(size);
            view.showHtml(page, QUrl::fromLocalFile(dir.filePath("tempfile.tmp")));
            QVERIFY(test::waitForJs(&view,
                                    "document.readyState == 'complete' && document.querySelectorAll('option').length",
                                    int(page.count("<option"))));
            QCOMPARE(copies().size(), size > HtmlView::MaxInlinePage ? 1 : 0);
            // The page's bytes are read as UTF-8.
            QVERIFY(test::waitForJs(&view, "document.querySelectorAll('option')[1].text", QStringLiteral("g\u00F6")));
            test::runJs(&view, "const s = document.querySelector('select'); s.selectedIndex = 1;"
                               " s.dispatchEvent(new Event('change'));");
            QVERIFY(test::waitForJs(&view, "document.body.id", "arrived"));
            QCOMPARE(view.url(), QUrl::fromLocalFile(dir.filePath("target.html")));
        }
        qputenv("TMPDIR", oldTemp);
        QCOMPARE(copies(), QStringList());
    }

    // The preview page as generated: an apostrophe in a URL neither breaks
    // the navigation script nor lets the URL run as script.
    void generatedMenuNavigatesToAUrlWithAnApostrophe()
    {
        QTemporaryDir dir;
        QFile target(dir.filePath("o'brien.html"));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("<html><body id='arrived'></body></html>");
        target.close();

        valtrove::core::MenuDefinition menu;
        menu.Entries = {{"[Select Item]", ""}, {"Trap", "x';window.ran=1;'"}, {"O'Brien", "o'brien.html"}};
        const QByteArray page = QByteArray::fromStdString(valtrove::core::BuildPreviewPage(menu));
        const QUrl base = QUrl::fromLocalFile(dir.filePath("tempfile.tmp"));
        const QString choose = "const s = document.querySelector('select'); s.selectedIndex = %1;"
                               " s.dispatchEvent(new Event('change'));";
        const QString loaded = "document.readyState == 'complete' && document.querySelectorAll('option').length";

        HtmlView view;
        view.resize(400, 300);
        view.show();
        view.showHtml(page, base);
        QVERIFY(test::waitForJs(&view, loaded, 3));
        test::runJs(&view, choose.arg(2));
        QVERIFY(test::waitForJs(&view, "document.body.id", "arrived"));
        QVERIFY2(view.url().toString(QUrl::FullyEncoded).endsWith("/o%27brien.html"),
                 qPrintable(view.url().toString()));

        // The trap is chosen and checked within one script run, before the
        // navigation it starts can replace the page.
        HtmlView trapView;
        trapView.show();
        trapView.showHtml(page, base);
        QVERIFY(test::waitForJs(&trapView, loaded, 3));
        QCOMPARE(test::runJs(&trapView, choose.arg(1) + " window.ran === undefined"), QVariant(true));
    }

    // A seeded random run of menu edits (their options and a button after
    // the select among them), one to three at a time as fast as the
    // builder hands them over: after each burst the patched page is the
    // page a load of the same menu shows, and nothing was loaded.
    void patchedMenusEqualLoadedMenus()
    {
        using valtrove::core::MenuEntry;
        std::mt19937 random(20261216);
        const QUrl base = QUrl::fromLocalFile(QDir::temp().filePath("tempfile.tmp"));
        valtrove::core::MenuDefinition menu;
        for (int i = 0; i < 6; ++i)
            menu.Entries.push_back({"Page " + std::to_string(i), i % 2 ? "" : "page" + std::to_string(i) + ".html"});
        HtmlView view;
        view.show();
        QVERIFY(showMenu(view, menu, base));
        QSignalSpy loads(&view, &QWebEngineView::loadStarted);
        QSignalSpy shown(&view, &HtmlView::menuPageShown);
        bool button = false;

        for (int burst = 0; burst < 25; ++burst) {
            const int edits = 1 + int(random() % 3);
            for (int e = 0; e < edits; ++e) {
                auto& entries = menu.Entries;
                const size_t at = entries.empty() ? 0 : random() % entries.size();
                switch (random() % 12) {
                case 0:
                    if (!entries.empty())
                        entries[at].Item = randomText(random);
                    break;
                case 1:
                    if (!entries.empty())
                        entries[at].URL = randomText(random);
                    break;
                case 2:
                    entries.insert(entries.begin() + long(random() % (entries.size() + 1)),
                                   MenuEntry{randomText(random), randomText(random)});
                    break;
                case 3:
                    if (!entries.empty())
                        entries.erase(entries.begin() + long(at));
                    break;
                case 4:
                    if (entries.size() > 1)
                        std::swap(entries[at], entries[random() % entries.size()]);
                    break;
                case 5:
                    menu.MenuName = randomText(random);
                    break;
                case 6:
                    menu.Style.ColorEnabled = random() % 2;
                    menu.Style.Color = randomText(random);
                    menu.Style.Width = std::to_string(random() % 3 * 50);
                    break;
                case 7:
                    menu.Style.FontWeight = random() % 2 ? "bold" : randomText(random);
                    break;
                case 8:
                    button = !button;
                    break;
                case 9:
                    menu.Options.Label = randomText(random);
                    menu.Options.GoButtonText = random() % 2 ? randomText(random) : "";
                    break;
                case 10:
                    // Where the page opens, but in a new window, whose head
                    // code differs and loads the page.
                    menu.Options.Target = valtrove::core::OpenIn(random() % 3);
                    menu.Options.ShowPromptAgain = random() % 2;
                    break;
                default:
                    // The author picks an option that leads nowhere.
                    test::runJs(&view, QStringLiteral("const s = document.querySelector('select');"
                                                      " const o = Array.from(s.options).findLastIndex(o => !o.value);"
                                                      " if (o >= 0) s.selectedIndex = o;"));
                }
                view.showMenuPage(menuPage(menu, button), base, headCode());
            }
            QTRY_VERIFY_WITH_TIMEOUT(!view.isBusy(), 30000);
            const QByteArray page = menuPage(menu, button);
            QCOMPARE(test::runJs(&view, kDocument).toString(), loadedDocument(page, base));
        }
        QCOMPARE(loads.size(), 0);
        QVERIFY(!shown.isEmpty());
    }

    // Each case shows one menu, does something, then shows a changed menu:
    // the view loads it, and shows it as a load does.
    void changesThatLoadThePage_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("other head code") << "head";
        QTest::newRow("other base") << "base";
        QTest::newRow("author chose an option") << "navigate";
        QTest::newRow("page's own script changed the options") << "script";
        QTest::newRow("caption not UTF-8") << "bytes";
    }
    void changesThatLoadThePage()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        QFile target(dir.filePath("target.html"));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("<html><body id='arrived'></body></html>");
        target.close();
        QUrl base = QUrl::fromLocalFile(dir.filePath("tempfile.tmp"));

        valtrove::core::MenuDefinition menu;
        menu.Entries = {{"[Select Item]", ""}, {"Target", "target.html"}};
        HtmlView view;
        view.show();
        QVERIFY(showMenu(view, menu, base));
        QSignalSpy loads(&view, &QWebEngineView::loadStarted);

        menu.Entries.push_back({"More", "more.html"});
        QByteArray page = bytes(valtrove::core::BuildPreviewPage(menu));
        QByteArray head = headCode();
        if (change == "head") {
            // A head script with one more function.
            const QByteArray more = "function QVL_Reset(s){s.selectedIndex=0;}\r\n";
            head.insert(head.indexOf("//-->"), more);
            page.insert(page.indexOf("//-->"), more);
        } else if (change == "base") {
            base = QUrl::fromLocalFile(dir.filePath("elsewhere/tempfile.tmp"));
        } else if (change == "navigate") {
            // Chosen in a menu patched in, start tag and all.
            menu.MenuName = "Renamed";
            QVERIFY(showMenu(view, menu, base));
            QCOMPARE(loads.size(), 0);
            QCOMPARE(test::runJs(&view, "document.querySelector('select').name"), QVariant("Renamed"));
            test::runJs(&view, "const s = document.querySelector('select'); s.selectedIndex = 1;"
                               " s.dispatchEvent(new Event('change'));");
            QVERIFY(test::waitForJs(&view, "document.body.id", "arrived"));
            QTRY_VERIFY(!view.isBusy());
            loads.clear();
        } else if (change == "script") {
            test::runJs(&view, "document.querySelector('option').remove()");
        } else {
            menu.Entries.back().Item = "\xFF";
            page = bytes(valtrove::core::BuildPreviewPage(menu));
        }
        view.showMenuPage(page, base, head);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isBusy(), 30000);
        QCOMPARE(loads.size(), 1);
        QCOMPARE(test::runJs(&view, kDocument).toString(), loadedDocument(page, base));
        QCOMPARE(test::runJs(&view, "document.baseURI").toString(), base.toString(QUrl::FullyEncoded));
    }

    void onlyTheNewestPendingPageLoads()
    {
        HtmlView view;
        view.show();
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        const QUrl base = QUrl::fromLocalFile("/tmp/tempfile.tmp");
        for (int i = 0; i < 20; ++i)
            view.showHtml("<html><body id='page" + QByteArray::number(i) + "'></body></html>", base);
        QVERIFY(test::waitForJs(&view, "document.body.id", "page19"));
        QTRY_VERIFY(!view.isLoading());
        // The first page and the newest one; nothing in between was loaded.
        QCOMPARE(finished.size(), 2);
    }

    // The program's own accessibility factories are asked about the
    // browser engine's objects too (built without type information) when
    // the view takes the focus; that must not bring the program down.
    void viewTakesTheFocusBesideTheProgramsAccessibleWidgets()
    {
        valtrove::ui::SwatchPalette palette(Qt::white);
        HtmlView view;
        view.resize(200, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.setHtml(QStringLiteral("<p>text</p>"));
        QVERIFY(loaded.wait(20000));
        view.activateWindow();
        view.setFocus(Qt::OtherFocusReason);
        if (QWidget* proxy = view.focusProxy())
            proxy->setFocus(Qt::OtherFocusReason);
        QTest::qWait(100);
        QVERIFY(view.hasFocus() || (view.focusProxy() && view.focusProxy()->hasFocus()));
    }
};

VALTROVE_TEST_MAIN(TestHtmlView)
#include "test_html_view.moc"
