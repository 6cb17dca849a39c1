// The advertising screen driven offscreen with a fake video player: picture
// intervals, picture and video modes, the title, the strip following the
// bill's lines and the amount, and the settings window with PosSet.ini.
#include "BillLineDelegate.h"
#include "CustomerDisplay.h"
#include "FrmBaseAD.h"
#include "IniFile.h"
#include "PosSettings.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zq::pos;

namespace {

// Records calls instead of playing. The callbacks the screen sets (onPosition, onEnded, onError)
// are called by the tests themselves, so a video ends or fails exactly when a test says so.
struct FakePlayer : AdVideoPlayer {
    QStringList played;
    int vol = 7000;
    int stops = 0;
    // No pointer is kept here, so the widget belongs to the caller, as it does with the Qt player
    // once its widget has been taken.
    QWidget *takeVideoWidget() override { return new QWidget; }
    void play(const QString &file) override { played << QFileInfo(file).fileName(); }
    void stop() override { ++stops; }
    int volume() const override { return vol; }
    void setVolume(int v) override { vol = v; }
};

// A program folder with PosSet.ini and the given advertising files.
struct AdFolder {
    zqtest::TestAppDir dir;
    explicit AdFolder(const QString &kcset, const QStringList &files = {})
    {
        // kcset is pasted as raw ini lines, so each key in it needs its own line end. UTF-8
        // carries the Chinese titles.
        dir.writeFile("PosSet.ini", ("[KCset]\n" + kcset).toUtf8());
        QDir().mkpath(dir.file("ADimage"));
        for (const QString &f : files) {
            // Pictures have to be real images because the screen loads them. Any other file needs
            // only a name: it is listed by its suffix, and the fake player never opens it.
            if (f.endsWith(".jpg")) {
                QImage img(4, 4, QImage::Format_RGB32);
                img.fill(Qt::red);
                QVERIFY(img.save(dir.file("ADimage/" + f), "JPG"));
            } else {
                dir.writeFile("ADimage/" + f, "x");
            }
        }
    }
};

// Keeps a plain pointer to the fake while the screen owns it through the unique_ptr. player must
// stay declared before ad, since members are initialised in that order and ad is built from it;
// the pointer is not to be used once the screen is gone.
struct Screen {
    FakePlayer *player = new FakePlayer;
    TFrmBaseAD ad;
    explicit Screen(const QString &appPath)
        : ad(appPath, std::unique_ptr<AdVideoPlayer>(player))
    {
        ad.FormShow();
    }
};

// Opens the settings by a double click on the logo and presses a button of it.
void settingsThrough(TFrmBaseAD &ad, const char *button, const std::function<void(TFrmBaseADSet *)> &edit = {})
{
    // Queued before the double click because the settings window is modal: mouseDClick does not
    // return until the window closes, and the timer fires in the event loop running meanwhile. Set
    // up afterwards, it would come too late to press anything.
    QTimer::singleShot(0, [button, edit] {
        auto *dlg = qobject_cast<TFrmBaseADSet *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        if (edit)
            edit(dlg);
        // Buttons are found by object name, so the names set in the settings window must match the
        // ones passed here. The click closes the window and lets the double click return.
        QTest::mouseClick(dlg->findChild<QPushButton *>(button), Qt::LeftButton);
    });
    QTest::mouseDClick(ad.Image2, Qt::LeftButton);
}

QStringList tabTexts(const TFrmBaseAD &ad)
{
    return {ad.PageControl->tabText(0), ad.PageControl->tabText(1)};
}

} // namespace

class TestAdScreen : public QObject {
    Q_OBJECT

private slots:
    // ADTime is in seconds and the timer in milliseconds, so 5 becomes 5000. Without a usable
    // number the interval depends on who asked for the reading: 8000 when the screen opens, 2000
    // after the settings window.
    void pictureInterval_data()
    {
        QTest::addColumn<QString>("kcset");
        QTest::addColumn<bool>("afterSettings");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("running");
        QTest::newRow("empty at opening: 8 s") << "ADTime=\n" << false << 8000 << true;
        QTest::newRow("empty after the settings: 2 s") << "ADTime=\n" << true << 2000 << true;
        QTest::newRow("set: its seconds") << "ADTime=5\n" << false << 5000 << true;
        QTest::newRow("set, after the settings") << "ADTime=5\n" << true << 5000 << true;
        QTest::newRow("missing key: as empty") << "" << false << 8000 << true;
        QTest::newRow("not a number: as empty") << "ADTime=abc\n" << false << 8000 << true;
        // A QTimer with interval 0 would fire on each pass of the event loop, so zero has to leave
        // it stopped, not merely set.
        QTest::newRow("zero: no change") << "ADTime=0\n" << false << 0 << false;
    }
    void pictureInterval()
    {
        QFETCH(QString, kcset);
        QFETCH(bool, afterSettings);
        QFETCH(int, interval);
        QFETCH(bool, running);
        AdFolder f(kcset, {"a.jpg", "b.jpg"});
        Screen s(f.dir.path());
        // Leaving by btnExit keeps ADTime as it was, so only the second reading, with its own
        // fallback, can change the interval.
        if (afterSettings)
            settingsThrough(s.ad, "btnExit");
        QCOMPARE(s.ad.Timer1->interval(), interval);
        QCOMPARE(s.ad.Timer1->isActive(), running);
    }

    void noPicturesNoTimer()
    {
        // The folder holds a video only: even with the fallback interval there is no picture to
        // change, so the timer must not run.
        AdFolder f("ADTime=\n", {"v.avi"});
        Screen s(f.dir.path());
        QVERIFY(!s.ad.Timer1->isActive());
    }

    void picturesLoop()
    {
        // One file of each kind: pictures and videos go to separate lists, and notes.txt must turn
        // up in neither.
        AdFolder f("ADIndex=0\nADTime=\n", {"a.jpg", "b.jpg", "c.jpg", "clip.avi", "notes.txt"});
        Screen s(f.dir.path());
        QCOMPARE(s.ad.pictures(), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
        QCOMPARE(s.ad.videos(), QStringList({"clip.avi"}));
        QVERIFY(s.ad.PageControl->isTabVisible(0));
        QVERIFY(!s.ad.PageControl->isTabVisible(1));
        QVERIFY(s.player->played.isEmpty());
        QStringList shown;
        // Four ticks over three pictures go once past the end: from index 0 to 1, 2, 0 and 1.
        for (int i = 0; i < 4; ++i) {
            s.ad.Timer1Timer();
            shown << QFileInfo(s.ad.shownPicture()).fileName();
        }
        // The first tick shows the second picture.
        QCOMPARE(shown, QStringList({"b.jpg", "c.jpg", "a.jpg", "b.jpg"}));
        QVERIFY(!s.ad.Image1->pixmap().isNull());

        // A picture gone from the folder is skipped and the last one stays.
        QVERIFY(QFile::remove(f.dir.file("ADimage/c.jpg")));
        // The index goes from 1 to 2 although c.jpg no longer loads, while the shown picture stays
        // b.jpg. The next tick therefore wraps to 0 and the show does not get stuck on the missing
        // file.
        s.ad.Timer1Timer();
        QCOMPARE(s.ad.index(), 2);
        QCOMPARE(QFileInfo(s.ad.shownPicture()).fileName(), QString("b.jpg"));
        s.ad.Timer1Timer();
        QCOMPARE(QFileInfo(s.ad.shownPicture()).fileName(), QString("a.jpg"));
    }

    // Having no videos is not treated as a player failure: the video page stays up and the
    // pictures stay hidden, unlike in failingPlayerLeavesThePictures, where the screen switches
    // over.
    void videoModeWithPicturesOnly()
    {
        AdFolder f("ADIndex=1\nADTime=\n", {"a.jpg", "b.jpg"});
        Screen s(f.dir.path());
        QVERIFY(!s.ad.PageControl->isTabVisible(0));
        QVERIFY(s.ad.PageControl->isTabVisible(1));
        QVERIFY(s.player->played.isEmpty());
        // The picture timer changes nothing while its page is hidden.
        s.ad.Timer1Timer();
        QVERIFY(s.ad.shownPicture().isEmpty());
    }

    void videosPlayInTurn()
    {
        AdFolder f("ADIndex=1\n", {"one.avi", "two.avi"});
        Screen s(f.dir.path());
        QCOMPARE(s.player->played, QStringList({"one.avi"}));
        // The bar takes its value from the player, so it starts at the fake's 7000 rather than at
        // a default of its own.
        QCOMPARE(s.ad.VolumeBar->value(), 7000);
        s.player->onPosition(500, 1000);
        QCOMPARE(s.ad.PositionBar->value(), 500);
        // The end of a video puts the position bar back to 0 and starts the next file. The second
        // end comes after the last file and wraps to one.avi.
        s.player->onEnded();
        QCOMPARE(s.ad.PositionBar->value(), 0);
        s.player->onEnded();
        QCOMPARE(s.player->played, QStringList({"one.avi", "two.avi", "one.avi"}));
        // The other direction: moving the bar sets the player's volume on the same 0-10000 scale.
        s.ad.VolumeBar->setValue(2500);
        QCOMPARE(s.player->vol, 2500);
    }

    // Nothing of the media stack is touched unless a video is to be shown: a
    // station whose media back end is missing or broken starts like any other.
    void playerMadeOnlyForAVideo_data()
    {
        QTest::addColumn<QString>("kcset");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("made");
        // Both the mode and the files count: videos in the folder do not lead to a player while
        // the pictures are showing.
        QTest::newRow("picture mode, videos in the folder") << "ADIndex=0\n" << QStringList{"a.jpg", "v.avi"} << false;
        QTest::newRow("video mode, no video") << "ADIndex=1\n" << QStringList{"a.jpg"} << false;
        QTest::newRow("empty folder") << "ADIndex=1\n" << QStringList{} << false;
        QTest::newRow("video mode with a video") << "ADIndex=1\n" << QStringList{"a.jpg", "v.avi"} << true;
    }
    void playerMadeOnlyForAVideo()
    {
        QFETCH(QString, kcset);
        QFETCH(QStringList, files);
        QFETCH(bool, made);
        AdFolder f(kcset, files);
        // Counts the calls to the maker, so that a player made twice fails the test as well as one
        // made without need.
        int makes = 0;
        TFrmBaseAD ad(f.dir.path(), TFrmBaseAD::PlayerMaker([&makes] {
            ++makes;
            return std::unique_ptr<AdVideoPlayer>(new FakePlayer);
        }));
        ad.FormShow();
        QCOMPARE(makes, made ? 1 : 0);
        QCOMPARE(ad.player() != nullptr, made);
        if (made)
            QCOMPARE(ad.playingVideo(), f.dir.file("ADimage/v.avi"));
    }

    // Qt Multimedia ends the program when it has no back end, and its GStreamer
    // back end crashes without GStreamer's decoders: both are looked for first,
    // and such a station gets no player instead of a dead till.
    void noBackEndNoPlayer_data()
    {
        QTest::addColumn<bool>("gstreamerEmpty");
        QTest::newRow("no media back end") << false;
        QTest::newRow("GStreamer without its plugins") << true;
    }
    void noBackEndNoPlayer()
    {
        QFETCH(bool, gstreamerEmpty);
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        // No media plugin goes by this name, so backEndUsable() finds none and returns before
        // GStreamer is loaded. That matters for the second row: GStreamer initialises once per
        // process and must see the variables set below when it does.
        QList<QPair<QByteArray, QByteArray>> env{{"QT_MEDIA_BACKEND", "none"}};
        if (gstreamerEmpty) {
            const QByteArray dir = empty.path().toLocal8Bit();
            // Plugin folders and registry all point into the empty folder, so neither installed
            // plugins nor a cached list of them can supply the elements looked for. Where Qt's
            // GStreamer plugin is not installed either, the answer is the same, only found
            // earlier.
            env = {{"QT_MEDIA_BACKEND", "gstreamer"},
                   {"GST_PLUGIN_SYSTEM_PATH_1_0", dir},
                   {"GST_PLUGIN_PATH_1_0", dir},
                   {"GST_REGISTRY_1_0", dir + "/registry.bin"}};
        }
        // Old values are kept so that the tests after this one run in the environment they started
        // with.
        QList<QPair<QByteArray, QByteArray>> before;
        for (const auto &kv : env) {
            before.append({kv.first, qgetenv(kv.first.constData())});
            qputenv(kv.first.constData(), kv.second);
        }
        // Results are stored and checked only after the environment is restored, because a failing
        // QVERIFY leaves the function at once and would skip the restoring.
        const bool usable = AdVideoPlayer::backEndUsable();
        const bool made = AdVideoPlayer::createDefault() != nullptr;
        for (const auto &kv : before) {
            // qgetenv gives an empty value for an unset variable too, so one that was set but
            // empty ends up unset.
            if (kv.second.isEmpty())
                qunsetenv(kv.first.constData());
            else
                qputenv(kv.first.constData(), kv.second);
        }
        QVERIFY(!usable);
        QVERIFY(!made);
    }

    // No player to be had, or the file cannot be played: the screen stays up
    // with its pictures, shown at once and changing on the timer.
    void failingPlayerLeavesThePictures_data()
    {
        QTest::addColumn<bool>("backEnd");
        QTest::newRow("no media back end") << false;
        QTest::newRow("the file cannot be played") << true;
    }
    void failingPlayerLeavesThePictures()
    {
        QFETCH(bool, backEnd);
        AdFolder f("ADIndex=1\nADTime=\n", {"a.jpg", "b.jpg", "broken.avi"});
        // Reports the failure from inside play(), before it returns, so the screen has to cope
        // with an error while it is still starting the video. onError is called unchecked: the
        // screen must have set it before the first play().
        struct Refusing : FakePlayer {
            void play(const QString &file) override
            {
                FakePlayer::play(file);
                onError(QStringLiteral("broken"));
            }
        };
        TFrmBaseAD ad(f.dir.path(), TFrmBaseAD::PlayerMaker([backEnd]() -> std::unique_ptr<AdVideoPlayer> {
            if (!backEnd)
                return nullptr;
            return std::make_unique<Refusing>();
        }));
        ad.FormShow();
        // Waits with the event loop running, so the screen may switch to the pictures after
        // FormShow has returned.
        QTRY_VERIFY(ad.videoFailed());
        QVERIFY(ad.PageControl->isTabVisible(0));
        QVERIFY(!ad.PageControl->isTabVisible(1));
        QCOMPARE(ad.PageControl->currentIndex(), 0);
        // The first picture is there without a tick; otherwise the page would stay blank for the
        // whole first interval of 8 seconds.
        QCOMPARE(QFileInfo(ad.shownPicture()).fileName(), QString("a.jpg"));
        QVERIFY(ad.Timer1->isActive());
        ad.Timer1Timer();
        QCOMPARE(QFileInfo(ad.shownPicture()).fileName(), QString("b.jpg"));
        // The name of the file that failed must not linger as the one playing.
        QVERIFY(ad.playingVideo().isEmpty());
        // The end of a video that never played changes nothing.
        ad.videoEnded();
        QVERIFY(ad.playingVideo().isEmpty());
    }

    void title_data()
    {
        QTest::addColumn<QString>("kcset");
        QTest::addColumn<QString>("title");
        // An empty title and a missing key come to the same thing: the built-in welcome text.
        QTest::newRow("empty keeps the welcome") << "ADTitle=\n" << TFrmBaseAD::defaultTitle();
        QTest::newRow("missing keeps the welcome") << "" << TFrmBaseAD::defaultTitle();
        QTest::newRow("set on both pages") << "ADTitle=新品上市\n" << "新品上市";
    }
    void title()
    {
        QFETCH(QString, kcset);
        QFETCH(QString, title);
        AdFolder f(kcset);
        Screen s(f.dir.path());
        QCOMPARE(tabTexts(s.ad), QStringList({title, title}));
    }

    void missingFolderIsCreated()
    {
        // Uses the bare program folder because AdFolder would create ADimage itself and leave
        // nothing to test.
        zqtest::TestAppDir dir;
        dir.writeFile("PosSet.ini", "[KCset]\nADTime=\n");
        Screen s(dir.path());
        QVERIFY(QDir(dir.file("ADimage")).exists());
        QVERIFY(s.ad.pictures().isEmpty());
    }

    void stripFollowsTheBillLines()
    {
        AdFolder f("");
        Screen s(f.dir.path());
        QCOMPARE(CustomerScreen::current(), &s.ad);
        // It has no parent, so the test deletes it below. Its model belongs to it and is destroyed
        // with it.
        auto *lines = new QListWidget;   // the bill screen's line list
        auto addLine = [lines](const QString &no, const QString &name, const QString &qty, const QString &price,
                               const QString &extra, const QString &ways) {
            auto *item = new QListWidgetItem;
            item->setData(BillLineDelegate::NoRole, no);
            item->setData(BillLineDelegate::NameRole, name);
            item->setData(BillLineDelegate::AmountRole, qty);
            item->setData(BillLineDelegate::PriceRole, price);
            item->setData(BillLineDelegate::JPriceRole, extra);
            item->setData(BillLineDelegate::WaysRole, ways);
            lines->addItem(item);
        };
        addLine("1", "宫保鸡丁", "1", "28", "0", "");
        // Bound after the first line was added: lines already on the bill must show as well as
        // those that follow.
        CustomerScreen::current()->bindLines(lines->model());
        QCOMPARE(s.ad.DBCtrlGrid1->model()->rowCount(), 1);
        addLine("2", "可乐", "2", "5", "1", "去冰");
        QCOMPARE(s.ad.DBCtrlGrid1->model()->rowCount(), 2);
        // The fields are joined by single spaces in the order number, name, quantity, price,
        // extra, ways. When ways is empty, as in the first line, no space is left at the end.
        QCOMPARE(TFrmBaseAD::lineText(s.ad.DBCtrlGrid1->model()->index(1, 0)), QString("2 可乐 2 5 1 去冰"));
        // A change to an existing line has to come through as well, here the quantity going from 1
        // to 3.
        lines->item(0)->setData(BillLineDelegate::AmountRole, "3");
        QCOMPARE(TFrmBaseAD::lineText(s.ad.DBCtrlGrid1->model()->index(0, 0)), QString("1 宫保鸡丁 3 28 0"));
        // takeItem only removes the item from the list and hands it to the caller, who has to
        // delete it.
        delete lines->takeItem(0);
        QCOMPARE(s.ad.DBCtrlGrid1->model()->rowCount(), 1);
        // The bill screen going away leaves an empty strip, not a dangling one.
        delete lines;
        QCOMPARE(s.ad.DBCtrlGrid1->model(), nullptr);
        // Forces the empty strip to paint now, so that a leftover reference to the deleted lines
        // would show up within this test.
        s.ad.DBCtrlGrid1->viewport()->repaint();
    }

    void amountFromTheCustomerDisplay()
    {
        AdFolder f("");
        Screen s(f.dir.path());
        QCOMPARE(s.ad.lblCaption->text(), QString("应收金额："));
        QCOMPARE(s.ad.lblAmount->text(), QString("0.00"));
        // As the bill screen wires its display (model 0: no device).
        CustomerDisplay display(f.dir.path(), "0", "0");
        // The listener looks up the current screen at each call instead of holding on to one, so
        // amounts are simply dropped when there is none.
        display.setListener([](const QString &c, const QString &a) {
            if (CustomerScreen *screen = CustomerScreen::current())
                screen->ShowAmount(c, a);
        });
        display.showTotal(*zq::Money::parse(QStringLiteral("12")));
        QCOMPARE(s.ad.lblAmount->text(), QString("12.00"));
        display.showChange(*zq::Money::parse(QStringLiteral("0.5")));
        // An amount below one comes without the zero in front, so 0.5 reads .50, unlike the 0.00
        // the screen starts with.
        QCOMPARE(s.ad.lblAmount->text(), QString(".50"));
        QVERIFY(s.ad.lblCaption->text().startsWith("找赎"));
    }

    void settingsSaveAndLoad()
    {
        // Starts in video mode with all three keys set, so each saved value below differs from the
        // one it replaces.
        AdFolder f("ADIndex=1\nADTime=30\nADTitle=开业大吉\n", {"a.jpg", "b.jpg", "one.avi"});
        Screen s(f.dir.path());
        QCOMPARE(s.player->played, QStringList({"one.avi"}));
        // Loading: the form shows what the file holds; 退出 writes nothing.
        settingsThrough(s.ad, "btnExit", [](TFrmBaseADSet *d) {
            QVERIFY(d->rbVideo->isChecked());
            QCOMPARE(d->SpinEdit1->value(), 30);
            QCOMPARE(d->Edit1->text(), QString("开业大吉"));
            // Changed and then left by btnExit: the checks that follow prove that these edits are
            // thrown away.
            d->rbPicture->setChecked(true);
            d->Edit1->setText("不保存");
        });
        QCOMPARE(PosSettings::text("ADTitle"), QString("开业大吉"));
        QCOMPARE(PosSettings::text("ADIndex"), QString("1"));

        // Saving: 确定 writes the three keys and the screen follows them.
        settingsThrough(s.ad, "btnOk", [](TFrmBaseADSet *d) {
            d->rbPicture->setChecked(true);
            d->SpinEdit1->setValue(12);
            d->Edit1->setText("新品上市");
        });
        // The picture button is stored as 0 and the video button as 1, the same values that
        // ADIndex is read with.
        QCOMPARE(PosSettings::text("ADIndex"), QString("0"));
        QCOMPARE(PosSettings::text("ADTime"), QString("12"));
        QCOMPARE(PosSettings::text("ADTitle"), QString("新品上市"));
        // The new 12 seconds apply at once as 12000, and the video page gives way to the pictures
        // without the screen being opened again.
        QCOMPARE(s.ad.Timer1->interval(), 12000);
        QVERIFY(s.ad.Timer1->isActive());
        QCOMPARE(tabTexts(s.ad), QStringList({"新品上市", "新品上市"}));
        QVERIFY(s.ad.PageControl->isTabVisible(0));
        QVERIFY(!s.ad.PageControl->isTabVisible(1));
        QCOMPARE(s.ad.index(), 0);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// rather than in a header.
ZQ_TEST_MAIN(TestAdScreen)
#include "tst_adscreen.moc"
