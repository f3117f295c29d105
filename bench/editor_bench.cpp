// The internal editor on a big page: Open, Save As and a tag search on a
// 20 MB, 400,000-line HTML file, each beside a floor that does only the
// unavoidable part (the same bytes read or written and handed to QScintilla
// in one call, or a plain case-insensitive search of the bytes).
//
//   build/bench/editor_bench --benchmark_min_time=2

#include <benchmark/benchmark.h>

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>

#include "ui/shell/application.h"
#include "ui/shell/web_engine_setup.h"
#include "ui/widgets/code_view.h"
#include "ui/widgets/dialogs.h"
#include "ui/edit/edit.h"

#include "dialog_guard.h"

using valtrove::ui::CodeView;
using valtrove::ui::Dialogs;
using valtrove::ui::TForm4;

namespace {

constexpr int LineCount = 400000;

// `text` padded with spaces to 50 bytes; a longer text stays whole, since a
// cut tag would swallow the tags after it.
QByteArray line50(QByteArray text)
{
    if (text.size() < 50)
        text.append(50 - text.size(), ' ');
    return text + "\r\n";
}

// 400,000 CR LF lines of 50 bytes each (20.8 MB), every tag whole, with the
// only "<body" on the last line.
QByteArray bigPage()
{
    QByteArray page;
    page.reserve(LineCount * 52);
    for (int i = 0; i < LineCount - 1; ++i)
        page += line50("<tr><td class=\"n\">" + QByteArray::number(i) + "</td><td>cell</td></tr>");
    page += line50("<body bgcolor=\"#FFFFFF\">");
    return page;
}

struct Files {
    QTemporaryDir dir;
    QString source = dir.filePath("big.htm");
    QString target = dir.filePath("out.htm");
    QByteArray bytes = bigPage();
    Files()
    {
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
};

Files& files()
{
    static Files instance;
    return instance;
}

void setBytes(benchmark::State& state) { state.SetBytesProcessed(state.iterations() * files().bytes.size()); }

void BM_Open(benchmark::State& state)
{
    TForm4 form;
    for (auto _ : state) {
        Dialogs::setNextFileName(files().source);
        form.Open1Click();
    }
    if (form.findChild<CodeView*>(QStringLiteral("SynEdit1"))->lineCount() != LineCount)
        state.SkipWithError("wrong line count after Open");
    setBytes(state);
}

void BM_OpenFloor(benchmark::State& state)
{
    CodeView view(CodeView::Mode::Editor, CodeView::Language::Html);
    for (auto _ : state) {
        QFile file(files().source);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        view.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
        view.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.constData());
    }
    setBytes(state);
}

void BM_SaveAs(benchmark::State& state)
{
    TForm4 form;
    Dialogs::setNextFileName(files().source);
    form.Open1Click();
    for (auto _ : state) {
        Dialogs::setNextFileName(files().target);
        Dialogs::setNextAnswer(true);  // create it, or replace it
        form.SaveAs1Click();
        Dialogs::takeMessages();
    }
    QFile written(files().target);
    written.open(QIODevice::ReadOnly);
    if (written.readAll() != files().bytes)
        state.SkipWithError("Save As changed the bytes");
    setBytes(state);
}

// The bytes taken from QScintilla in one call and written in one piece;
// `atomic` writes through QSaveFile as Save As does, else a plain QFile.
void saveFloor(benchmark::State& state, bool atomic)
{
    CodeView view(CodeView::Mode::Editor, CodeView::Language::Html);
    view.loadRawBytes(files().bytes);
    for (auto _ : state) {
        const QByteArray bytes = view.rawBytes();
        if (atomic) {
            QSaveFile file(files().target);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            file.commit();
        } else {
            QFile file(files().target);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        }
    }
    setBytes(state);
}

void BM_SaveFloorQSaveFile(benchmark::State& state) { saveFloor(state, true); }
void BM_SaveFloorQFile(benchmark::State& state) { saveFloor(state, false); }

void BM_GoToTagLastLine(benchmark::State& state)
{
    TForm4 form;
    // Every timed jump is the first one into a freshly opened page, so no
    // work done by an earlier jump (colouring, line layout) is reused.
    for (auto _ : state) {
        state.PauseTiming();
        Dialogs::setNextFileName(files().source);
        form.Open1Click();
        state.ResumeTiming();
        form.FindBODYpart1Click();
    }
    // The tag stands alone on the last line: the caret goes to the start of
    // the line after it.
    int line = -1;
    int column = -1;
    form.findChild<CodeView*>(QStringLiteral("SynEdit1"))->getCursorPosition(&line, &column);
    if (line != LineCount || column != 0 || !Dialogs::takeMessages().isEmpty())
        state.SkipWithError(("tag not found on the last line: caret on line " + std::to_string(line)).c_str());
    setBytes(state);
}

void BM_SearchFloor(benchmark::State& state)
{
    const QByteArray& bytes = files().bytes;
    static constexpr char needle[] = "<body";
    for (auto _ : state) {
        const auto found = std::search(bytes.begin(), bytes.end(), needle, needle + 5, [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
        benchmark::DoNotOptimize(found);
    }
    setBytes(state);
}

}  // namespace

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFloorQSaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFloorQFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoToTagLastLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFloor)->Unit(benchmark::kMillisecond);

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
    return valtrove::test::UnansweredDialogGuard::count() == 0 ? 0 : 1;
}
