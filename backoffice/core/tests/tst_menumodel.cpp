/*
 * Checks how flat module rows become a menu tree with navigation sections, how reports are grouped
 * by class, and how rights masks are tested. Test rows come from a small helper, and tree levels
 * are compared as caption lists because the tree links its entries by index into one shared item
 * list. The rights test swaps the static message hook for a recorder and puts the old hook back
 * when it ends.
 */
#include "MenuModel.h"
#include "Modules.h"
#include "ZqTest.h"

using namespace zq::core;

namespace {
// The defaults describe a row that shows in the menu but not on the navigation bar. An absent tag
// and a tag of 0 are different inputs: the first makes a plain title, the second a clickable
// entry.
ModuleRow row(int node, int parent, const QString &name, std::optional<int> tag, bool menu = true, bool nav = false)
{
    ModuleRow r;
    r.node = node;
    r.parentNode = parent;
    r.name = name;
    r.tag = tag;
    r.isMenuShow = menu;
    r.isNav = nav;
    return r;
}

// Turns the indices of one level into captions, so that a single comparison covers both membership
// and order. Each index must be valid for t.items.
QStringList captions(const MenuTree &t, const QList<int> &level)
{
    QStringList out;
    for (int i : level)
        out << t.items[i].caption;
    return out;
}
} // namespace

class TestMenuModel : public QObject {
    Q_OBJECT
private slots:
    void treeFollowsParentNodes()
    {
        const QList<ModuleRow> rows = {
            row(1, 0, "系统(&A)", std::nullopt, true, false),
            row(2, 0, "营业设置(&B)", std::nullopt, true, true),
            row(9, 0, "空组", std::nullopt),                 // no child: left out
            row(101, 1, "系统参数", 1001),
            row(201, 2, "出品资料", 2004, true, true),
            row(202, 2, "房台设置", 2102, true, true),
            row(21, 2, "基础资料", 0),                       // tag 0: handler, no tag
            row(2101, 21, "供货商", 2001),
            row(300, 77, "孤儿", 3000),                      // parent not (yet) built: top level
        };
        int steps = 0;
        const MenuTree t = buildMenuTree(rows, [&](int) { ++steps; });
        // The callback runs once per row, rows that end up outside the tree included: nine rows,
        // nine steps.
        QCOMPARE(steps, int(rows.size()));
        QCOMPARE(captions(t, t.roots), (QStringList{"系统(&A)", "营业设置(&B)", "孤儿"}));
        const MenuItem &setup = t.items[t.roots[1]];
        QCOMPARE(captions(t, setup.children), (QStringList{"出品资料", "房台设置", "基础资料"}));
        const MenuItem &basic = t.items[setup.children[2]];
        // Having children does not stop an entry from being clickable: this one has tag 0 and
        // still holds 供货商.
        QVERIFY(basic.clickable);
        QCOMPARE(basic.tag, 0);
        QCOMPARE(captions(t, basic.children), QStringList{"供货商"});
        QVERIFY(!t.items[t.roots[0]].clickable);   // title rows have no handler
        QCOMPARE(t.items[t.roots[0]].children.size(), 1);
        QCOMPARE(t.items[t.items[t.roots[0]].children[0]].tag, 1001);

        // The group on the navigation bar becomes a section holding its nav modules.
        QCOMPARE(t.sections.size(), 1);
        QCOMPARE(t.sections[0].caption, QStringLiteral("营业设置(&B)"));
        // Rows 201 and 202 carry the navigation flag. Row 21 sits in the same group without it, so
        // it is in the menu but not in this section.
        QCOMPARE(t.sections[0].items.size(), 2);
        QCOMPARE(t.sections[0].items[1].tag, 2102);
    }

    void noRowsNoMenu()
    {
        const MenuTree t = buildMenuTree({});
        QVERIFY(t.items.isEmpty());
        QVERIFY(t.sections.isEmpty());
    }

    void reportCentreGroupsByClass()
    {
        QList<ReportDef> reports;
        auto add = [&](const char *cls, const char *name, int tag) {
            ReportDef r;
            r.iClass = QString::fromUtf8(cls);
            r.RName = QString::fromUtf8(name);
            r.iTag = tag;
            reports << r;
        };
        add("营业报表", "流水", 1);
        add("出品报表", "排行", 2);
        add("营业报表", "收款", 3);
        const QList<ReportSection> s = buildReportCentre(reports);
        // Sections stand in the order in which their class first appears. The third report joins
        // the first section and gets image 2, ahead of 排行, which was added earlier but gets 3.
        QCOMPARE(s.size(), 2);
        QCOMPARE(s[0].caption, QStringLiteral("营业报表"));
        QCOMPARE(s[0].items.size(), 2);
        QCOMPARE(s[0].items[1].tag, 3);
        // Image numbers run over the whole bar, from 1.
        QCOMPARE(s[0].items[0].imageIndex, 1);
        QCOMPARE(s[0].items[1].imageIndex, 2);
        QCOMPARE(s[1].items[0].imageIndex, 3);
    }

    void hasRight_data()
    {
        QTest::addColumn<int>("needed");
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("granted");
        QTest::newRow("nothing needed") << 0 << 0 << true;
        QTest::newRow("uncontrolled: browse bit is not in 4093") << 2 << 4093 << false;
        QTest::newRow("uncontrolled: add") << 4 << 4093 << true;
        QTest::newRow("uncontrolled: execute") << 2048 << 4093 << true;
        // Every needed bit must be held: 12 & 6 is 4, not 12, so the right is refused. With mask
        // 14 in the next row the result is 12 and it is granted.
        QTest::newRow("two bits, one missing") << (4 | 8) << (2 | 4) << false;
        QTest::newRow("two bits held") << (4 | 8) << (2 | 4 | 8) << true;
    }
    void hasRight()
    {
        QFETCH(int, needed);
        QFETCH(int, mask);
        QFETCH(bool, granted);
        QStringList shown;
        // The hook is static and shared by the whole program, so it is kept here for restoring.
        // The recorder refers to the local list and must not outlive this test.
        const auto keep = ModuleDispatcher::showMessage;
        ModuleDispatcher::showMessage = [&](const QString &id, bool) { shown << id; return false; };
        QCOMPARE(ModuleDispatcher::HasRight(needed, mask, true), granted);
        QCOMPARE(shown, granted ? QStringList() : QStringList{"1064"});
        shown.clear();
        // With the last argument false even a refusal stays silent.
        ModuleDispatcher::HasRight(needed, mask, false);
        QVERIFY(shown.isEmpty());
        ModuleDispatcher::showMessage = keep;
    }

    void powerOfTwo()
    {
        QCOMPARE(ModuleDispatcher::PowerOfTwo(0), 1);
        QCOMPARE(ModuleDispatcher::PowerOfTwo(1), 2);
        QCOMPARE(ModuleDispatcher::PowerOfTwo(11), 2048);
        // A negative exponent gives 2, not a fraction and not the 1 that exponent 0 gives.
        QCOMPARE(ModuleDispatcher::PowerOfTwo(-3), 2);
    }
};

ZQ_TEST_MAIN(TestMenuModel)
#include "tst_menumodel.moc"
