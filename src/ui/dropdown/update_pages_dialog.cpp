/*
 * Runs a menu update over a folder of pages from a dialog. start() clears the last run's figures,
 * builds a request and hands it to a worker thread, whose callbacks emit workStarted and pageDone.
 * Those signals are queued to the dialog's thread, where onPageDone collects the reports and a
 * timer passes them to the table model in batches through showPending. The worker leaves its
 * result in m_outcome and queues takeOutcome, which joins the thread, shows the result and sets
 * the figures the buttons depend on. A joinable m_thread is what counts as working, so a new run
 * has to wait for that join.
 */
#include "ui/dropdown/update_pages_dialog.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <exception>
#include <filesystem>
#include <new>
#include <utility>
#include <vector>

#include "core/page_menu.h"
#include "ui/dropdown/builder_parts.h"

namespace valtrove::ui {

namespace {

// The switch has no default label, so compilers that check enumerations can warn when a state is
// added. A value outside the enumeration gets the empty text at the end.
QString stateText(core::PageState state)
{
    switch (state) {
    case core::PageState::Waiting:
        return QStringLiteral("not reached");
    case core::PageState::WillChange:
        return QStringLiteral("will change");
    case core::PageState::Updated:
        return QStringLiteral("updated");
    case core::PageState::Current:
        return QStringLiteral("already current");
    case core::PageState::WithoutMenu:
        return QStringLiteral("without the menu");
    case core::PageState::Failed:
        return QStringLiteral("failed");
    case core::PageState::Restored:
        return QStringLiteral("restored");
    case core::PageState::Skipped:
        return UpdatePagesDialog::tr("skipped");
    }
    return QString();
}

// Pages without the menu are only counted: a large site lists the few that
// matter.
bool listed(core::PageState state)
{
    // Waiting pages have not been reached and have nothing to tell. Both onPageDone and the
    // model's report() filter by this test.
    return state != core::PageState::WithoutMenu && state != core::PageState::Waiting;
}

QString pathText(const std::filesystem::path& path)
{
    // The path's own bytes are decoded the way Qt decodes file names, the reverse of the
    // encodeName used for the folder.
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

}  // namespace

// The pages listed, in the order of the report list (the order of their
// paths), whichever order their reports come in.
class PageListModel : public QAbstractTableModel {
public:
    // The folder is turned into a path just as start() does for its request, so shownPath can
    // compare it with the reports' paths part by part.
    PageListModel(const QString& folder, QObject* parent)
        : QAbstractTableModel(parent)
        , m_folder(QFile::encodeName(folder).toStdString())
    {
    }

    // ColumnCount stays last: its value, 3, is the number of columns and gives the end of the
    // range in dataChanged.
    enum Column { PageColumn, StateColumn, DetailsColumn, ColumnCount };

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const core::PageReport& page = m_rows[std::size_t(index.row())].page;
        // The icon marks a failed page, and also a page in another state whose report holds a
        // warning.
        if (role == Qt::DecorationRole && index.column() == StateColumn
            && (page.State == core::PageState::Failed || !page.Warning.empty()))
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        // The tooltip repeats the cell's text, which a narrow column may cut off; for the page
        // column it gives the full path instead.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case PageColumn:
            return role == Qt::ToolTipRole ? QDir::toNativeSeparators(pathText(page.Path)) : shownPath(page.Path);
        case StateColumn:
            return stateText(page.State);
        case DetailsColumn:
            // A reason goes before a warning. When a report holds both, the warning shows through
            // the icon alone.
            return QString::fromStdString(page.Reason.empty() ? page.Warning : page.Reason);
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case PageColumn:
            return QStringLiteral("Page");
        case StateColumn:
            return QStringLiteral("State");
        case DetailsColumn:
            return QStringLiteral("Details");
        }
        return {};
    }

    void clear()
    {
        // The reset makes the sort proxy drop its mapping of the old rows. The next run numbers
        // its pages anew, so old rows could not be matched with its reports.
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }

    using Report = std::pair<std::size_t, core::PageReport>;

    // Pages' reports (index in the report list, report), each in its place
    // or over an earlier report of its page; rows that come in a run go in
    // with one insertion.
    void report(std::vector<Report> batch)
    {
        std::erase_if(batch, [](const Report& report) { return !listed(report.second.State); });
        // A stable sort keeps two reports of one page in the order they came, so the later one
        // wins below.
        std::stable_sort(batch.begin(), batch.end(),
                         [](const Report& a, const Report& b) { return a.first < b.first; });
        std::size_t i = 0;
        while (i < batch.size()) {
            // Searched afresh on each pass, since an insertion invalidates the iterators. With
            // pages 2, 5 and 9 listed and a batch of 3, 4 and 7, the first pass puts 3 and 4
            // before 5, and the second finds 9 at row 4 and puts 7 before it.
            const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), batch[i].first,
                                             [](const Row& row, std::size_t index) { return row.index < index; });
            const int row = int(at - m_rows.begin());
            if (at != m_rows.end() && at->index == batch[i].first) {
                at->page = std::move(batch[i].second);
                emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
                ++i;
                continue;
            }
            // Every report up to the next row's page goes in here.
            std::vector<Row> rows;
            // The run ends at the index of the next listed row. An equal index is left to the next
            // pass, which replaces that row's report.
            for (; i < batch.size() && (at == m_rows.end() || batch[i].first < at->index); ++i) {
                if (!rows.empty() && rows.back().index == batch[i].first)
                    rows.back().page = std::move(batch[i].second);
                else
                    rows.push_back(Row{batch[i].first, std::move(batch[i].second)});
            }
            // The model has to announce the first and last new row, both included, before m_rows
            // changes. The run holds at least one row: `at` is the end or a page with a greater
            // index, so the loop above took batch[i].
            beginInsertRows({}, row, row + int(rows.size()) - 1);
            m_rows.insert(at, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
            endInsertRows();
        }
    }

private:
    // The index is the page's place in the whole report list, unlisted pages counted in, so it
    // differs from the row number.
    struct Row {
        std::size_t index;
        core::PageReport page;
    };

    // Below the folder, by its path there; others in full.
    QString shownPath(const std::filesystem::path& path) const
    {
        const std::filesystem::path relative = path.lexically_relative(m_folder);
        if (relative.empty() || *relative.begin() == "..")
            return QDir::toNativeSeparators(pathText(path));
        return QDir::toNativeSeparators(pathText(relative));
    }

    std::filesystem::path m_folder;
    // Sorted by index, with each index at most once; the search in report() relies on it.
    std::vector<Row> m_rows;
};

// createLayout sets m_pages on the view's proxy and updateButtons needs the buttons, so the order
// of these steps has to stay. No run starts here; the first scan waits for showEvent.
UpdatePagesDialog::UpdatePagesDialog(const core::MenuDefinition& menu, const QString& folder, QWidget* parent)
    : QDialog(parent)
    , m_menu(menu)
    , m_folder(folder)
{
    setObjectName(QStringLiteral("UpdatePagesDialog1"));
    setWindowTitle(QStringLiteral("Update Pages in Folder"));
    setSizeGripEnabled(true);
    m_pages = new PageListModel(folder, this);
    createLayout();
    m_listTimer = new QTimer(this);
    // Single shot: onPageDone starts it again with the first report after a showing, so it rests
    // while nothing comes in.
    m_listTimer->setSingleShot(true);
    m_listTimer->setInterval(150);
    connect(m_listTimer, &QTimer::timeout, this, &UpdatePagesDialog::showPending);
    // Reports come from the worker; the dialog takes them on its own thread.
    connect(this, &UpdatePagesDialog::workStarted, this, &UpdatePagesDialog::onStarted, Qt::QueuedConnection);
    // A queued call carries its own copy of the report, which is why PageReport is declared a
    // metatype. The worker's reference may be gone by the time the slot runs.
    connect(this, &UpdatePagesDialog::pageDone, this, &UpdatePagesDialog::onPageDone, Qt::QueuedConnection);
    updateButtons();
}

// The worker emits through this dialog, and takeOutcome writes to its widgets, so the thread is
// joined while both still exist.
UpdatePagesDialog::~UpdatePagesDialog() { stopAndWait(); }

void UpdatePagesDialog::createLayout()
{
    const QString name = QString::fromStdString(core::MenuInUtf8(m_menu).MenuName);
    MenuFolder1 = named(
        new QLabel(QStringLiteral("The menu \"%1\" in every page of %2").arg(name, QDir::toNativeSeparators(m_folder)),
                   this),
        "MenuFolder1");
    MenuFolder1->setWordWrap(true);
    // Plain text, so a menu name or folder holding markup such as <b> shows as it is written.
    MenuFolder1->setTextFormat(Qt::PlainText);

    OldName1 = named(new QLineEdit(this), "OldName1");
    OldName1->setPlaceholderText(QStringLiteral("the name the menu had before, if you renamed it"));
    auto* oldNameLabel = new QLabel(QStringLiteral("&Old name:"), this);
    oldNameLabel->setBuddy(OldName1);
    Scan1 = named(new QPushButton(QStringLiteral("&Scan Again"), this), "Scan1");
    // Enter in the Old name field starts a scan. As an auto-default button, this one could be
    // pressed by the same key.
    Scan1->setAutoDefault(false);
    connect(Scan1, &QPushButton::clicked, this, &UpdatePagesDialog::Scan1Click);
    connect(OldName1, &QLineEdit::returnPressed, this, &UpdatePagesDialog::Scan1Click);

    PageList1 = named(new QTreeView(this), "PageList1");
    // Sorted by a click on a column's header: the failed pages together,
    // say. The pages come in the order of their paths.
    auto* sorted = new QSortFilterProxyModel(this);
    // The proxy reorders the rows for the view alone; the model keeps its own order by index.
    sorted->setSourceModel(m_pages);
    PageList1->setModel(sorted);
    PageList1->setSortingEnabled(true);
    PageList1->sortByColumn(PageListModel::PageColumn, Qt::AscendingOrder);
    PageList1->setRootIsDecorated(false);
    PageList1->setUniformRowHeights(true);
    PageList1->setAllColumnsShowFocus(true);
    PageList1->setAccessibleName(QStringLiteral("Pages holding the menu"));
    PageList1->header()->setStretchLastSection(true);
    PageList1->header()->resizeSection(PageListModel::PageColumn, 260);
    PageList1->header()->resizeSection(PageListModel::StateColumn, 110);

    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    // The range is 0 to 1 while idle, since Qt draws a bar with the range 0 to 0 as busy.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setFormat(QStringLiteral("%v of %m pages"));
    ProgressBar1->setAccessibleName(QStringLiteral("Pages done"));

    Summary1 = named(new QLabel(this), "Summary1");
    Summary1->setWordWrap(true);
    Summary1->setTextFormat(Qt::PlainText);
    Summary1->setTextInteractionFlags(Qt::TextSelectableByMouse);

    Update1 = named(new QPushButton(QStringLiteral("&Update Pages"), this), "Update1");
    RestorePrevious1 = named(new QPushButton(QStringLiteral("&Restore Previous Versions"), this), "RestorePrevious1");
    Cancel1 = named(new QPushButton(QStringLiteral("&Cancel"), this), "Cancel1");
    Close1 = named(new QPushButton(QStringLiteral("C&lose"), this), "Close1");
    for (QPushButton* button : {Update1, RestorePrevious1, Cancel1, Close1})
        button->setAutoDefault(false);
    connect(Update1, &QPushButton::clicked, this, &UpdatePagesDialog::Update1Click);
    connect(RestorePrevious1, &QPushButton::clicked, this, &UpdatePagesDialog::RestorePrevious1Click);
    connect(Cancel1, &QPushButton::clicked, this, &UpdatePagesDialog::Cancel1Click);
    connect(Close1, &QPushButton::clicked, this, &QDialog::reject);

    auto* oldNameRow = new QHBoxLayout;
    oldNameRow->addWidget(oldNameLabel);
    oldNameRow->addWidget(OldName1, 1);
    oldNameRow->addWidget(Scan1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Update1);
    buttons->addWidget(RestorePrevious1);
    buttons->addStretch(1);
    buttons->addWidget(Cancel1);
    buttons->addWidget(Close1);

    auto* column = new QVBoxLayout(this);
    column->addWidget(MenuFolder1);
    column->addLayout(oldNameRow);
    column->addWidget(PageList1, 1);
    column->addWidget(ProgressBar1);
    column->addWidget(Summary1);
    column->addLayout(buttons);
    resize(QSize(640, 420).expandedTo(minimumSizeHint()));
}

void UpdatePagesDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window is shown again after it was hidden or minimised, and the flag keeps that from
    // scanning anew.
    if (m_scanned)
        return;
    m_scanned = true;
    // Once the window has shown: the scan's first reports find it drawn.
    QTimer::singleShot(0, this, [this] {
        if (!isWorking())
            start(Run::Scan);
    });
}

void UpdatePagesDialog::Scan1Click()
{
    if (!isWorking())
        start(Run::Scan);
}

void UpdatePagesDialog::Update1Click()
{
    // Tested here as well as in updateButtons, because the slot is public and can be called
    // without the button.
    if (!isWorking() && m_willChange > 0)
        start(Run::Update);
}

void UpdatePagesDialog::RestorePrevious1Click()
{
    if (!isWorking() && m_update && m_update->CanRestore())
        start(Run::Restore);
}

void UpdatePagesDialog::Cancel1Click()
{
    cancel();
    Cancel1->setEnabled(false);
    Summary1->setText(QStringLiteral("Stopping after the pages under way..."));
}

// The callers check isWorking() first. Assigning a new thread to a joinable m_thread would block
// the window here until the old one had ended.
void UpdatePagesDialog::start(Run run)
{
    m_scanned = true;
    m_run = run;
    // A stop once requested cannot be taken back, so each run gets a new source; the old one could
    // cancel it at once.
    m_stop = std::stop_source();
    m_pending.clear();
    m_done = 0;
    m_total = 0;
    m_pages->clear();
    ProgressBar1->setRange(0, 0);  // busy until the pages are known
    Summary1->setText(run == Run::Restore  ? QStringLiteral("Restoring the previous versions...")
                      : run == Run::Update ? QStringLiteral("Updating the pages...")
                                           : QStringLiteral("Looking for the pages that hold the menu..."));

    core::SiteUpdateRequest request;
    request.Menu = m_menu;
    if (const QString old = OldName1->text().trimmed(); !old.isEmpty())
        request.OldNames.push_back(old.toStdString());
    request.Paths = {std::filesystem::path(QFile::encodeName(m_folder).toStdString())};
    // A scan is the update's request with DryRun set. A restore makes no use of the request and
    // works from the last update's object.
    request.DryRun = run == Run::Scan;
    request.KeepPrevious = run == Run::Update;
    request.Threads = m_threads;
    // The worker shares ownership of the update it restores from, so the object lives as long as
    // the run needs it.
    std::shared_ptr<const core::SiteUpdate> previous = run == Run::Restore ? m_update : nullptr;
    if (run == Run::Update)
        m_update.reset();  // its previous versions give way to the new ones

    // The callbacks run off the dialog's thread and do nothing but emit, so no widget is touched
    // there. m_outcome needs no lock: it is written before the thread ends and read after the
    // join.
    m_thread = std::jthread([this, request = std::move(request), previous = std::move(previous),
                             stop = m_stop.get_token(), threads = m_threads] {
        core::SiteProgress progress;
        progress.Started = [this](std::size_t total) { emit workStarted(total); };
        progress.PageDone = [this](std::size_t index, const core::PageReport& page, std::size_t done,
                                   std::size_t total) { emit pageDone(index, page, done, total); };
        Outcome outcome;
        // An exception leaving a thread's function would end the program, so it is turned into the
        // run's error text and the update stays empty.
        try {
            outcome.update = previous ? core::RestorePrevious(*previous, progress, stop, threads)
                                      : core::UpdateSite(request, progress, stop);
        } catch (const std::bad_alloc&) {
            outcome.error = QStringLiteral("out of memory");
        } catch (const std::exception& error) {
            outcome.error = QString::fromLocal8Bit(error.what());
        } catch (...) {
            outcome.error = QStringLiteral("an unknown error");
        }
        m_outcome = std::move(outcome);
        QMetaObject::invokeMethod(this, &UpdatePagesDialog::takeOutcome, Qt::QueuedConnection);
    });
    updateButtons();
}

void UpdatePagesDialog::onStarted(qulonglong total)
{
    // With no run on, the report belongs to one whose outcome has been taken, and it is dropped.
    if (m_run == Run::None)
        return;
    m_total = total;
    ProgressBar1->setRange(0, int(std::min<qulonglong>(total, INT_MAX)));
    ProgressBar1->setValue(0);
}

// Counts can arrive out of order, so the largest one seen is kept: 5 followed by 4 leaves the bar
// at 5.
void UpdatePagesDialog::onPageDone(qulonglong index, const core::PageReport& page, qulonglong done, qulonglong total)
{
    if (m_run == Run::None)
        return;
    // The bar and the list take the reports a few times a second: redrawn
    // for each page, they would keep the window busy long after the work on
    // a large site is done.
    m_done = std::max(m_done, done);
    m_total = total;
    if (listed(page.State))
        m_pending.emplace_back(std::size_t(index), page);
    // A running timer is left alone. Restarting it for each report would put the showing off for
    // as long as the reports kept coming.
    if (!m_listTimer->isActive())
        m_listTimer->start();
}

void UpdatePagesDialog::showPending()
{
    m_listTimer->stop();
    const int total = int(std::min<qulonglong>(m_total, INT_MAX));
    if (ProgressBar1->maximum() != total)
        ProgressBar1->setRange(0, total);
    ProgressBar1->setValue(int(std::min<qulonglong>(m_done, INT_MAX)));
    m_pages->report(std::exchange(m_pending, {}));
}

void UpdatePagesDialog::takeOutcome()
{
    // After stopAndWait has called this directly, the call the worker queued can still arrive;
    // with the thread joined it has nothing to do.
    if (!m_thread.joinable())
        return;
    m_thread.join();
    // Reports still queued belong to this run: they come before its end.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    Outcome outcome = std::move(m_outcome);
    m_outcome = Outcome();
    // Cleared after the queued reports have been delivered, since onPageDone drops what comes
    // while the run is None.
    const Run run = std::exchange(m_run, Run::None);
    showPending();

    // No update means that the run threw. A failed scan leaves nothing to update, while a failed
    // update keeps the count, so it can be tried again.
    if (!outcome.update) {
        Summary1->setText(QStringLiteral("The work stopped: %1.").arg(outcome.error));
        if (run == Run::Scan)
            m_willChange = 0;
        updateButtons();
        emit runEnded();
        return;
    }
    const core::SiteUpdate& update = *outcome.update;
    const qsizetype total = qsizetype(update.Pages().size());
    const core::SiteSummary summary = update.Summary();
    ProgressBar1->setRange(0, int(std::min<qsizetype>(total, INT_MAX)));
    // Pages not reached are still waiting: of 100 pages with 30 waiting, the bar shows 70.
    ProgressBar1->setValue(int(std::min<qsizetype>(total - qsizetype(summary.Waiting), INT_MAX)));
    // Written before the switch, which may move the object `update` refers to into m_update.
    Summary1->setText(summaryText(run, update));
    switch (run) {
    case Run::Scan:
        // A cancelled scan has not seen all the pages, so its count does not open the way to an
        // update.
        m_willChange = update.Cancelled() ? 0 : summary.WillChange;
        break;
    case Run::Update:
        m_willChange = 0;
        if (update.CanRestore())
            m_update = std::make_shared<const core::SiteUpdate>(std::move(*outcome.update));
        break;
    case Run::Restore:
        m_update.reset();
        break;
    case Run::None:
        break;
    }
    updateButtons();
    // Comes last, so a listener finds isWorking() false and the buttons set.
    emit runEnded();
}

QString UpdatePagesDialog::summaryText(Run run, const core::SiteUpdate& update)
{
    const core::SiteSummary s = update.Summary();
    QStringList parts;
    if (run == Run::Restore) {
        parts << QStringLiteral("%1 restored").arg(s.Restored);
    } else {
        parts << (run == Run::Scan ? QStringLiteral("%1 will change").arg(s.WillChange)
                                   : QStringLiteral("%1 updated").arg(s.Updated))
              << QStringLiteral("%1 already current").arg(s.Current)
              << QStringLiteral("%1 without the menu").arg(s.WithoutMenu);
    }
    parts << QStringLiteral("%1 failed").arg(s.Failed);
    if (s.Skipped > 0)
        parts << tr("%1 skipped").arg(s.Skipped);
    QString text = parts.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (update.Cancelled() && run == Run::Scan)
        text += QStringLiteral(" Scan Again to find every page before you update them.");
    // Goes in front of the counts: "Cancelled: 4 pages not reached, left as they were. 3 updated,
    // 5 already current, 2 without the menu, 0 failed."
    if (update.Cancelled())
        text = (s.Waiting == 1 ? QStringLiteral("Cancelled: 1 page not reached, left as it was. ")
                               : QStringLiteral("Cancelled: %1 pages not reached, left as they were. ").arg(s.Waiting))
               + text;
    if (!update.StoppedEarly().empty()) {
        const QString why = QString::fromLocal8Bit(update.StoppedEarly());
        text = (s.Waiting == 1 ? tr("Stopped early (%1): 1 page not reached, left as it was. ").arg(why)
                               : tr("Stopped early (%1): %2 pages not reached, left as they were. ")
                                     .arg(why, QString::number(s.Waiting)))
               + text;
    }
    return text;
}

void UpdatePagesDialog::stopAndWait()
{
    if (!m_thread.joinable())
        return;
    // The stop is requested before takeOutcome joins the thread; otherwise the wait would last for
    // the whole run instead of the pages under way.
    cancel();
    takeOutcome();
}

void UpdatePagesDialog::done(int result)
{
    // Accepting, rejecting and the Close button all come through done(), so the dialog stays until
    // the worker has ended.
    stopAndWait();
    QDialog::done(result);
}

void UpdatePagesDialog::updateButtons()
{
    const bool working = isWorking();
    Scan1->setEnabled(!working);
    OldName1->setEnabled(!working);
    Update1->setEnabled(!working && m_willChange > 0);
    RestorePrevious1->setEnabled(!working && m_update && m_update->CanRestore());
    Cancel1->setEnabled(working);
}

}  // namespace valtrove::ui
