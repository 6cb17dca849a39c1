/*
 * Sets up one till for a test and drives its bill screen by real mouse clicks. A Station fills the
 * program folder, points the program's globals at its own members and logs in an operator; a
 * Screen then opens the form on that station and collects its messages in told. Build the Station
 * first, check ok, and let it outlive the Screen. Two stations alive at once would overwrite each
 * other's globals.
 */
#pragma once
// A till's program folder on a test database with the bill screen open on it,
// as the start screen opens it after a cashier's login.
#include "BillModel.h"
#include "BillScreenCore.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "Db.h"
#include "FrmBaseDLG.h"
#include "FrmBasePosBill.h"
#include "IniFile.h"
#include "Messenger.h"
#include "Passwords.h"
#include "RecordingMessenger.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TillDM.h"
#include "WindowDriving.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace billtest {

struct Station {
    zqtest::TestAppDir dir;
    zqtest::TestDb t{zqtest::TestDb::Schema::WithSample};
    zq::pos::TDM dm;
    zqtest::RecordingMessenger rec;
    zq::FixedClock clock{QDateTime(QDate::currentDate(), QTime(12, 0))};
    std::unique_ptr<zq::pos::TCanYinPublic> pub;
    QStringList told;   // what the screen showed the cashier
    // Stays false unless the schema, the copied files and LoadOptions all succeed; pub may still
    // be null then, and Screen dereferences it.
    bool ok = false;

    explicit Station(const QMap<QString, QString> &settings = {})
    {
        ok = t.ok() && dir.copyFromBuild("language.ini") && dir.copyFromBuild("PosSet.ini")
            && dir.copyFromBuild("skins") && dir.copyFromBuild("rep");
        zq::core::DM = &dm;
        zq::pos::DM = &dm;
        zq::core::Messenger::install(&rec);
        // Written over the fresh copy of PosSet.ini and before LoadOptions runs.
        for (auto it = settings.begin(); it != settings.end(); ++it)
            setting(it.key(), it.value());
        if (!ok)
            return;
        pub = std::make_unique<zq::pos::TCanYinPublic>(t.db(), clock);
        zq::pos::golPub = pub.get();
        ok = pub->LoadOptions();
        pub->AppPath = dir.path() + QLatin1Char('/');
        pub->OperatorId = QStringLiteral("1");
        pub->OperatorName = QStringLiteral("收银甲");
        pub->PosRight = 3;
    }
    ~Station()
    {
        // Runs before the members are destroyed, so no global is left pointing at a dead one.
        zq::pos::golPub = nullptr;
        zq::core::Messenger::install(nullptr);
        zq::core::DM = nullptr;
        zq::pos::DM = nullptr;
    }
    void setting(const QString &key, const QString &value)
    {
        zq::IniFile ini(dir.file("PosSet.ini"));
        ini.load();
        ini.setValue("KCset", key, value);
        // A failed save marks the test failed but returns only from this function; the caller
        // carries on.
        QVERIFY(ini.save());
    }
    qint64 scalarInt(const QString &sql, const QVariantList &args = {})
    {
        // No value and NULL both give 0, so a missing row looks like a count of zero.
        return t.db().scalar(sql, args).value_or(QVariant()).toLongLong();
    }
};

// The bill screen shown on a station; messages of the screen are kept, not shown.
struct Screen {
    zq::pos::TFrmBasePosBill form;
    Station &s;
    explicit Screen(Station &st) : form(*st.pub), s(st)
    {
        // Installed before show(), so messages raised while showing are kept too.
        form.core().tellUser = [this](const QString &text, QWidget *) { s.told << text; };
        form.resize(1024, 713);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            qWarning("bill screen not exposed");
    }
    QPushButton *dish(const QString &code) const
    {
        // Searches only the buttons now on the grid: with category 02 chosen, "0101" gives
        // nullptr.
        for (QPushButton *b : form.dishButtons())
            if (b->property("hint").toString() == code)
                return b;
        return nullptr;
    }
    bool touch(const QString &code)
    {
        QPushButton *b = dish(code);
        if (!b)
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        // True means the button was clicked; a sold-out dish also returns true though no line is
        // added.
        return true;
    }
    zq::pos::BillModel &model() { return form.core().model(); }
};

// Closes the next message dialog of the till and keeps its text.
inline void takeDialog(QString *text, bool ok = false)
{
    // Call before the click that opens the dialog; text must still exist when it appears.
    zqtest::whenModal<::TFrmBaseDLG>([text, ok](::TFrmBaseDLG *d) {
        *text = d->lblMsg->text();
        if (ok)
            d->bsSkinSpeedButton1->click();
        else
            d->sbtClose->click();
    });
}

} // namespace billtest
