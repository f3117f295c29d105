#include <QDir>
#include <QTemporaryDir>

#include "core/code_generator.h"
#include "test_support.h"
#include "ui/html_view.h"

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
            QVERIFY(test::waitForJs(&view, "document.readyState == 'complete' && document.querySelectorAll('option').length",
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
        QVERIFY2(view.url().toString(QUrl::FullyEncoded).endsWith("/o%27brien.html"), qPrintable(view.url().toString()));

        // The trap is chosen and checked within one script run, before the
        // navigation it starts can replace the page.
        HtmlView trapView;
        trapView.show();
        trapView.showHtml(page, base);
        QVERIFY(test::waitForJs(&trapView, loaded, 3));
        QCOMPARE(test::runJs(&trapView, choose.arg(1) + " window.ran === undefined"), QVariant(true));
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
};

VALTROVE_TEST_MAIN(TestHtmlView)
#include "test_html_view.moc"
