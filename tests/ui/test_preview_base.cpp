// The previews find the site's own files: the editor's preview resolves a
// page's relative stylesheet and picture against the page's folder (or the
// program's folder for a page never saved), the builder's against the
// project's folder once it has one. The preview files stay where they were.

#include <QAction>
#include <QDir>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

#include "test_support.h"
#include "ui/dropdown/dropdown.h"
#include "ui/edit/edit.h"
#include "ui/widgets/entry_grid.h"
#include "ui/widgets/html_view.h"

using valtrove::PreviewLocation;
using valtrove::test::child;
using valtrove::ui::Dialogs;
using valtrove::ui::HtmlView;

namespace {

const QByteArray Page = "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head>"
                        "<body><p id=\"x\">styled</p><img src=\"pic.png\"></body></html>";

// A stylesheet and a 7-pixel-wide picture in `folder`, as a site keeps them.
void writeSiteFiles(const QString& folder)
{
    QFile css(QDir(folder).filePath("style.css"));
    QVERIFY(css.open(QIODevice::WriteOnly));
    css.write("#x { color: rgb(1, 2, 3); font-size: 28px; }\n"
              "body { background: rgb(255, 240, 200); }\n"
              "img { width: 140px; height: 100px; }\n");
    css.close();
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(QDir(folder).filePath("pic.png")));
}

// The page in the view has taken its stylesheet and drawn its picture.
bool showsSiteFiles(HtmlView* view)
{
    // Until the page has loaded, the paragraph is not there yet.
    return valtrove::test::waitForJs(
               view, "(() => { const x = document.getElementById('x'); return x ? getComputedStyle(x).color : ''; })()",
               QStringLiteral("rgb(1, 2, 3)"))
           && valtrove::test::waitForJs(
               view, "(() => { const i = document.images[0]; return i && i.complete ? i.naturalWidth : 0; })()", 7);
}

}  // namespace

class TestPreviewBase : public QObject {
    Q_OBJECT
private slots:
    void init() { Dialogs::takeMessages(); }

    // Where the page comes from decides the folder its links resolve in.
    void editorPreviewResolvesAgainstThePagesFolder_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("opened from the site") << "open";
        QTest::newRow("saved into the site") << "save";
        QTest::newRow("never saved: the program's folder") << "unsaved";
    }
    void editorPreviewResolvesAgainstThePagesFolder()
    {
        QFETCH(QString, how);
        QTemporaryDir preview, site;
        const PreviewLocation location = PreviewLocation::InFolder(preview.path());
        // A page never saved takes the program's folder, which holds the files then.
        writeSiteFiles(how == "unsaved" ? preview.path() : site.path());
        const QString pagePath = site.filePath("page.htm");

        auto form = std::make_unique<valtrove::ui::TForm4>(nullptr, location);
        form->show();
        if (how == "open") {
            QFile file(pagePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(Page);
            file.close();
            Dialogs::setNextFileName(pagePath);
            child<QAction>(*form, "Open1")->trigger();
        } else {
            form->SetDocumentText(Page);
            if (how == "save") {
                // Save As asks before creating a file that is not there yet.
                Dialogs::setNextFileName(pagePath);
                Dialogs::setNextAnswer(true);
                child<QAction>(*form, "SaveAs1")->trigger();
                QCOMPARE(Dialogs::pendingAnswers(), 0);
                QVERIFY(QFile::exists(pagePath));
            }
        }
        child<QTabWidget>(*form, "PageControl1")->setCurrentWidget(child<QWidget>(*form, "TabSheet2"));
        auto* view = child<HtmlView>(*form, "WebBrowser1");
        QVERIFY(showsSiteFiles(view));
        // VALTROVE_WALK_SHOTS=folder keeps a picture of the preview there.
        if (const QString shots = qEnvironmentVariable("VALTROVE_WALK_SHOTS"); !shots.isEmpty() && how == "open") {
            QTest::qWait(500);
            form->grab().save(shots + QStringLiteral("/editor-preview.png"));
        }

        // The preview file keeps its name and its place, away from the site.
        QVERIFY(QFile::exists(location.file("~tmphtm.htm")));
        QVERIFY(!QFile::exists(site.filePath("~tmphtm.htm")));
        form->close();
        for (const auto& message : Dialogs::takeMessages())
            QVERIFY2(message.icon != QMessageBox::Critical, qPrintable(message.text));
    }

    // After New, the page is one never saved again.
    void newPageForgetsTheFolder()
    {
        QTemporaryDir preview, site;
        writeSiteFiles(site.path());
        auto form = std::make_unique<valtrove::ui::TForm4>(nullptr, PreviewLocation::InFolder(preview.path()));
        form->show();
        form->SetDocumentText(Page);
        Dialogs::setNextFileName(site.filePath("page.htm"));
        Dialogs::setNextAnswer(true);
        child<QAction>(*form, "SaveAs1")->trigger();
        QVERIFY(QFile::exists(site.filePath("page.htm")));
        child<QAction>(*form, "New1")->trigger();
        form->SetDocumentText(Page);
        child<QTabWidget>(*form, "PageControl1")->setCurrentWidget(child<QWidget>(*form, "TabSheet2"));
        auto* view = child<HtmlView>(*form, "WebBrowser1");
        QVERIFY(
            valtrove::test::waitForJs(view, "document.getElementById('x') ? 'shown' : ''", QStringLiteral("shown")));
        QVERIFY(valtrove::test::runJs(view, "getComputedStyle(document.getElementById('x')).color")
                != QStringLiteral("rgb(1, 2, 3)"));
        form->close();
    }

    // Choosing an entry opens the page that sits beside the project.
    void builderPreviewResolvesAgainstTheProjectsFolder()
    {
        QTemporaryDir preview, site;
        QFile target(site.filePath("valtrove-target.html"));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("<html><body id='landed'>landed</body></html>");
        target.close();

        valtrove::ui::TForm2 form(nullptr, PreviewLocation::InFolder(preview.path()));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.setDocumentFolder(site.path());
        child<valtrove::ui::EntryGrid>(form, "ValueListEditor1")
            ->setEntryLines({"[Select Item]=", "Go=valtrove-target.html"});
        auto* view = child<HtmlView>(form, "WebBrowser1");
        QVERIFY(valtrove::test::waitForJs(view, "document.querySelectorAll('option').length", 2));
        valtrove::test::runJs(view, "const s = document.querySelector('select'); s.selectedIndex = 1;"
                                    " s.dispatchEvent(new Event('change'));");
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl::fromLocalFile(target.fileName()), 15000);
        QVERIFY(valtrove::test::waitForJs(view, "document.body ? document.body.id : ''", "landed"));

        // The preview file itself stays in the preview folder.
        QCOMPARE(QFileInfo(form.previewFile()).absolutePath(), QFileInfo(preview.path()).absoluteFilePath());
        QVERIFY(!QFile::exists(site.filePath("tempfile.tmp")));
    }
};

VALTROVE_TEST_MAIN(TestPreviewBase)
#include "test_preview_base.moc"
