#pragma once
// File > Update Pages in Folder: brings the builder's menu up to date in
// every page of a folder that holds it. The dialog first scans the folder
// (a dry run) and lists the pages that hold the menu; Update writes them,
// keeping their previous versions, which Restore Previous Versions puts back
// while the dialog is open. Pages without the menu are only counted.
//
// The work runs on a thread of its own (core::UpdateSite), one run at a
// time; its reports come to the dialog's thread through queued signals.
// Cancel stops it between pages. Closing the dialog stops the work under way
// and waits for it.

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "core/menu_definition.h"
#include "core/site_update.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeView;

Q_DECLARE_METATYPE(valtrove::core::PageReport)

namespace valtrove::ui {

class PageListModel;

class UpdatePagesDialog : public QDialog {
    Q_OBJECT
public:
    // The menu as it is now, brought into the pages of `folder`. The scan
    // starts when the dialog first shows.
    UpdatePagesDialog(const core::MenuDefinition& menu, const QString& folder, QWidget* parent = nullptr);
    ~UpdatePagesDialog() override;

    // Worker threads of each run; 0 (the default): one for each processor.
    void setThreads(unsigned threads) { m_threads = threads; }
    // A scan, an update or a restore is under way.
    bool isWorking() const { return m_thread.joinable(); }
    // Asks the work under way to stop before its next page. Safe from any
    // thread.
    void cancel() { m_stop.request_stop(); }

public slots:
    void Scan1Click();             // find the pages that will change; writes nothing
    void Update1Click();           // write the menu into the pages
    void RestorePrevious1Click();  // put back what the last update wrote over
    void Cancel1Click();           // stop the work under way between pages
    void done(int result) override;

signals:
    // Emitted on the thread doing the work: a dialog's slots take them
    // queued. `total` is the number of pages found.
    void workStarted(qulonglong total);
    void pageDone(qulonglong index, const valtrove::core::PageReport& page, qulonglong done, qulonglong total);
    // On the dialog's thread, once a run's outcome shows.
    void runEnded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Run { None, Scan, Update, Restore };
    struct Outcome {
        std::optional<core::SiteUpdate> update;
        QString error;  // why the run stopped, when it threw
    };

    void createLayout();
    void start(Run run);
    void onStarted(qulonglong total);
    void onPageDone(qulonglong index, const core::PageReport& page, qulonglong done, qulonglong total);
    // The reports come since the list last took them.
    void showPending();
    // Joins the finished thread and shows its outcome.
    void takeOutcome();
    void stopAndWait();
    void updateButtons();
    static QString summaryText(Run run, const core::SiteUpdate& update);

    core::MenuDefinition m_menu;
    QString m_folder;
    unsigned m_threads = 0;
    bool m_scanned = false;  // the first scan has started
    Run m_run = Run::None;
    std::size_t m_willChange = 0;  // pages the last scan found to change
    // The last update, while its previous versions can be put back.
    std::shared_ptr<const core::SiteUpdate> m_update;
    std::stop_source m_stop;
    Outcome m_outcome;  // written by the worker, read after it is joined
    std::jthread m_thread;

    PageListModel* m_pages = nullptr;
    std::vector<std::pair<std::size_t, core::PageReport>> m_pending;  // reports the list has yet to take
    QTimer* m_listTimer = nullptr;
    qulonglong m_done = 0;   // pages done of
    qulonglong m_total = 0;  // the pages found, as reported last
    QLabel* MenuFolder1 = nullptr;
    QLineEdit* OldName1 = nullptr;
    QPushButton* Scan1 = nullptr;
    QTreeView* PageList1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Summary1 = nullptr;
    QPushButton* Update1 = nullptr;
    QPushButton* RestorePrevious1 = nullptr;
    QPushButton* Cancel1 = nullptr;
    QPushButton* Close1 = nullptr;
};

}  // namespace valtrove::ui
