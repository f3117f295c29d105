// The builder window under load, the browser's own loading excluded:
// rechangeit with 1,000 entries, one keystroke in a 10,000-entry grid,
// loading a 10,000-entry project until its preview has loaded, and the scan
// of Update Pages in Folder over 10,000 pages. Then the
// preview writes and browser loads one user action costs (counters), and a
// keystroke until the preview holds it beside the browser's floors (a bare
// setHtml, a reload of the preview, a bare runJavaScript patch).
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QPushButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>

#include "ui/shell/application.h"
#include "ui/shell/web_engine_setup.h"
#include "core/code_generator.h"
#include "core/menu_check.h"
#include "core/page_insert.h"
#include "core/project_file.h"
#include "core/site_update.h"
#include "ui/dropdown/update_pages_dialog.h"
#include "ui/widgets/dialogs.h"
#include "ui/dropdown/dropdown.h"
#include "ui/widgets/entry_grid.h"
#include "ui/widgets/html_view.h"
#include "ui/widgets/menu_patch.h"
#include "ui/widgets/swatch_button.h"
#include "ui/widgets/swatch_palette.h"
#include "ui/shell/preview_files.h"

#include "dialog_guard.h"

namespace {

std::vector<std::string> entryLines(int count)
{
    std::vector<std::string> lines;
    lines.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        lines.push_back("Page " + std::to_string(i) + "=page" + std::to_string(i) + ".html");
    return lines;
}

template <typename T>
T* control(QObject* form, const char* name)
{
    return form->findChild<T*>(QLatin1String(name));
}

valtrove::ui::EntryGrid* grid(QObject* form) { return control<valtrove::ui::EntryGrid>(form, "ValueListEditor1"); }
valtrove::ui::HtmlView* browser(QObject* form) { return control<valtrove::ui::HtmlView>(form, "WebBrowser1"); }

// Makes `row`'s caption current and opens its editor; null if none opened.
QLineEdit* cellEditor(valtrove::ui::EntryGrid* entries, int row)
{
    const QModelIndex cell = entries->model()->index(row, 0);
    entries->setCurrentIndex(cell);
    entries->edit(cell);
    return entries->viewport()->findChild<QLineEdit*>();
}

std::unique_ptr<valtrove::ui::TForm2> shownBuilder()
{
    auto form = std::make_unique<valtrove::ui::TForm2>();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        qWarning("builder window not exposed");
    return form;
}

void BM_Rechangeit1000(benchmark::State& state)
{
    auto form = shownBuilder();
    grid(form.get())->setEntryLines(entryLines(1000));
    for (auto _ : state)
        form->rechangeit();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rechangeit1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Keystroke10000(benchmark::State& state)
{
    auto form = shownBuilder();
    auto* entries = grid(form.get());
    entries->setEntryLines(entryLines(10000));
    auto* editor = cellEditor(entries, 5000);
    if (!editor) {
        state.SkipWithError("no cell editor");
        return;
    }
    bool add = true;
    for (auto _ : state) {
        QTest::keyClick(editor, add ? Qt::Key_X : Qt::Key_Backspace);
        // The regeneration the keystroke queued, without the browser's work.
        QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
        add = !add;
    }
}
BENCHMARK(BM_Keystroke10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What the menu checks add to each keystroke above (BM_Keystroke10000 runs
// them): checking the 10,000-entry menu and marking the grid, as the window
// does after every change. A keystroke without checks costs the difference.
void BM_KeystrokeChecks10000(benchmark::State& state)
{
    auto form = shownBuilder();
    auto* entries = grid(form.get());
    std::vector<std::string> lines = entryLines(10000);
    for (size_t i = 0; i < lines.size(); i += 100)
        lines[i] += (i / 100) % 2 ? " x" : "?name=o'brien";
    entries->setEntryLines(lines);
    for (auto _ : state) {
        const std::vector<valtrove::core::MenuProblem> problems = valtrove::core::CheckMenu(form->currentDefinition());
        std::vector<valtrove::ui::EntryGrid::CellProblem> cells;
        for (const valtrove::core::MenuProblem& problem : problems)
            cells.push_back({problem.Entry, problem.Field == valtrove::core::MenuField::URL ? 1 : 0,
                             QString::fromStdString(problem.Message)});
        // Alternate between two sets so every call really changes the marks.
        if (state.iterations() % 2)
            cells.pop_back();
        entries->setProblems(cells);
    }
}
BENCHMARK(BM_KeystrokeChecks10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LoadProject10000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.vtm");
    valtrove::core::MenuDefinition menu;
    menu.Entries.clear();
    for (const std::string& line : entryLines(10000))
        menu.Entries.push_back(valtrove::core::EntryFromLine(line));
    valtrove::core::SaveProject(menu, QFile::encodeName(path).toStdString());

    for (auto _ : state) {
        state.PauseTiming();
        auto form = shownBuilder();
        QTest::qWait(200);
        QSignalSpy shown(browser(form.get()), &valtrove::ui::HtmlView::menuPageShown);
        shown.wait(5000);  // the start-up preview
        shown.clear();
        state.ResumeTiming();
        valtrove::ui::Dialogs::setNextFileName(path);
        control<QAction>(form.get(), "LoadProject1")->trigger();
        // Loaded or patched in.
        while (browser(form.get())->isBusy() || shown.isEmpty())
            if (!shown.wait(10000))
                break;
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadProject10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Lets the event loop handle what is there, then sleeps a moment. The waits
// below must not spin: on two cores a spinning wait takes a core from the
// browser, whose loads are what is measured (an earlier version of the
// burst below spun, and ran for many minutes).
void turnEventLoop() { QTest::qWait(2); }

// Waits until the preview is idle: no load or patch in flight or waiting, and none
// started within the last `quietMs` (the browser reports a load's start
// after the page was handed over).
void waitForIdlePreview(valtrove::ui::HtmlView* view, int quietMs, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while ((timer.elapsed() < quietMs || view->isBusy()) && timer.elapsed() < limitMs)
        QTest::qWait(10);
}

// Five keystrokes 50 ms apart in a caption of a 100,000-entry menu: the
// time from the first keystroke until the preview shows the last one.
// Counters: the browser loads that finished after the last keystroke until
// then (goal: at most two, the one in flight and the one holding the last
// page), the mean time of one such load in the same run, the burst in
// loads (time / load_ms), and the longest keystroke on the window's thread.
// Each load of this 5 MB page costs the browser seconds, so the run takes
// one load for the list and two per iteration.
void BM_KeystrokeBurst100000(benchmark::State& state)
{
    auto form = shownBuilder();
    auto* entries = grid(form.get());
    auto* view = browser(form.get());
    entries->setEntryLines(entryLines(100000));
    double loadsAfter = 0;
    double loadTime = 0;
    double loadCount = 0;
    double slowestKey = 0;
    for (auto _ : state) {
        state.PauseTiming();
        waitForIdlePreview(view, 500, 300000);
        auto* editor = cellEditor(entries, 1);
        if (!editor) {
            state.SkipWithError("no cell editor");
            return;
        }
        editor->selectAll();
        // Five new characters each time, so no earlier page shows them.
        const QString word = QStringLiteral("K%1").arg(state.iterations(), 4, 10, QLatin1Char('0'));
        QElapsedTimer burst;
        qint64 lastKey = 0;
        qint64 loadStart = -1;
        int finishedAfter = 0;
        const auto started = QObject::connect(view, &QWebEngineView::loadStarted, [&] { loadStart = burst.elapsed(); });
        const auto finished = QObject::connect(view, &QWebEngineView::loadFinished, [&] {
            if (lastKey > 0)
                ++finishedAfter;
            if (loadStart >= 0) {
                loadTime += double(burst.elapsed() - loadStart);
                ++loadCount;
            }
            loadStart = -1;
        });
        state.ResumeTiming();

        burst.start();
        for (int i = 0; i < 5; ++i) {
            // Keys arrive on time when the window is free, later when busy.
            while (burst.elapsed() < 50 * i)
                turnEventLoop();
            const qint64 before = burst.elapsed();
            QTest::keyClick(editor, word.at(i).toLatin1());
            lastKey = burst.elapsed();
            slowestKey = std::max(slowestKey, double(lastKey - before));
        }
        const QString expected = word;
        QVariant shown;
        while (burst.elapsed() < 600000) {
            turnEventLoop();
            if (view->isBusy())
                continue;
            shown = [&] {
                QVariant result;
                bool done = false;
                view->page()->runJavaScript(QStringLiteral("(() => { const o = document.querySelectorAll('option');"
                                                           " return o.length > 1 ? o[1].text : ''; })()"),
                                            [&](const QVariant& v) {
                                                result = v;
                                                done = true;
                                            });
                while (!done)
                    turnEventLoop();
                return result;
            }();
            if (shown.toString() == expected)
                break;
        }
        state.SetIterationTime(double(burst.elapsed()) / 1000.0);
        QObject::disconnect(started);
        QObject::disconnect(finished);
        loadsAfter += finishedAfter;
        if (shown.toString() != expected)
            state.SkipWithError("the preview never showed the last keystroke");
        state.PauseTiming();
        // Committing the text as it stands changes nothing: no further load.
        QTest::keyClick(editor, Qt::Key_Return);
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["loads_after_last_key"] = loadsAfter / iterations;
    state.counters["load_ms"] = loadCount > 0 ? loadTime / loadCount : 0;
    state.counters["key_ms_max"] = slowestKey;
}
BENCHMARK(BM_KeystrokeBurst100000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

// Keystroke to preview, beside the browser's own floors. Each row times 15
// changes (31 keystrokes for the builder's rows) and reports their median
// (median_ms) beside the mean; the menu has state.range(0) entries.

valtrove::core::MenuDefinition menuOf(int count, const std::string& name)
{
    valtrove::core::MenuDefinition menu;
    menu.MenuName = name;
    menu.Entries.clear();
    for (const std::string& line : entryLines(count))
        menu.Entries.push_back(valtrove::core::EntryFromLine(line));
    return menu;
}

QByteArray pageOf(const valtrove::core::MenuDefinition& menu)
{
    return QByteArray::fromStdString(valtrove::core::BuildPreviewPage(menu));
}

// Waits until the page's layout has caught up with the last change, so
// each timed change starts with the renderer idle.
void settleRenderer(QWebEngineView* view)
{
    bool done = false;
    view->page()->runJavaScript(QStringLiteral("document.body ? document.body.offsetHeight : 0"),
                                [&](const QVariant&) { done = true; });
    while (!done)
        QTest::qWait(2);
}

// The pause before each timed change of the rows below, about a typist's
// time between two keys. The floors rest as long as the keystrokes do: a
// renderer left idle answers its next script more slowly.
constexpr int kRestMs = 200;

void restThenSettle(QWebEngineView* view)
{
    QTest::qWait(kRestMs);
    settleRenderer(view);
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

// A keystroke in the menu name (range(1) == 0) or in the second entry's
// caption (1) of the shown builder, until the preview's document holds it:
// the view reports the page shown, loaded or patched. Checked afterwards
// in the document itself. Counters: loads, browser loads per keystroke;
// key_ms, until the keystroke returned; written_ms, until the preview file
// was written, which follows the page shown. With range(1) == 2 the page
// moves to an anchor of its own before each keystroke (untimed), so that
// the view no longer takes the document for its page and the keystroke
// reloads it: what every keystroke cost before the view patched.
void BM_PreviewKeystroke(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool caption = state.range(1) == 1;
    const bool reload = state.range(1) == 2;
    auto form = shownBuilder();
    auto* view = browser(form.get());
    grid(form.get())->setEntryLines(entryLines(count));
    QLineEdit* edit = caption ? cellEditor(grid(form.get()), 1) : control<QLineEdit>(form.get(), "LabeledEdit1");
    if (!edit) {
        state.SkipWithError("no line edit");
        return;
    }
    edit->end(false);
    QSignalSpy loads(view, &QWebEngineView::loadStarted);
    std::vector<double> times;
    std::vector<double> keyTimes;      // until the keystroke returned
    std::vector<double> writtenTimes;  // until the preview file was written, after the page was shown
    bool add = true;
    for (auto _ : state) {
        state.PauseTiming();
        waitForIdlePreview(view, kRestMs, 600000);
        while (view->isBusy())
            QTest::qWait(10);
        settleRenderer(view);
        if (reload) {
            QSignalSpy moved(view, &QWebEngineView::urlChanged);
            view->page()->runJavaScript(QStringLiteral("location.hash = 'k%1'").arg(state.iterations()));
            if (!moved.wait(10000)) {
                state.SkipWithError("the page did not move to its anchor");
                break;
            }
            settleRenderer(view);
        }
        loads.clear();
        QSignalSpy shown(view, &valtrove::ui::HtmlView::menuPageShown);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        double writtenAt = 0;
        const auto written = QObject::connect(form.get(), &valtrove::ui::TForm2::previewWritten,
                                              [&] { writtenAt = double(timer.nsecsElapsed()) / 1e6; });
        QTest::keyClick(edit, add ? Qt::Key_X : Qt::Key_Backspace);
        keyTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        while (shown.isEmpty() || view->isBusy())
            if (!shown.wait(600000))
                break;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(times.back() / 1000.0);
        state.PauseTiming();
        // The file follows the page shown.
        while (form->previewPending())
            QTest::qWait(1);
        QObject::disconnect(written);
        writtenTimes.push_back(writtenAt);
        const QString probe = caption ? QStringLiteral("document.querySelector('select').options[1].text")
                                      : QStringLiteral("document.querySelector('select').name");
        const QString expected = caption ? (add ? QStringLiteral("Page 1x") : QStringLiteral("Page 1"))
                                         : (add ? QStringLiteral("DropMenu1x") : QStringLiteral("DropMenu1"));
        QVariant result;
        bool done = false;
        view->page()->runJavaScript(probe, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        while (!done)
            QTest::qWait(2);
        if (result.toString() != expected) {
            state.SkipWithError(qPrintable("the preview shows " + result.toString() + ", not " + expected));
            break;
        }
        state.counters["loads"] += double(loads.size());
        add = !add;
        state.ResumeTiming();
    }
    state.counters["loads"] /= double(state.iterations());
    state.counters["median_ms"] = median(times);
    state.counters["key_ms"] = median(keyTimes);
    state.counters["written_ms"] = median(writtenTimes);
}
BENCHMARK(BM_PreviewKeystroke)
    ->Args({10, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({10, 2})
    ->Args({1000, 2})
    ->Args({10000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(31)
    ->UseManualTime();

// Shows the two pages in turn on `view` (page 0 first, untimed), timing
// each later show until the view has loaded it, with the renderer idle
// before each one.
template <typename Page, typename Show>
void TimeAlternateLoads(benchmark::State& state, QWebEngineView& view, const Page (&pages)[2], Show show)
{
    view.resize(400, 300);
    view.show();
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    show(pages[0]);
    loaded.wait(600000);
    std::vector<double> times;
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        restThenSettle(&view);
        loaded.clear();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        show(pages[next]);
        if (!loaded.wait(600000) || !loaded.front().front().toBool())
            state.SkipWithError("the page never loaded");
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(times.back() / 1000.0);
        next = 1 - next;
    }
    state.counters["median_ms"] = median(times);
}

// A bare web view given the page with the changed name by setHtml, until
// it has loaded: what a reload of the preview costs the browser.
void BM_BareSetHtml(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QUrl base = QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("tempfile.tmp")));
    const QString pages[] = {QString::fromUtf8(pageOf(menuOf(count, "DropMenu1"))),
                             QString::fromUtf8(pageOf(menuOf(count, "DropMenu1X")))};
    QWebEngineView view;
    TimeAlternateLoads(state, view, pages, [&](const QString& page) { view.setHtml(page, base); });
}
BENCHMARK(BM_BareSetHtml)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->UseManualTime();

// The preview view given the page with the changed name by showHtml, as the
// builder did on every change before it patched, until it has loaded.
// Pages over HtmlView::MaxInlinePage load from a file, where setHtml fails.
void BM_ViewReload(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QUrl base = QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("tempfile.tmp")));
    const QByteArray pages[] = {pageOf(menuOf(count, "DropMenu1")), pageOf(menuOf(count, "DropMenu1X"))};
    valtrove::ui::HtmlView view;
    TimeAlternateLoads(state, view, pages, [&](const QByteArray& page) { view.showHtml(page, base); });
}
BENCHMARK(BM_ViewReload)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->UseManualTime();

// A bare web view showing the page; the select element replaced with the
// one of the changed name through runJavaScript, until the script's result
// is back.
void BM_BareRunJavaScriptPatch(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QUrl base = QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("tempfile.tmp")));
    // Loaded as the preview loads it: pages over 2 MB cannot go by setHtml.
    valtrove::ui::HtmlView view;
    view.resize(400, 300);
    view.show();
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.showHtml(pageOf(menuOf(count, "DropMenu1")), base);
    loaded.wait(600000);
    QString scripts[2];
    const char* const names[] = {"DropMenu1", "DropMenu1X"};
    for (int i = 0; i < 2; ++i) {
        const std::string select = valtrove::core::BuildBodyCode(menuOf(count, names[i]));
        scripts[i] = QStringLiteral(
                         "document.querySelector('select').outerHTML = %1; document.querySelector('select').name")
                         .arg(QString::fromUtf8(valtrove::ui::MenuPatch::StringLiteral(
                             QByteArrayView(select.data(), qsizetype(select.size())))));
    }
    std::vector<double> times;
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        restThenSettle(&view);
        state.ResumeTiming();
        QVariant result;
        bool done = false;
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        view.page()->runJavaScript(scripts[next], [&](const QVariant& v) {
            result = v;
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(times.back() / 1000.0);
        if (result.toString() != QLatin1String(names[next]))
            state.SkipWithError("the patch did not arrive");
        next = 1 - next;
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_BareRunJavaScriptPatch)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->UseManualTime();

// The builder's patch script for a change of the menu name, run 2,000 times
// in turn with the one changing it back, inside the shown page: the mean
// time of one patch over the first 500 and the last 500 (first_ms,
// last_ms), and their ratio. Goal: no growth, as a patch that left work
// behind for the next ones (live ranges the document keeps up to date)
// would show.
void BM_PatchSeries10(benchmark::State& state)
{
    auto form = shownBuilder();
    auto* view = browser(form.get());
    grid(form.get())->setEntryLines(entryLines(10));
    waitForIdlePreview(view, 300, 60000);
    valtrove::core::MenuDefinition menu = form->currentDefinition();
    const QByteArray before = pageOf(menu);
    menu.MenuName += "X";
    const QByteArray after = pageOf(menu);
    QVariant mark;
    bool done = false;
    view->page()->runJavaScript(QStringLiteral("window.valtroveShownPage"), QWebEngineScript::ApplicationWorld,
                                [&](const QVariant& v) {
                                    mark = v;
                                    done = true;
                                });
    while (!done)
        QTest::qWait(2);
    const auto literal = [](const QString& script) {
        return QString::fromUtf8(valtrove::ui::MenuPatch::StringLiteral(script.toUtf8()));
    };
    const QString forth = valtrove::ui::MenuPatch::Script(before, after, mark.toULongLong());
    const QString back = valtrove::ui::MenuPatch::Script(after, before, mark.toULongLong());
    const QString series = QStringLiteral("(() => { const a = %1, b = %2; const times = [];"
                                          " for (let i = 0; i < 1000; ++i) { const t = performance.now();"
                                          "  if (eval(a) !== 'ok' || eval(b) !== 'ok') return null;"
                                          "  times.push((performance.now() - t) / 2); }"
                                          " const mean = list => list.reduce((x, y) => x + y, 0) / list.length;"
                                          " return [mean(times.slice(0, 250)), mean(times.slice(750))]; })()")
                               .arg(literal(forth), literal(back));
    for (auto _ : state) {
        QVariant result;
        done = false;
        view->page()->runJavaScript(series, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        while (!done)
            QTest::qWait(2);
        const QVariantList means = result.toList();
        if (means.size() != 2) {
            state.SkipWithError("a patch failed");
            break;
        }
        state.counters["first_ms"] = means[0].toDouble();
        state.counters["last_ms"] = means[1].toDouble();
        state.counters["growth"] = means[1].toDouble() / std::max(means[0].toDouble(), 1e-6);
    }
}
BENCHMARK(BM_PatchSeries10)->Unit(benchmark::kMillisecond)->Iterations(1);

// The preview view alone, without the builder: a page with the changed
// name given to HtmlView::showMenuPage, until the view reports it shown.
void BM_ViewMenuPatch(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QUrl base = QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("tempfile.tmp")));
    const QByteArray head = QByteArray::fromStdString(valtrove::core::BuildHeadCode());
    const QByteArray pages[] = {pageOf(menuOf(count, "DropMenu1")), pageOf(menuOf(count, "DropMenu1X"))};
    valtrove::ui::HtmlView view;
    view.resize(400, 300);
    view.show();
    QSignalSpy shown(&view, &valtrove::ui::HtmlView::menuPageShown);
    view.showMenuPage(pages[0], base, head);
    shown.wait(600000);
    QSignalSpy loads(&view, &QWebEngineView::loadStarted);
    std::vector<double> times;
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        settleRenderer(&view);
        shown.clear();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        view.showMenuPage(pages[next], base, head);
        if (!shown.wait(600000))
            state.SkipWithError("the page was never shown");
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(times.back() / 1000.0);
        next = 1 - next;
    }
    state.counters["loads"] = double(loads.size());
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_ViewMenuPatch)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->UseManualTime();

// Resident memory of this process in MB: now (VmRSS) or the peak (VmHWM).
double residentMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// Makes the peak start again from the current resident size.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Notes that the watched widget got a paint event.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// A paste into the shown builder, as the user would: one 50 MB URL into a
// cell (0), or 100,000 "caption<tab>URL" lines (1). Time: from Ctrl+V until
// the grid has painted. Counters: until the preview page was written (the
// window's thread is free again), the peak resident memory the paste
// added to this process (the browser's own processes not counted), one
// more repaint of the grid afterwards, and showing the code page with its
// viewers painted.
void BM_PasteThenPaint(benchmark::State& state)
{
    const bool huge = state.range(0) == 0;
    QString text;
    if (huge) {
        text = QStringLiteral("https://example.com/?q=");
        text += QString(50 * 1000 * 1000 - text.size(), QLatin1Char('u'));
    } else {
        for (int i = 0; i < 100000; ++i)
            text += QStringLiteral("Page %1\tpage%1.html\n").arg(i);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto form = shownBuilder();
        auto* entries = grid(form.get());
        waitForIdlePreview(browser(form.get()), 300, 60000);
        QGuiApplication::clipboard()->setText(text);
        entries->setFocus();
        entries->setCurrentIndex(entries->model()->index(0, huge ? 1 : 0));
        QCoreApplication::processEvents();
        PaintWatch watch;
        entries->viewport()->installEventFilter(&watch);
        QSignalSpy written(form.get(), &valtrove::ui::TForm2::previewWritten);
        resetPeakMemory();
        const double before = residentMb("VmRSS:");
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(entries, Qt::Key_V, Qt::ControlModifier);
        while (!watch.painted && timer.elapsed() < 600000)
            turnEventLoop();
        state.SetIterationTime(double(timer.elapsed()) / 1000.0);

        state.PauseTiming();
        while (written.isEmpty() && timer.elapsed() < 600000)
            turnEventLoop();
        state.counters["free_ms"] = double(timer.elapsed());
        state.counters["peak_mb"] = residentMb("VmHWM:") - before;
        QElapsedTimer repaint;
        repaint.start();
        entries->viewport()->repaint();
        state.counters["repaint_ms"] = double(repaint.nsecsElapsed()) / 1e6;
        auto* bodyCode = form->findChild<QWidget*>(QStringLiteral("SynMemo2"));
        PaintWatch codeWatch;
        QElapsedTimer codePage;
        if (bodyCode) {
            bodyCode->installEventFilter(&codeWatch);
            if (auto* scroll = qobject_cast<QAbstractScrollArea*>(bodyCode))
                scroll->viewport()->installEventFilter(&codeWatch);
            codePage.start();
            control<QAction>(form.get(), "ViewCode1")->trigger();
            while (!codeWatch.painted && codePage.elapsed() < 600000)
                turnEventLoop();
            state.counters["code_page_ms"] = double(codePage.elapsed());
        }
        if (!watch.painted)
            state.SkipWithError("the grid never painted");
        if (!bodyCode || !codeWatch.painted)
            state.SkipWithError("the code page never painted");
        const auto shown = entries->entries();
        if (huge ? shown.at(0).URL.size() != size_t(text.size()) : shown.size() < 100000)
            state.SkipWithError("the paste did not arrive whole");
        entries->viewport()->removeEventFilter(&watch);
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteThenPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Lets the window settle: the event loop turns for 300 ms and until the
// preview has finished loading or patching.
void settle(valtrove::ui::HtmlView* view)
{
    QElapsedTimer timer;
    timer.start();
    while ((timer.elapsed() < 300 || view->isBusy()) && timer.elapsed() < 20000)
        QTest::qWait(10);
}

// Preview writes and browser loads caused by `action`, once all settled.
void countAfter(benchmark::State& state, valtrove::ui::TForm2* form, const char* name,
                const std::function<void()>& action)
{
    auto* view = browser(form);
    settle(view);
    QSignalSpy writes(form, &valtrove::ui::TForm2::previewWritten);
    QSignalSpy loads(view, &QWebEngineView::loadStarted);
    QSignalSpy shown(view, &valtrove::ui::HtmlView::menuPageShown);
    action();
    settle(view);
    state.counters[std::string(name) + "_writes"] = double(writes.count());
    state.counters[std::string(name) + "_loads"] = double(loads.count());
    state.counters[std::string(name) + "_shown"] = double(shown.count());
}

// Goal: exactly one write and one page shown per user action, patched in
// (no load) wherever the shown page allows.
void BM_PreviewCountsPerAction(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("menu.vtm");
    valtrove::core::MenuDefinition menu;
    menu.MenuName = "Loaded";
    menu.Style.Color = "red";
    menu.Entries.push_back({"Home", "index.html"});
    valtrove::core::SaveProject(menu, QFile::encodeName(path).toStdString());

    for (auto _ : state) {
        auto form = shownBuilder();
        auto* swatch = control<valtrove::ui::SwatchButton>(form.get(), "dfsColorButton1");
        countAfter(state, form.get(), "swatch", [swatch] {
            swatch->click();
            valtrove::ui::SwatchPalette* palette = swatch->swatchPalette();
            QTest::mouseClick(palette, Qt::LeftButton, {}, palette->cellRect(1).center());
        });
        countAfter(state, form.get(), "transparent", [&form] { control<QPushButton>(form.get(), "Button3")->click(); });
        countAfter(state, form.get(), "clear", [&form] { control<QPushButton>(form.get(), "Button4")->click(); });
        countAfter(state, form.get(), "load", [&form, &path] {
            // The menu was changed above: its save question is answered Discard.
            valtrove::ui::Dialogs::setNextSaveChoice(valtrove::ui::Dialogs::SaveChoice::Discard);
            valtrove::ui::Dialogs::setNextFileName(path);
            control<QAction>(form.get(), "LoadProject1")->trigger();
        });
        auto* entries = grid(form.get());
        auto* editor = cellEditor(entries, 0);
        if (!editor) {
            state.SkipWithError("no cell editor");
            return;
        }
        countAfter(state, form.get(), "keystroke", [editor] { QTest::keyClick(editor, Qt::Key_X); });
    }
}
BENCHMARK(BM_PreviewCountsPerAction)->Unit(benchmark::kMillisecond)->Iterations(1);

// File > Update Pages in Folder on a 10,000-page site: the dialog's scan
// until its list and bar show the last page, beside its floor, the same dry
// run without a window (UpdateSite). Both on one thread.
std::string siteOf10000()
{
    static QTemporaryDir folder;
    static bool made = false;
    if (made)
        return folder.path().toStdString();
    made = true;
    valtrove::core::MenuDefinition menu;
    menu.MenuName = "Nav";
    menu.Entries = {{"[Select]", ""}, {"Home", "index.html"}};
    const std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>t</title>\n</head>\n"
                             "<body>\n<p>x</p>\n</body>\n</html>\n";
    const std::string withMenu = valtrove::core::InsertCodeIntoPage(page, valtrove::core::BuildHeadCode(menu),
                                                                    valtrove::core::BuildBodyCode(menu));
    for (int i = 0; i < 10000; ++i) {
        const QString dir = folder.filePath(QStringLiteral("s%1").arg(i / 100));
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/p%1.html").arg(i));
        const std::string& bytes = i % 10 == 0 ? page : withMenu;
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes.data(), qint64(bytes.size()));
    }
    return folder.path().toStdString();
}

valtrove::core::MenuDefinition siteMenuNow()
{
    valtrove::core::MenuDefinition menu;
    menu.MenuName = "Nav";
    menu.Entries = {{"[Select]", ""}, {"Home", "index.html"}, {"News", "news.html"}};
    return menu;
}

void BM_UpdatePagesScan10000(benchmark::State& state)
{
    const QString folder = QString::fromStdString(siteOf10000());
    for (auto _ : state) {
        valtrove::ui::UpdatePagesDialog dialog(siteMenuNow(), folder);
        dialog.setThreads(1);
        QSignalSpy ended(&dialog, &valtrove::ui::UpdatePagesDialog::runEnded);
        dialog.show();
        if (!ended.wait(60000)) {
            state.SkipWithError("the scan did not end");
            return;
        }
    }
}
BENCHMARK(BM_UpdatePagesScan10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdatePagesScan10000Floor(benchmark::State& state)
{
    valtrove::core::SiteUpdateRequest request;
    request.Menu = siteMenuNow();
    request.Paths = {siteOf10000()};
    request.DryRun = true;
    request.Threads = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(valtrove::core::UpdateSite(request));
}
BENCHMARK(BM_UpdatePagesScan10000Floor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    valtrove::PrepareWebEngine();
    valtrove::Application app(argc, argv);
    // Every dialog is answered through the seam; one that shows anyway is
    // closed and fails the run instead of waiting for a hand.
    valtrove::test::UnansweredDialogGuard guard;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The builders above end without closing, which would take their
    // preview file along.
    valtrove::RemoveAllPreviewFiles();
    return valtrove::test::UnansweredDialogGuard::count() == 0 ? 0 : 1;
}
