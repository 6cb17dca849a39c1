/*
 * Measures how long a click on a dish button takes until the bill line and the total are painted.
 * It writes a temporary station file, points ZQ_APPDIR at it, loads the options and opens the real
 * bill form on the given database. It then clicks the workload's dishes in turn, and checks after
 * each click that the line appeared. The sorted times give the median, p95 and worst. The order
 * matters: the station file must be complete and the variable set before the options are loaded.
 */
#include "ClickBench.h"

#include "BillModel.h"
#include "BillScreenCore.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "FrmBasePosBill.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace snaptill {

namespace {

// A station file with the shipped defaults: the screen reads its sizes and
// colours from it at the opening.
const char *kPosSet = "[KCset]\ntitle=2\nMoneyBox=0\nprint=0\nKMonitor=0\nKMonitorPort=0\n"
                      "KCsetButtonWidth=92\nKCsetButtonHeight=88\nKCsetTypeHeight=30\nKCsetPosIndex=1\n"
                      "panel1=8421376\npanel2=16777215\npanel3=14803425\npanel4=0\npanel5=16744448\n"
                      "panel6=16777215\npanel7=33023\npanel8=16777215\npanel9=8388608\npanel10=16777215\n"
                      "panel11=4210752\npanel12=16777215\nbsSkinCheckRadioBox5=false\nbsSkinCheckRadioBox8=false\n"
                      "bsSkinCheckRadioBox9=false\nbsSkinCheckRadioBox10=false\nCBLX=false\n";

} // namespace

// Needs a full QApplication, as widgets cannot be made under a plain QCoreApplication, and at
// least one run, since the figures are read from the samples by index. On failure out stays at its
// defaults and error says why.
bool clickBench(zq::Db &db, const Workload &w, int runs, ClickFigures &out, QString *error)
{
    out = ClickFigures();
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        *error = QStringLiteral("no QApplication");
        return false;
    }
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("PosSet.ini")));
    if (!dir.isValid() || !ini.open(QIODevice::WriteOnly) || ini.write(kPosSet) < 0) {
        *error = QStringLiteral("cannot write the station file");
        return false;
    }
    // Closing flushes the text to disk before LoadOptions runs.
    ini.close();
    const QByteArray oldAppDir = qgetenv("ZQ_APPDIR");
    // Changes the environment of the whole process, so each return from here on puts the old value
    // back; a new exit path must do the same.
    qputenv("ZQ_APPDIR", dir.path().toUtf8());

    zq::FixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
    zq::pos::TCanYinPublic pub(db, clock);
    if (!pub.LoadOptions(error)) {
        qputenv("ZQ_APPDIR", oldAppDir);
        return false;
    }
    pub.AppPath = dir.path() + QLatin1Char('/');
    pub.OperatorId = QStringLiteral("1");
    pub.OperatorName = QStringLiteral("收银员");
    pub.PosRight = 3;

    std::vector<qint64> ns;
    {
        zq::pos::TFrmBasePosBill form(pub);
        QString told;
        // Catches what the screen would tell the user, so that a failed click can quote it in the
        // error.
        form.core().tellUser = [&told](const QString &text, QWidget *) { told = text; };
        form.resize(1024, 713);
        form.show();
        QCoreApplication::processEvents();

        // The buttons of the workload's dishes, in its order.
        QList<QPushButton *> buttons;
        // Codes without a button on the screen are passed over; it is an error only if none has
        // one.
        for (const QString &code : w.dishCodes)
            for (QPushButton *b : form.dishButtons())
                if (b->property("hint").toString() == code)
                    buttons << b;
        if (buttons.isEmpty()) {
            *error = QStringLiteral("no dish button of the workload on the screen");
            qputenv("ZQ_APPDIR", oldAppDir);
            return false;
        }
        for (int run = 0; run < runs; ++run) {
            // A counter bill holds a handful of lines: start a new one every ten.
            if (run % 10 == 0)
                form.core().model().clear();
            // Read after the possible clear, so the count belongs to the bill that this click adds
            // to.
            const int before = form.DBCtrlGrid1->count();
            const QString total = form.lblTotal1->text();
            QPushButton *b = buttons.at(run % buttons.size());
            QElapsedTimer t;
            t.start();
            // click() runs the connected slots before it returns. The repaints then draw at once
            // instead of waiting for the event loop, and processEvents handles what is still
            // queued.
            b->click();
            // Until the line and the receivable are on screen.
            form.DBCtrlGrid1->repaint();
            form.lblTotal1->repaint();
            QCoreApplication::processEvents();
            ns.push_back(t.nsecsElapsed());
            // The click must add exactly one line, and must change the total except on the first
            // click of a bill (runs 0, 10, 20). A dish priced at zero would therefore count as a
            // failure.
            if (form.DBCtrlGrid1->count() != before + 1 || (run % 10 != 0 && form.lblTotal1->text() == total)) {
                *error = QStringLiteral("a click did not show its line: %1").arg(told);
                qputenv("ZQ_APPDIR", oldAppDir);
                return false;
            }
        }
        form.core().model().clear();
    }
    qputenv("ZQ_APPDIR", oldAppDir);
    std::sort(ns.begin(), ns.end());
    out.runs = int(ns.size());
    out.medianMs = ns[ns.size() / 2] / 1e6;
    out.p95Ms = ns[std::min(ns.size() - 1, size_t(double(ns.size()) * 0.95))] / 1e6;
    out.worstMs = ns.back() / 1e6;
    return true;
}

} // namespace snaptill
