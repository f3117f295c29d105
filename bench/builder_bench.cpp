// The builder window under load, the browser's own loading excluded:
// rechangeit with 1,000 entries, one keystroke in a 10,000-entry grid, and
// loading a 10,000-entry project until its preview has loaded. Then the
// preview writes and browser loads one user action costs (counters).
#include <QAbstractItemView>
#include <QAction>
#include <QElapsedTimer>
#include <QPushButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include "ui/shell/application.h"
#include "ui/shell/web_engine_setup.h"
#include "core/menu_check.h"
#include "core/project_file.h"
#include "ui/dialogs.h"
#include "ui/dropdown/dropdown.h"
#include "ui/entry_grid.h"
#include "ui/html_view.h"
#include "ui/swatch_button.h"
#include "ui/swatch_palette.h"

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
    const QModelIndex cell = entries->model()->index(5000, 0);
    entries->setCurrentIndex(cell);
    entries->edit(cell);
    auto* editor = entries->viewport()->findChild<QLineEdit*>();
    if (!editor) {
        state.SkipWithError("no cell editor");
        return;
    }
    bool add = true;
    for (auto _ : state) {
        QTest::keyClick(editor, add ? Qt::Key_X : Qt::Key_Backspace);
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
            cells.push_back({problem.Entry, problem.Field == "URL" ? 1 : 0, QString::fromStdString(problem.Message)});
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
        QSignalSpy loaded(browser(form.get()), &QWebEngineView::loadFinished);
        loaded.wait(5000);  // the start-up preview
        loaded.clear();
        state.ResumeTiming();
        valtrove::ui::Dialogs::setNextFileName(path);
        control<QAction>(form.get(), "LoadProject1")->trigger();
        while (browser(form.get())->isLoading() || loaded.isEmpty())
            if (!loaded.wait(10000))
                break;
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadProject10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Lets the window settle: the event loop turns for 300 ms and until the
// browser has finished loading.
void settle(valtrove::ui::HtmlView* view)
{
    QElapsedTimer timer;
    timer.start();
    while ((timer.elapsed() < 300 || view->isLoading()) && timer.elapsed() < 20000)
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
    action();
    settle(view);
    state.counters[std::string(name) + "_writes"] = double(writes.count());
    state.counters[std::string(name) + "_loads"] = double(loads.count());
}

// Goal: exactly one write and one load per user action.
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
        countAfter(state, form.get(), "transparent",
                   [&form] { control<QPushButton>(form.get(), "Button3")->click(); });
        countAfter(state, form.get(), "clear", [&form] { control<QPushButton>(form.get(), "Button4")->click(); });
        countAfter(state, form.get(), "load", [&form, &path] {
            valtrove::ui::Dialogs::setNextFileName(path);
            control<QAction>(form.get(), "LoadProject1")->trigger();
        });
        auto* entries = grid(form.get());
        const QModelIndex cell = entries->model()->index(0, 0);
        entries->setCurrentIndex(cell);
        entries->edit(cell);
        auto* editor = entries->viewport()->findChild<QLineEdit*>();
        if (!editor) {
            state.SkipWithError("no cell editor");
            return;
        }
        countAfter(state, form.get(), "keystroke", [editor] { QTest::keyClick(editor, Qt::Key_X); });
    }
}
BENCHMARK(BM_PreviewCountsPerAction)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    valtrove::PrepareWebEngine();
    valtrove::Application app(argc, argv);
    valtrove::ui::Dialogs::setTestMode(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
