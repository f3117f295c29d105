// Generated menus, inserted by valtrove-gen into pages served as files, run
// in the program's own web view: axe-core judges their accessibility, real
// key presses and clicks show when they navigate, and nested frames show
// where each target opens.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <cstdio>

#include "core/project_file.h"
#include "test_support.h"
#include "ui/widgets/html_view.h"

using valtrove::ui::HtmlView;
namespace core = valtrove::core;
namespace test = valtrove::test;

namespace {

const QString kAxeScript = QStringLiteral(VALTROVE_JUDGES_DIR "/node_modules/axe-core/axe.min.js");
constexpr int kSkipped = 77;  // SKIP_RETURN_CODE of the CTest entry

const QString kInjectionUrl = QStringLiteral("x&#39;+(document.title=&#39;INJECTED&#39;)+&#39;.html");

// A page with nothing for axe to report; the menu goes just inside <body>.
const QByteArray kMenuPage =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>menu</title>\n"
    "</head>\n"
    "<body>\n"
    "<main>\n"
    "<h1>Menu page</h1>\n"
    "<p>Choose a page.</p>\n"
    "</main>\n"
    "</body>\n"
    "</html>\n";

// Where a chosen entry leads: the page tells which frame it landed in.
const QByteArray kArrivedPage =
    "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
    "<title>arrived</title></head><body id=\"arrived\"><p>Landed here</p></body></html>";

QByteArray framePage(const char* title, const char* inner) {
    return QByteArray("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>") + title +
           "</title></head><body><iframe title=\"" + title + " frame\" src=\"" + inner + "\"></iframe></body></html>";
}

core::MenuDefinition menuLeadingTo(const QString& url) {
    core::MenuDefinition menu;
    menu.MenuName = "SiteMenu";
    menu.Entries = {{"[Select Item]", ""}, {"Arrived", url.toStdString()}};
    menu.Style = {true, "#FFFFFF", true, "#336699", "180", "bold"};
    return menu;
}

// A view that records the windows its pages ask for.
class RecordingView : public HtmlView {
public:
    std::vector<std::unique_ptr<HtmlView>> opened;

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override {
        opened.push_back(std::make_unique<HtmlView>());
        opened.back()->resize(400, 300);
        return opened.back().get();
    }
};

// Selects the entry at `index` as a user would: with a Go button, the choice
// and then a click on the button; without one, the choice (a change event).
QString chooseScript(int index) {
    return QStringLiteral(
               "(() => { const s = document.querySelector('select'); s.selectedIndex = %1;"
               " const go = document.querySelector('button, input[type=button], input[type=submit]');"
               " if (go) go.click(); else s.dispatchEvent(new Event('change', {bubbles: true}));"
               " return document.title; })()")
        .arg(index);
}

bool loaded(QWebEngineView* view, const QString& title) {
    return test::waitForJs(view, "document.readyState == 'complete' && document.title", title);
}

}  // namespace

class TestAxe : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

    // The menu page with `menu` inserted under `name` by valtrove-gen with
    // its menu options; the generator's errors on failure.
    QString writeMenuPage(const QString& name, const core::MenuDefinition& menu, const QStringList& options) {
        core::SaveProject(menu, path("menu.vtm").toStdString());
        QProcess gen;
        gen.start(QStringLiteral(VALTROVE_GEN),
                  options + QStringList{path("menu.vtm"), "--insert", path("plain.html"), "-o", path(name)});
        if (!gen.waitForFinished(30000) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0)
            return "valtrove-gen " + options.join(' ') +
                   " failed: " + QString::fromLocal8Bit(gen.readAllStandardError());
        return QString();
    }

    // axe-core's violations on the view's page, as "rule (impact): element"
    // lines; those of rules for WCAG 2 A and AA conformance in `wcag`, the
    // best practices beyond it in `others`.
    void runAxe(QWebEngineView* view, QStringList& wcag, QStringList& others) {
        static const QString axe = QString::fromUtf8(test::readAll(kAxeScript));
        test::runJs(view, axe +
                              "\n;window.axeResult = null; axe.run(document).then("
                              "r => { window.axeResult = JSON.stringify(r.violations); },"
                              " e => { window.axeResult = JSON.stringify([{id: 'axe failed: ' + e, tags: ['wcag2a'],"
                              " nodes: [{html: ''}]}]); });");
        if (!test::waitForJs(view, "window.axeResult !== null", true, 60000)) {
            wcag << "axe-core gave no result";
            return;
        }
        const QJsonArray violations =
            QJsonDocument::fromJson(test::runJs(view, "window.axeResult").toString().toUtf8()).array();
        static const QRegularExpression conformance(QStringLiteral("^wcag2\\d*aa?$"));
        for (const QJsonValue& violation : violations) {
            const QJsonObject rule = violation.toObject();
            const bool forWcag = !rule["tags"].toVariant().toStringList().filter(conformance).isEmpty();
            for (const QJsonValue& node : rule["nodes"].toArray())
                (forWcag ? wcag : others) << rule["id"].toString() + " (" + rule["impact"].toString() +
                                                 "): " + node.toObject()["html"].toString().left(120).simplified();
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const auto write = [this](const QString& name, const QByteArray& bytes) {
            QFile file(path(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        write("plain.html", kMenuPage);
        write("arrived.html", kArrivedPage);
        // The injection URL read as written: a file "x&" with a fragment.
        write("x&", kArrivedPage);
        write("top.html", framePage("top", "mid.html"));
        write("mid.html", framePage("mid", "menu.html"));
    }

    // The page before any menu: axe has nothing to say, so what it says
    // with a menu is about the menu.
    void axeFindsNothingOnThePageWithoutAMenu() {
        HtmlView view;
        view.resize(800, 600);
        view.show();
        view.showUrl(url("plain.html"));
        QVERIFY(loaded(&view, "menu"));
        QStringList wcag, others;
        runAxe(&view, wcag, others);
        QVERIFY2(wcag.isEmpty() && others.isEmpty(), qPrintable((wcag + others).join('\n')));
    }

    void axeJudgesTheMenu_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("unnamed");
        QTest::newRow("no label") << QStringList{} << true;
        QTest::newRow("no label, go button") << QStringList{"--go-button", "Go"} << true;
        QTest::newRow("label") << QStringList{"--label", "Site pages"} << false;
        QTest::newRow("label, go button") << QStringList{"--label", "Site pages", "--go-button", "Go"} << false;
        QTest::newRow("label, go button, new window, prompt again")
            << QStringList{"--label", "Caf\u00e9 & <pages> \"all\"", "--go-button", "Go & <see>", "--open-in",
                           "new",     "--show-prompt-again"}
            << false;
        QTest::newRow("label, links without script")
            << QStringList{"--label", "Site pages", "--noscript-links"} << false;
        QTest::newRow("label, script file") << QStringList{"--label", "Site pages", "--script", "file"} << false;
        QTest::newRow("label, go button, script file, links without script")
            << QStringList{"--label", "Site pages", "--go-button", "Go", "--script", "file", "--noscript-links"}
            << false;
    }
    // With a label, axe-core finds no failure of WCAG 2 A or AA on the page
    // (on which it found nothing before the menu went in); without one, the
    // select has no accessible name and axe says so. Best-practice findings
    // are printed.
    void axeJudgesTheMenu() {
        QFETCH(QStringList, options);
        QFETCH(bool, unnamed);
        const QString failure = writeMenuPage("menu.html", menuLeadingTo("arrived.html"), options);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        HtmlView view;
        view.resize(800, 600);
        view.show();
        view.showUrl(url("menu.html"));
        QVERIFY(loaded(&view, "menu"));
        QCOMPARE(test::runJs(&view, "document.querySelectorAll('select').length"), QVariant(1));
        QStringList wcag, others;
        runAxe(&view, wcag, others);
        std::printf("[axe] %s: WCAG A/AA: %s; best practice: %s\n", QTest::currentDataTag(),
                    wcag.isEmpty() ? "none" : qPrintable(wcag.join("; ")),
                    others.isEmpty() ? "none" : qPrintable(others.join("; ")));
        if (unnamed) {
            QVERIFY2(wcag.size() == 1 && wcag[0].startsWith("select-name (critical): <select"),
                     qPrintable(wcag.join('\n')));
        } else {
            QVERIFY2(wcag.isEmpty(), qPrintable(wcag.join('\n')));
        }
    }

    void linksShowWithoutScript_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("script in the page") << QStringList{"--label", "Site pages", "--noscript-links"};
        QTest::newRow("script file, go button")
            << QStringList{"--label", "Site pages", "--noscript-links", "--script", "file", "--go-button", "Go"};
    }
    // With JavaScript switched off the noscript list shows: labelled like the
    // menu, one real link per entry with a URL, which a click follows; axe
    // finds no failure of WCAG 2 A or AA in the list.
    void linksShowWithoutScript() {
        QFETCH(QStringList, options);
        const QString failure = writeMenuPage("menu.html", menuLeadingTo("arrived.html"), options);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        constexpr quint32 world = QWebEngineScript::ApplicationWorld;
        HtmlView view;
        view.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        view.resize(800, 600);
        view.show();
        view.showUrl(url("menu.html"));
        QVERIFY(test::waitForJs(&view, "document.readyState == 'complete' && document.title", "menu", 20000, world));
        QCOMPARE(test::runJs(&view, "1 + 1", 2000), QVariant());  // the page's own world runs nothing
        const QVariant links = test::runJs(
            &view,
            "JSON.stringify([...document.querySelectorAll('noscript ul[aria-label=\"Site pages\"] a')].map(a => {"
            " const r = a.getBoundingClientRect(); return [a.textContent, a.href, r.width > 0 && r.height > 0]; }))",
            15000, world);
        QCOMPARE(links.toString(),
                 QString("[[\"Arrived\",\"%1\",true]]").arg(url("arrived.html").toString(QUrl::FullyEncoded)));

        // A click on the link, as a visitor makes it, goes there.
        const QVariantList centre =
            test::runJs(&view,
                        "(() => { const r = document.querySelector('noscript a').getBoundingClientRect();"
                        " return [r.left + r.width / 2, r.top + r.height / 2]; })()",
                        15000, world)
                .toList();
        QCOMPARE(centre.size(), 2);
        QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
        QTest::mouseClick(target, Qt::LeftButton, {},
                          QPoint(qRound(centre[0].toDouble()), qRound(centre[1].toDouble())));
        QTRY_COMPARE_WITH_TIMEOUT(view.url(), url("arrived.html"), 10000);

        // axe needs script: it judges the list in a view with script, where
        // each noscript element is replaced by the markup it holds.
        HtmlView judged;
        judged.resize(800, 600);
        judged.show();
        judged.showUrl(url("menu.html"));
        QVERIFY(loaded(&judged, "menu"));
        QCOMPARE(test::runJs(&judged,
                             "for (const n of document.querySelectorAll('noscript')) n.outerHTML = n.textContent;"
                             " document.querySelectorAll('ul[aria-label] a').length"),
                 QVariant(1));
        QStringList wcag, others;
        runAxe(&judged, wcag, others);
        std::printf("[axe, links shown] %s: WCAG A/AA: %s; best practice: %s\n", QTest::currentDataTag(),
                    wcag.isEmpty() ? "none" : qPrintable(wcag.join("; ")),
                    others.isEmpty() ? "none" : qPrintable(others.join("; ")));
        QVERIFY2(wcag.isEmpty(), qPrintable(wcag.join('\n')));
    }

    void keyboardBrowsesTheMenu_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("go button") << QStringList{"--label", "Pages", "--go-button", "Go"};
        QTest::newRow("go button, prompt again, top")
            << QStringList{"--label", "Pages", "--go-button", "Go", "--show-prompt-again", "--open-in", "top"};
        QTest::newRow("no go button") << QStringList{};
    }
    // ArrowDown on the closed menu, pressed on the keyboard, moves the choice;
    // with a Go button it stays on the page until the button is pressed,
    // without one it goes at once.
    void keyboardBrowsesTheMenu() {
        QFETCH(QStringList, options);
        const bool goButton = options.contains("--go-button");
        const QString failure = writeMenuPage("menu.html", menuLeadingTo("arrived.html"), options);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        HtmlView view;
        view.resize(800, 600);
        view.show();
        view.activateWindow();
        view.showUrl(url("menu.html"));
        QVERIFY(loaded(&view, "menu"));
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QCOMPARE(test::runJs(&view,
                             "document.querySelector('select').focus();"
                             " document.activeElement === document.querySelector('select')"),
                 QVariant(true));
        QSignalSpy started(&view, &QWebEngineView::loadStarted);
        QWidget* keys = view.focusProxy() ? view.focusProxy() : &view;
        QTest::keyClick(keys, Qt::Key_Down);
        if (!goButton) {
            QVERIFY(test::waitForJs(&view, "document.body.id", "arrived"));
            return;
        }
        QVERIFY(test::waitForJs(&view, "document.querySelector('select').selectedIndex", 1));
        // A navigation would have begun by now.
        QTest::qWait(1500);
        QCOMPARE(started.size(), 0);
        QCOMPARE(test::runJs(&view, "document.title"), QVariant("menu"));

        // The button, reached by Tab and pressed with Enter, goes there.
        QTest::keyClick(keys, Qt::Key_Tab);
        // The key reaches the page's process in its own time.
        QVERIFY(test::waitForJs(&view, "document.activeElement.matches('button, input')", true));
        QTest::keyClick(keys, Qt::Key_Return);
        QVERIFY(test::waitForJs(&view, "document.body.id", "arrived"));
        QCOMPARE(view.url(), url("arrived.html"));
    }

    void eachTargetOpensWhereItSays_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("landing");  // "top", "mid" or "menu": the frame; "new": a new window
        for (const bool go : {false, true}) {
            const QStringList button = go ? QStringList{"--go-button", "Go"} : QStringList{};
            const char* how = go ? ", go button" : "";
            QTest::addRow("default%s", how) << button << "mid";
            QTest::addRow("parent%s", how) << button + QStringList{"--open-in", "parent"} << "mid";
            QTest::addRow("top%s", how) << button + QStringList{"--open-in", "top"} << "top";
            QTest::addRow("self%s", how) << button + QStringList{"--open-in", "self"} << "menu";
            QTest::addRow("new%s", how) << button + QStringList{"--open-in", "new"} << "new";
            QTest::addRow("new, prompt again%s", how)
                << button + QStringList{"--open-in", "new", "--show-prompt-again"} << "new";
        }
    }
    // The menu page sits in a frame (menu) of a frame (mid) of the top page;
    // a choice changes the frame its target names and no other, or opens a
    // new window that gets no handle on the menu's window.
    void eachTargetOpensWhereItSays() {
        QFETCH(QStringList, options);
        QFETCH(QString, landing);
        const QString failure = writeMenuPage("menu.html", menuLeadingTo("arrived.html"), options);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        RecordingView view;
        view.resize(800, 600);
        view.show();
        view.showUrl(url("top.html"));
        const QString menuFrame = "frames[0].frames[0]";
        QVERIFY(loaded(&view, "top"));
        QVERIFY(test::waitForJs(
            &view, menuFrame + ".document.readyState == 'complete' && " + menuFrame + ".document.title", "menu"));
        // Which document each frame shows, top to menu.
        const QString titles = "[document.title, frames[0].document.title, " + menuFrame + ".document.title].join()";

        test::runJs(&view, "(() => { const d = " + menuFrame + ".document; " +
                               chooseScript(1).replace("document.", "d.") + "; })()");
        if (landing == "new") {
            QTRY_COMPARE_WITH_TIMEOUT(view.opened.size(), size_t(1), 10000);
            HtmlView* opened = view.opened.front().get();
            QVERIFY(test::waitForJs(opened, "document.body ? document.body.id : ''", "arrived"));
            QCOMPARE(opened->url(), url("arrived.html"));
            QCOMPARE(test::runJs(opened, "window.opener === null"), QVariant(true));
            QCOMPARE(test::runJs(&view, titles), QVariant("top,mid,menu"));
            const int shown = options.contains("--show-prompt-again") ? 0 : 1;
            QCOMPARE(test::runJs(&view, menuFrame + ".document.querySelector('select').selectedIndex"),
                     QVariant(shown));
            return;
        }
        const QString expected = landing == "top" ? "arrived" : landing == "mid" ? "top,arrived" : "top,mid,arrived";
        const QString shown = landing == "top"   ? "document.title"
                              : landing == "mid" ? "[document.title, frames[0].document.title].join()"
                                                 : titles;
        QVERIFY2(test::waitForJs(&view, shown, expected),
                 qPrintable(test::runJs(&view, "document.title + ' / ' + document.body.innerHTML").toString()));
        QVERIFY(view.opened.empty());
    }

    void injectionUrlNeitherRunsScriptNorFails_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("on change") << QStringList{};
        QTest::newRow("go button") << QStringList{"--go-button", "Go"};
        QTest::newRow("go button, self") << QStringList{"--go-button", "Go", "--open-in", "self"};
    }
    // The entities of the URL stay text: the choice runs no script and the
    // page goes to the URL as written, which is the file "x&" with a fragment.
    void injectionUrlNeitherRunsScriptNorFails() {
        QFETCH(QStringList, options);
        const QString failure = writeMenuPage("injection.html", menuLeadingTo(kInjectionUrl), options);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        HtmlView view;
        view.resize(800, 600);
        view.show();
        view.showUrl(url("injection.html"));
        QVERIFY(loaded(&view, "menu"));
        QCOMPARE(test::runJs(&view, "document.querySelectorAll('option')[1].value"), QVariant(kInjectionUrl));
        // Checked within the script run that chooses, before the page goes.
        QCOMPARE(test::runJs(&view, chooseScript(1)), QVariant("menu"));
        // "x&" has no type of its own: whether the view shows it as markup or
        // as text, its words are there.
        QVERIFY2(test::waitForJs(&view, "document.body.textContent.includes('Landed here')", true),
                 qPrintable(view.url().toString()));
        QCOMPARE(view.url().adjusted(QUrl::RemoveFragment), url("x&"));
        QCOMPARE(view.url().fragment(QUrl::FullyDecoded), kInjectionUrl.mid(kInjectionUrl.indexOf('#') + 1));
    }
};

// As VALTROVE_TEST_MAIN, but without axe-core the test says so and is
// counted as skipped.
int main(int argc, char** argv) {
    if (!QFile::exists(kAxeScript)) {
        std::printf("SKIPPED: %s is missing (run scripts/setup.sh)\n", qPrintable(kAxeScript));
        return kSkipped;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    valtrove::test::useOwnUserFolders();
    valtrove::PrepareWebEngine();
    valtrove::Application app(argc, argv);
    valtrove::test::UnansweredDialogGuard guard;
    valtrove::SetDesktopOpener([](const QUrl&) { return true; });
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestAxe tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failed = QTest::qExec(&tc, argc, argv);
    return failed ? failed : valtrove::test::UnansweredDialogGuard::count();
}

#include "axe_test.moc"
