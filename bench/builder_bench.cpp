// The builder window under load, the browser's own loading excluded:
// rechangeit with 1,000 entries, one keystroke in a 10,000-entry grid, and
// loading a 10,000-entry project until its preview has loaded.
#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include "ui/shell/application.h"
#include "ui/shell/web_engine_setup.h"
#include "core/project_file.h"
#include "ui/dialogs.h"
#include "ui/dropdown/dropdown.h"
#include "ui/entry_grid.h"
#include "ui/html_view.h"

namespace {

std::vector<std::string> entryLines(int count)
{
    std::vector<std::string> lines;
    lines.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        lines.push_back("Page " + std::to_string(i) + "=page" + std::to_string(i) + ".html");
    return lines;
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
    form->ValueListEditor1->setEntryLines(entryLines(1000));
    for (auto _ : state)
        form->rechangeit();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rechangeit1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Keystroke10000(benchmark::State& state)
{
    auto form = shownBuilder();
    auto* grid = form->ValueListEditor1;
    grid->setEntryLines(entryLines(10000));
    const QModelIndex cell = grid->model()->index(5000, 0);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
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
        QSignalSpy loaded(form->WebBrowser1, &QWebEngineView::loadFinished);
        loaded.wait(5000);  // the start-up preview
        loaded.clear();
        state.ResumeTiming();
        valtrove::ui::Dialogs::setNextFileName(path);
        form->LoadProject1->trigger();
        while (form->WebBrowser1->isLoading() || loaded.isEmpty())
            if (!loaded.wait(10000))
                break;
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadProject10000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
