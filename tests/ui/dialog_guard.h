#pragma once
// A guard for programs that must never wait on a dialog (the tests and the
// benchmarks): they answer every dialog through the dialog seam's queued
// answers, and a dialog that shows anyway is closed here and reported.

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

namespace valtrove::test {

// A dialog that shows without a queued answer is a fault of the program
// that runs: this guard names it, closes it (as Escape would) and counts it,
// so the program can fail.
class UnansweredDialogGuard : public QObject {
public:
    UnansweredDialogGuard()
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
        m_timer.start();
    }
    static int& count()
    {
        static int seen = 0;
        return seen;
    }

private:
    void check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        QString text;
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text = box->text();
        else if (!qobject_cast<QFileDialog*>(modal) && !qobject_cast<QColorDialog*>(modal)
                 && !qobject_cast<QInputDialog*>(modal))
            return;  // the program's own windows, which tests show on purpose
        ++count();
        qCritical("Dialog shown without a queued answer: %s \"%s\"", modal->metaObject()->className(),
                  qPrintable(text));
        static_cast<QDialog*>(modal)->reject();
    }
    QTimer m_timer;
};

}  // namespace valtrove::test
