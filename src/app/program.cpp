#include "app/program.h"

#include <QTimer>

#include "ui/about/about.h"
#include "ui/dropdown/dropdown.h"
#include "ui/edit/edit.h"
#include "ui/shell/end_on_signals.h"
#include "ui/shell/preview_files.h"
#include "ui/shell/recovery.h"

namespace valtrove::app {

Program::Program(const QStringList& files) : m_files(files) { }

Program::~Program() = default;

bool Program::handOverToRunningCopy() { return m_instance.handOverToRunningCopy(m_files); }

void Program::createWindows()
{
    // What copies killed earlier left behind; files of running copies stay.
    RemoveStalePreviewFiles(PreviewLocation::ProgramDirectory());

    // The windows know nothing of each other: the builder makes its editors
    // through the factory and asks for the About box by its signal.
    m_builder = std::make_unique<ui::TForm2>();
    ui::TForm2* builder = m_builder.get();
    builder->setEditorFactory(
        [](QWidget* parent, const PreviewLocation& location) { return new ui::TForm4(parent, location); });
    QObject::connect(builder, &ui::TForm2::aboutRequested, builder, [this] { showAbout(); });
    m_recovery = std::make_unique<RecoveryFile>();
    RecoveryFile* recovery = m_recovery.get();
    recovery->setCollector([builder] { return builder->unsavedWork(); });
    QObject::connect(builder, &ui::TForm2::workChanged, recovery, &RecoveryFile::noteChange);
    QObject::connect(recovery, &RecoveryFile::writeFailed, builder, &ui::TForm2::keepingWorkFailed);
    QObject::connect(recovery, &RecoveryFile::writeRecovered, builder, &ui::TForm2::keepingWorkRecovered);
    QObject::connect(&m_instance, &SingleInstance::activationRequested, builder,
                     [builder](const QString& token) { BringToFront(builder, token); });
    // Queued: the question about unsaved work must not run inside the
    // socket's own signal.
    QObject::connect(
        &m_instance, &SingleInstance::filesHandedOver, builder,
        [builder](const QStringList& handed) { builder->openFiles(handed); }, Qt::QueuedConnection);
    // SIGTERM, SIGINT and SIGHUP end the program as Exit does, without a
    // question, and take the preview files along; the unsaved work stays in
    // the recovery file (a session that ends sends them). Set up after the
    // builder window, whose browser view resets these signals as it starts.
    m_endOnSignals = std::make_unique<EndOnSignals>();
    QObject::connect(m_endOnSignals.get(), &EndOnSignals::received, builder, [this] {
        m_keepRecovery = true;
        m_recovery->writeNow();
    });
}

void Program::show()
{
    m_builder->show();
    QTimer::singleShot(0, m_builder.get(), [this] {
        // What is restored counts as unsaved changes.
        OfferRecovery(*m_recovery, m_builder.get(), [this](const UnsavedWork& work) { m_builder->restoreWork(work); });
        m_builder->openFiles(m_files);
    });
}

void Program::showAbout()
{
    if (!m_about)
        m_about = new ui::TForm1(m_builder.get());
    m_about->exec();
}

int Program::end(int code)
{
    // A normal end; an error that escaped a command leaves the work behind.
    if (code == 0 && !m_keepRecovery && m_recovery)
        m_recovery->remove();
    // Whatever a window still had open when the loop ended.
    RemoveAllPreviewFiles();
    return code;
}

}  // namespace valtrove::app
