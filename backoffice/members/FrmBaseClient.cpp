/*
 * Lets staff list, search, edit and delete clients on three tabs that share one list model and one
 * set of rows in memory. LoadPage reads the open tab's clients into m_rows, fillList filters them
 * into m_shown, and showCurrent copies the selected row into the editors. Edits travel back
 * through fieldEdited, which marks the changed columns, and wait there until Save sends them.
 * Photographs, card links and the persons of a group are written by their own steps, apart from
 * Save. FormShow has to run before the window is useful, because it loads the look-up names and
 * the first page.
 */
#include "FrmBaseClient.h"

#include "CanYinPublic.h"
#include "CardReader.h"
#include "DM.h"
#include "DataGrid.h"
#include "FrmBaseVIPSK.h"
#include "FrmMemberCards.h"
#include "FrmWaiterPicker.h"
#include "GridLayouts.h"
#include "Messenger.h"
#include "Modules.h"
#include "Rights.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::core::Rights;
using zq::members::ClientEdit;
using zq::members::ClientFile;
using zq::members::ClientKind;
using zq::members::ClientResult;

namespace {

// Chooses the editor that buildPage makes and the form in which an edit is stored. Text, Money and
// Int all become a plain line edit whose text is stored as typed; ReadOnly and Employee become
// line edits that cannot be typed into.
enum class FieldType { Text, Money, Int, Date, Check, Lookup, Sex, UseState, ReadOnly, Employee };

// One editor on a detail page. The column name is also the key of the value in a row's map and of
// the widget in fields[page], so the three must stay the same. Labels are UTF-8 and need fromUtf8.
struct FieldDef {
    const char *column;
    const char *label;
    FieldType type;
    const char *table = nullptr;   // Lookup: its table
    int box = 0;                   // 0 main, 1 政策, 2 储值卡
};

// Gives the editors of one page in display order: its own main fields, the policy fields shared by
// the three pages, then the extras of that page. Box 2 may be used for the member page alone,
// since no other page builds a stored-value tab.
QList<FieldDef> pageFields(int page)
{
    using T = FieldType;
    // The ReadOnly entries here are totals shown to the user; they get no edit signal, so typing
    // can never mark them as changed.
    const QList<FieldDef> policy{{"GZMoney", "信用额度", T::Money, nullptr, 1},
                                 {"disFAAut_ID", "折扣方案", T::Lookup, "disFA", 1},
                                 {"UseState", "使用状态", T::UseState, nullptr, 1},
                                 {"GZTotal", "挂账余额", T::ReadOnly, nullptr, 1},
                                 {"XFTotal", "消费总额", T::ReadOnly, nullptr, 1},
                                 {"ZhXFDate", "最后消费", T::ReadOnly, nullptr, 1},
                                 {"isGZ", "是否挂帐", T::Check, nullptr, 1}};
    if (page == TFrmBaseClient::PageMember) {
        return QList<FieldDef>{{"C_ID", "卡号", T::Text},
                               {"C_Name", "姓名", T::Text},
                               {"Sex", "性别", T::Sex},
                               {"VAut_ID", "会员类型", T::Lookup, "B_VType"},
                               {"BirthDate", "出生日期", T::Date},
                               {"Mobile", "手机", T::Text},
                               {"Tel", "电话", T::Text},
                               {"ZAut_ID", "证件类型", T::Lookup, "B_CZJ"},
                               {"CarNo", "证件号", T::Text},
                               {"Company", "工作单位", T::Text},
                               {"Pro", "职务", T::Text},
                               {"Addr", "地址", T::Text},
                               {"PostCode", "邮编", T::Text},
                               {"LAut_ID", "客户来源", T::Lookup, "B_CLY"},
                               {"B_EmployeeAut_ID", "销售员", T::Employee},
                               {"xgtz", "个人简介", T::Text},
                               {"Remark", "备注", T::Text}}
               + policy
               + QList<FieldDef>{{"RecordTotal", "积分", T::ReadOnly, nullptr, 1},
                                 {"dqDate", "到期日期", T::Date, nullptr, 2},
                                 {"isTime", "是否限次", T::Check, nullptr, 2},
                                 {"Times", "可用次数", T::Int, nullptr, 2},
                                 {"UseTime", "已用次数", T::ReadOnly, nullptr, 2},
                                 {"isCZ", "是否储值", T::Check, nullptr, 2},
                                 {"YMoney", "余额", T::ReadOnly, nullptr, 2},
                                 {"CCIP", "卡内码", T::ReadOnly, nullptr, 2}};
    }
    const bool guest = page == TFrmBaseClient::PageGuest;
    // Guests and groups share this branch. The same column can carry another label, as aName does,
    // so code must go by the column and not by the caption.
    QList<FieldDef> main{{"C_ID", "编号", T::Text},
                         {"C_Name", "名称", T::Text},
                         {"aName", guest ? "别名" : "简称", T::Text}};
    if (guest)
        main << FieldDef{"Sex", "性别", T::Sex} << FieldDef{"BirthDate", "出生日期", T::Date};
    else
        main << FieldDef{"LinkMan", "联系人", T::Text};
    main << FieldDef{"Mobile", "手机", T::Text} << FieldDef{"Tel", "电话", T::Text}
         << FieldDef{"ZAut_ID", "证件类型", T::Lookup, "B_CZJ"} << FieldDef{"CarNo", "证件号", T::Text}
         << FieldDef{"Addr", "地址", T::Text} << FieldDef{"PostCode", "邮编", T::Text}
         << FieldDef{"LAut_ID", "客户来源", T::Lookup, "B_CLY"} << FieldDef{"B_EmployeeAut_ID", "销售员", T::Employee}
         << FieldDef{"xgtz", guest ? "性格特点" : "行业", T::Text} << FieldDef{"Remark", "备注", T::Text};
    return main + policy + QList<FieldDef>{{"isYJ", "是否佣金", T::Check, nullptr, 1}};
}

// The list's columns: field name, title, and the look-up that names an id.
struct ListColumn {
    // Used as the model's header text and the grid's field name, and, when source is null, as the
    // key of the value in the row's map.
    const char *field;
    const char *title;
    const char *source = nullptr;   // B_Client column holding the id
    const char *table = nullptr;
};

// The position in this list is the column number in the model and in the three grids, so one
// change here moves all of them together. The list is static, which keeps the returned reference
// and its pointers valid.
const QList<ListColumn> &listColumns()
{
    static const QList<ListColumn> c{
        {"C_ID", "编号"},       {"C_Name", "名称"},     {"aName", "别名"},       {"Sex", "性别"},
        {"LinkMan", "联系人"},  {"Mobile", "手机"},     {"Tel", "电话"},         {"ZJName", "证件类型", "ZAut_ID", "B_CZJ"},
        {"CarNo", "证件号"},    {"Addr", "地址"},       {"PostCode", "邮编"},    {"L_Name", "客户来源", "LAut_ID", "B_CLY"},
        {"xgtz", "简介"},       {"Remark", "备注"},     {"BirthDate", "出生日期"}, {"Company", "工作单位"},
        {"Pro", "职务"},        {"VTName", "会员类型", "VAut_ID", "B_VType"},
        {"E_Name", "销售员", "B_EmployeeAut_ID", "B_Employee"},
        {"isYJ", "是否佣金"},   {"isGZ", "是否挂帐"},   {"GZMoney", "信用额度"}, {"GZTotal", "挂账余额"},
        {"disName", "折扣方案", "disFAAut_ID", "disFA"},
        {"UseState", "使用状态"}, {"RecordTotal", "积分"}, {"XFTotal", "消费总额"}, {"ZhXFDate", "最后消费"},
        {"isCZ", "是否储值"},   {"YMoney", "余额"},     {"dqDate", "到期日期"},  {"isTime", "是否限次"},
        {"Times", "可用次数"},  {"UseTime", "已用次数"}, {"CCIP", "卡内码"},     {"CAut_ID", "CAut_ID"},
        {"AAut_ID", "AAut_ID"}};
    return c;
}

// Columns that hold 0 or 1 and are shown as 否 or 是. A new flag column must be added here, or the
// list shows the bare number.
const QSet<QString> &flagColumns()
{
    static const QSet<QString> s{QStringLiteral("isYJ"), QStringLiteral("isGZ"), QStringLiteral("isCZ"),
                                 QStringLiteral("isTime"), QStringLiteral("isShenHe")};
    return s;
}

// Turns a stored value into display text. Flags are tested first, by column name: isGZ with 1
// gives 是, and a null gives 否 because it counts as 0. Passing an empty column name skips the flag
// test. Dates come out as yyyy-MM-dd, the same form the date editors parse.
QString valueText(const QString &column, const QVariant &v)
{
    if (flagColumns().contains(column))
        return v.toInt() ? QStringLiteral("是") : QStringLiteral("否");
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

} // namespace

// The hooks below are static, so replacing one changes it for all windows of this class. The
// methods test a hook for being empty before they call it, so an unset hook is allowed.
std::function<QString(QWidget *, bool, bool, bool)> TFrmBaseClient::swipeMemberCard =
    [](QWidget *parent, bool known, bool local, bool ask) { return zq::dinein::SwipeMemberCard(parent, known, local, ask); };
// A probe result of 0 counts as a reader being present, which sends BindCard down its card-writing
// path instead of the swipe path.
std::function<bool()> TFrmBaseClient::readerPresent = [] { return zq::cardReader().probe() == 0; };
std::function<void(QWidget *, int, int)> TFrmBaseClient::openPrintDesigner = [](QWidget *parent, int tag, int mask) {
    if (zq::core::golPub)
        zq::core::golPub->OpenPrintDesigner(tag, mask, parent);
};
std::function<bool(QWidget *, int)> TFrmBaseClient::printWithDefaultTemplate = [](QWidget *parent, int tag) {
    return zq::core::golPub && zq::core::golPub->PrintWithDefaultTemplate(tag, parent);
};
// The cast is unchecked, so the widget passed in must really be a zq::widgets::DataGrid; Export
// passes one of grids.
std::function<bool(QWidget *, int, QWidget *)> TFrmBaseClient::exportGrid = [](QWidget *parent, int kind, QWidget *grid) {
    return zq::core::GridLayouts::ExportGridToFile(*static_cast<zq::widgets::DataGrid *>(grid), kind, parent);
};
// This hook and the next start empty and are filled by registerClientModules. Until then Recharge
// and Enquiry only tell the user that the function is not available.
std::function<void(QWidget *, qint64, int)> TFrmBaseClient::openRecharge;
std::function<void(QWidget *, qint64, int)> TFrmBaseClient::openEnquiry;
// A cancelled file dialog returns an empty string, which ImportPhoto takes as a wish to stop.
std::function<QString(QWidget *)> TFrmBaseClient::choosePhotoFile = [](QWidget *parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("导入相片"), QString(),
                                        QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp)"));
};
// Returns the chosen employee's Aut_ID, or 0 when the picker was not accepted. PickEmployee treats
// 0 as no choice, so cancelling leaves the former salesperson in place.
std::function<qint64(QWidget *, zq::Db &)> TFrmBaseClient::pickEmployee = [](QWidget *parent, zq::Db &db) -> qint64 {
    TFrmBaseSelServerMan picker(db, parent);
    picker.exec();
    return picker.Accepted ? picker.current().value(QStringLiteral("Aut_ID")).toLongLong() : 0;
};
// Success is read from the dialog's Written flag and not from the result of exec, so closing the
// dialog after a good write still counts.
std::function<bool(QWidget *, zq::Db &, const QString &)> TFrmBaseClient::writeCard =
    [](QWidget *parent, zq::Db &db, const QString &code) {
        TFrmBaseOpeVIPCard dlg(db, parent);
        dlg.ClientCode = code;
        dlg.exec();
        return dlg.Written;
    };

// Builds widgets and connections but reads no data; the rows come with FormShow. RightsMask,
// LayoutDb and the other settings are assigned by the creator afterwards, so nothing here may
// depend on them.
TFrmBaseClient::TFrmBaseClient(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseClient"));
    setWindowTitle(QStringLiteral("客户档案"));
    auto *root = new QVBoxLayout(this);

    auto *tools = new QHBoxLayout;
    btnAdd = makeButton(this, QStringLiteral("btnAdd"), QStringLiteral("新增(F2)"));
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("保存(F4)"));
    btnCancel = makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("取消(F5)"));
    btnDelete = makeButton(this, QStringLiteral("btnDelete"), QStringLiteral("删除(F8)"));
    btnColumns = makeButton(this, QStringLiteral("btnColumns"), QStringLiteral("列设置"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    btnPrint = makeButton(this, QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnAll = makeButton(this, QStringLiteral("btnAll"), QStringLiteral("全部"));
    btnUse = makeButton(this, QStringLiteral("btnUse"), QStringLiteral("使用"));
    btnStop = makeButton(this, QStringLiteral("btnStop"), QStringLiteral("停用"));
    btnLost = makeButton(this, QStringLiteral("btnLost"), QStringLiteral("挂失"));
    btnExport = makeButton(this, QStringLiteral("btnExport"), QStringLiteral("导出"));
    for (QPushButton *b : {btnAdd, btnSave, btnCancel, btnDelete, btnColumns, btnHelp, btnClose, btnPrint, btnAll, btnUse,
                           btnStop, btnLost, btnExport})
        tools->addWidget(b);
    tools->addStretch();
    root->addLayout(tools);
    mnuPrint = new QMenu(btnPrint);
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    connect(mnuPrint->addAction(QStringLiteral("预览")), &QAction::triggered, this, &TFrmBaseClient::PrintDesign);
    connect(mnuPrint->addAction(QStringLiteral("打印")), &QAction::triggered, this, &TFrmBaseClient::PrintNow);
    // A left click on the print button runs PrintDesign directly; the menu with both choices opens
    // on a right click.
    btnPrint->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnPrint, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { mnuPrint->popup(btnPrint->mapToGlobal(p)); });
    mnuExport = new QMenu(btnExport);
    mnuExport->setObjectName(QStringLiteral("mnuExport"));
    // The number beside each caption is the export kind and goes unchanged to exportGrid. It is
    // copied into each lambda because the loop variable is gone by the time an action fires.
    for (auto [text, kind] : {std::pair{"导出EXCEL", 5}, std::pair{"导出WORD", 4}, std::pair{"导出网页", 3},
                              std::pair{"导出文本", 1}})
        connect(mnuExport->addAction(QString::fromUtf8(text)), &QAction::triggered, this, [this, k = kind] { Export(k); });
    btnExport->setMenu(mnuExport);

    // One model serves the three grids, so it must exist before buildPage attaches it. It holds
    // the clients of the open tab only and is refilled when the tab changes.
    Clients = new QStandardItemModel(this);
    Clients->setObjectName(QStringLiteral("Clients"));
    Clients->setColumnCount(int(listColumns().size()));
    for (int c = 0; c < listColumns().size(); ++c) {
        // The header stores the field name, not the title; the readable titles are set on each
        // grid in buildPage.
        Clients->setHeaderData(c, Qt::Horizontal, QLatin1String(listColumns()[c].field));
        m_gridColumns << QLatin1String(listColumns()[c].field);
    }

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages are added before currentChanged is connected further down. Adding the first tab
    // emits that signal, and an earlier connection would start a database read inside the
    // constructor.
    for (int p = 0; p < 3; ++p)
        buildPage(p);
    root->addWidget(PageControl1, 1);
    resize(1100, 680);

    connect(btnAdd, &QPushButton::clicked, this, &TFrmBaseClient::Add);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseClient::Save);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmBaseClient::Cancel);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseClient::Delete);
    connect(btnColumns, &QPushButton::clicked, this, &TFrmBaseClient::Columns);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBaseClient::PrintDesign);
    connect(btnAll, &QPushButton::clicked, this, [this] { FilterUseState(QString()); });
    // The caption of each of these buttons is the very UseState value to filter by, so rewording
    // or translating a caption would change what the filter looks for.
    for (QPushButton *b : {btnUse, btnStop, btnLost})
        connect(b, &QPushButton::clicked, this, [this, b] { FilterUseState(b->text()); });
    // Filters belong to the tab on which they were entered. They are cleared before LoadPage,
    // because it applies whatever filter is set to the rows it has just read.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        m_searchTexts.clear();
        m_useState.clear();
        LoadPage();
    });
    // The actions are added to the window itself, so the keys work whichever of its child widgets
    // has the focus. Each one runs the same slot as its button and so passes the same rights
    // check.
    for (auto [key, slot] : {std::pair{Qt::Key_F2, &TFrmBaseClient::Add}, std::pair{Qt::Key_F4, &TFrmBaseClient::Save},
                             std::pair{Qt::Key_F5, &TFrmBaseClient::Cancel}, std::pair{Qt::Key_F8, &TFrmBaseClient::Delete}}) {
        auto *a = new QAction(this);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
    }
}

// Builds one tab: search row and list on the left, detail editors on the right. The page number
// indexes titles, prefixes, search, grids and fields alike, so the order member, guest, group must
// be the same in all of them and in layoutKey.
void TFrmBaseClient::buildPage(int page)
{
    static const char *titles[3] = {"会员资料", "常客资料", "团体资料"};
    static const char *prefixes[3] = {"HY", "CK", "TD"};
    auto *w = new QWidget(PageControl1);
    w->setObjectName(QStringLiteral("Page%1").arg(QLatin1String(prefixes[page])));
    PageControl1->addTab(w, QString::fromUtf8(titles[page]));
    auto *body = new QHBoxLayout(w);
    auto *left = new QVBoxLayout;

    auto *find = new QHBoxLayout;
    // The kind is worked out from the page number: 3 for members, 1 for guests, 2 for groups.
    // kind() cannot be used here, since it goes by the open tab and not by the page being built.
    const QStringList searchCols = ClientFile::searchColumns(ClientKind(page == PageMember ? 3 : page == PageGuest ? 1 : 2));
    static const QHash<QString, QString> searchLabels{
        {QStringLiteral("C_ID"), QStringLiteral("卡号")},     {QStringLiteral("C_Name"), QStringLiteral("姓名")},
        {QStringLiteral("Mobile"), QStringLiteral("手机")},   {QStringLiteral("Tel"), QStringLiteral("电话")},
        {QStringLiteral("CarNo"), QStringLiteral("证件号")},  {QStringLiteral("aName"), QStringLiteral("别名")},
        {QStringLiteral("LinkMan"), QStringLiteral("联系人")}};
    // Five boxes are built from the first five search columns, so searchColumns must return at
    // least that many. Query reads the boxes back in this order, and that order is what ties a
    // text to its column.
    for (int i = 0; i < 5; ++i) {
        QString label = searchLabels.value(searchCols[i]);
        // The label table suits members and is adjusted for the other tabs: on the group page
        // C_Name reads 名称 and aName reads 简称, while the column names stay the same.
        if (page != PageMember && searchCols[i] == QLatin1String("C_Name"))
            label = QStringLiteral("名称");
        if (page == PageGroup && searchCols[i] == QLatin1String("aName"))
            label = QStringLiteral("简称");
        find->addWidget(new QLabel(label, w));
        search[page][i] = new QLineEdit(w);
        search[page][i]->setObjectName(QStringLiteral("%1Find%2").arg(QLatin1String(prefixes[page]), searchCols[i]));
        search[page][i]->setMinimumWidth(70);
        find->addWidget(search[page][i]);
    }
    btnQuery[page] = makeButton(w, QStringLiteral("%1btnQuery").arg(QLatin1String(prefixes[page])), QStringLiteral("查询"));
    find->addWidget(btnQuery[page]);
    connect(btnQuery[page], &QPushButton::clicked, this, &TFrmBaseClient::Query);
    left->addLayout(find);

    grids[page] = new zq::widgets::DataGrid(w);
    grids[page]->setObjectName(QStringLiteral("grid%1List").arg(QLatin1String(prefixes[page])));
    grids[page]->setModel(Clients);
    // Column numbers here match those of the shared model, because both loops run over
    // listColumns.
    for (int c = 0; c < listColumns().size(); ++c) {
        grids[page]->setFieldName(c, QLatin1String(listColumns()[c].field));
        grids[page]->setColumnTitle(c, QString::fromUtf8(listColumns()[c].title));
    }
    grids[page]->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grids[page]->setSelectionBehavior(QAbstractItemView::SelectRows);
    grids[page]->setSelectionMode(QAbstractItemView::SingleSelection);
    // Connected after setModel, which gives the view a new selection model. All three grids react
    // when the shared model is refilled, so only the open tab's grid may update the details, and
    // not while m_filling is set.
    connect(grids[page]->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, page] {
        if (!m_filling && PageControl1->currentIndex() == page)
            showCurrent();
    });
    left->addWidget(grids[page], 1);
    body->addLayout(left, 3);

    // Detail: the main fields, then the boxes.
    auto *detail = new QTabWidget(w);
    detail->setObjectName(QStringLiteral("%1Detail").arg(QLatin1String(prefixes[page])));
    auto *mainPage = new QWidget(detail);
    auto *mainForm = new QFormLayout(mainPage);
    detail->addTab(mainPage, page == PageMember ? QStringLiteral("基本资料") : QString::fromUtf8(titles[page]));
    // Indexed by FieldDef::box. Entry 2 stays null except on the member page, and a field whose
    // form is null goes to the main form.
    QFormLayout *boxForms[3] = {mainForm, nullptr, nullptr};
    // Created before its place is known: members get it under the photograph on a second tab,
    // other pages as the last row of the main form.
    auto *policy = new QGroupBox(QStringLiteral("政策"), w);
    boxForms[1] = new QFormLayout(policy);
    QWidget *cardPage = nullptr;
    if (page == PageMember) {
        auto *aux = new QWidget(detail);
        auto *auxLayout = new QVBoxLayout(aux);
        imgPhoto = new QLabel(QStringLiteral("照片(右键导入相片)"), aux);
        imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
        imgPhoto->setMinimumSize(120, 140);
        imgPhoto->setAlignment(Qt::AlignCenter);
        imgPhoto->setFrameShape(QFrame::Box);
        imgPhoto->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(imgPhoto, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
            // The menu can live on the stack because exec blocks until the user has chosen or
            // dismissed it.
            QMenu menu(this);
            connect(menu.addAction(QStringLiteral("导入相片")), &QAction::triggered, this, &TFrmBaseClient::ImportPhoto);
            menu.exec(imgPhoto->mapToGlobal(p));
        });
        auxLayout->addWidget(imgPhoto);
        auxLayout->addWidget(policy);
        detail->addTab(aux, QStringLiteral("【辅助资料】"));
        cardPage = new QWidget(detail);
        boxForms[2] = new QFormLayout(cardPage);
        detail->addTab(cardPage, QStringLiteral("【储值卡操作】"));
    }

    // Makes one editor for each field and enters it in fields[page] under its column name. The
    // signals used here are emitted for user actions only, so filling an editor from code does not
    // look like an edit.
    for (const FieldDef &f : pageFields(page)) {
        const QString col = QLatin1String(f.column);
        QWidget *parentBox = f.box == 1 ? static_cast<QWidget *>(policy) : f.box == 2 ? cardPage : mainPage;
        QWidget *editor = nullptr;
        switch (f.type) {
        case FieldType::Check: {
            auto *c = new QCheckBox(QString::fromUtf8(f.label), parentBox);
            // Stored as the number 1 or 0, not as a bool, which is also how showCurrent and
            // valueText read flags.
            connect(c, &QCheckBox::clicked, this, [this, col](bool on) { fieldEdited(col, on ? 1 : 0); });
            editor = c;
            break;
        }
        case FieldType::Lookup:
        case FieldType::Sex:
        case FieldType::UseState: {
            auto *c = new QComboBox(parentBox);
            if (f.type == FieldType::Sex)
                c->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
            else if (f.type == FieldType::UseState)
                c->addItems({QStringLiteral("使用"), QStringLiteral("停用"), QStringLiteral("挂失")});
            else
                c->setProperty("table", QLatin1String(f.table));
            // A look-up stores the id behind the chosen item, and its blank first item stores a
            // null. Sex and UseState have no ids and store the visible text.
            connect(c, &QComboBox::activated, this, [this, col, c, t = f.type] {
                fieldEdited(col, t == FieldType::Lookup ? c->currentData() : QVariant(c->currentText()));
            });
            editor = c;
            break;
        }
        default: {
            auto *e = new QLineEdit(parentBox);
            // The salesperson's editor shows a name while the row holds an id, so typing is
            // blocked and the value changes through PickEmployee.
            e->setReadOnly(f.type == FieldType::ReadOnly || f.type == FieldType::Employee);
            if (!e->isReadOnly()) {
                connect(e, &QLineEdit::textEdited, this, [this, col, t = f.type](const QString &text) {
                    // The text is parsed on each keystroke and must match yyyy-MM-dd in full:
                    // 2024-03-05 gives a date, 2024-03 an invalid one that the list shows as
                    // blank. The typed text itself stays in the editor, because fieldEdited
                    // refreshes the list only.
                    if (t == FieldType::Date)
                        fieldEdited(col, QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd")));
                    else
                        fieldEdited(col, text);
                });
            }
            editor = e;
        }
        }
        // Names are built from prefix and column, so the member code editor is HY_C_ID and the
        // same column for guests is CK_C_ID.
        editor->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(prefixes[page]), col));
        fields[page].insert(col, editor);
        QFormLayout *form = boxForms[f.box] ? boxForms[f.box] : mainForm;
        // A check box carries its own caption, so its row gets no separate label.
        if (f.type == FieldType::Check) {
            form->addRow(editor);
        } else if (f.type == FieldType::Employee) {
            auto *row = new QHBoxLayout;
            row->addWidget(editor, 1);
            btnEmployee[page] = makeButton(parentBox, QStringLiteral("%1btnEmployee").arg(QLatin1String(prefixes[page])),
                                           QStringLiteral("..."));
            connect(btnEmployee[page], &QPushButton::clicked, this, &TFrmBaseClient::PickEmployee);
            row->addWidget(btnEmployee[page]);
            form->addRow(QString::fromUtf8(f.label), row);
        } else {
            form->addRow(QString::fromUtf8(f.label), editor);
        }
    }

    if (page != PageMember)
        mainForm->addRow(policy);
    // The card buttons exist on the member page alone. Their form, boxForms[2], is null elsewhere,
    // so this block must stay behind the page test.
    if (page == PageMember) {
        auto *cardBox = new QGroupBox(QStringLiteral("储值卡"), cardPage);
        auto *cardLayout = new QHBoxLayout(cardBox);
        btnReadCard = makeButton(cardBox, QStringLiteral("btnReadCard"), QStringLiteral("读卡"));
        cardLayout->addWidget(btnReadCard);
        auto *ops = new QGroupBox(QStringLiteral("卡操作"), cardPage);
        auto *opsLayout = new QHBoxLayout(ops);
        btnRecharge = makeButton(ops, QStringLiteral("btnRecharge"), QStringLiteral("充值"));
        btnBind = makeButton(ops, QStringLiteral("btnBind"), QStringLiteral("写卡关联"));
        btnFind = makeButton(ops, QStringLiteral("btnFind"), QStringLiteral("查询"));
        for (QPushButton *b : {btnRecharge, btnBind, btnFind})
            opsLayout->addWidget(b);
        boxForms[2]->addRow(cardBox);
        boxForms[2]->addRow(ops);
        connect(btnReadCard, &QPushButton::clicked, this, &TFrmBaseClient::ReadCard);
        connect(btnRecharge, &QPushButton::clicked, this, &TFrmBaseClient::Recharge);
        connect(btnBind, &QPushButton::clicked, this, &TFrmBaseClient::BindCard);
        connect(btnFind, &QPushButton::clicked, this, &TFrmBaseClient::Enquiry);
    }
    if (page == PageGroup) {
        auto *personsPage = new QWidget(detail);
        auto *pl = new QVBoxLayout(personsPage);
        gridPersons = new zq::widgets::DataGrid(personsPage);
        gridPersons->setObjectName(QStringLiteral("gridPersons"));
        // Row n of this model and entry n of m_persons are the same person. Code that adds or
        // removes one must do so in both.
        Persons = new QStandardItemModel(this);
        Persons->setObjectName(QStringLiteral("Persons"));
        gridPersons->setModel(Persons);
        const QList<QPair<QString, QString>> cols{{QStringLiteral("MName"), QStringLiteral("姓名")},
                                                  {QStringLiteral("Sex"), QStringLiteral("性别")},
                                                  {QStringLiteral("ZW"), QStringLiteral("职位")},
                                                  {QStringLiteral("CarNo"), QStringLiteral("证件号")},
                                                  {QStringLiteral("Tel"), QStringLiteral("电话")}};
        Persons->setColumnCount(int(cols.size()));
        for (int c = 0; c < cols.size(); ++c) {
            // The header holds the column name, which loadPersons and the change handler use as
            // the key into a person's map.
            Persons->setHeaderData(c, Qt::Horizontal, cols[c].first);
            gridPersons->setFieldName(c, cols[c].first);
            gridPersons->setColumnTitle(c, cols[c].second);
        }
        // Copies a changed cell into m_persons and marks the person by row number. The signal also
        // fires for changes made from code, so m_filling must be set while the model is being
        // filled. The size test covers a row that has no entry behind it.
        connect(Persons, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
            if (m_filling || item->row() >= m_persons.size())
                return;
            m_persons[item->row()].insert(Persons->headerData(item->column(), Qt::Horizontal).toString(), item->text());
            m_personsDirty.insert(item->row());
        });
        pl->addWidget(gridPersons, 1);
        auto *pb = new QHBoxLayout;
        btnPAdd = makeButton(personsPage, QStringLiteral("btnPAdd"), QStringLiteral("新增"));
        btnPCancel = makeButton(personsPage, QStringLiteral("btnPCancel"), QStringLiteral("取消"));
        btnPDelete = makeButton(personsPage, QStringLiteral("btnPDelete"), QStringLiteral("删除"));
        btnPSave = makeButton(personsPage, QStringLiteral("btnPSave"), QStringLiteral("保存"));
        btnAgreement = makeButton(personsPage, QStringLiteral("btnAgreement"), QStringLiteral("协议详细内容"));
        for (QPushButton *b : {btnPAdd, btnPCancel, btnPDelete, btnPSave, btnAgreement})
            pb->addWidget(b);
        pl->addLayout(pb);
        detail->addTab(personsPage, QStringLiteral("团员列表"));
        connect(btnPAdd, &QPushButton::clicked, this, &TFrmBaseClient::AddPerson);
        connect(btnPCancel, &QPushButton::clicked, this, &TFrmBaseClient::CancelPersons);
        connect(btnPDelete, &QPushButton::clicked, this, &TFrmBaseClient::DeletePerson);
        connect(btnPSave, &QPushButton::clicked, this, &TFrmBaseClient::SavePersons);
        connect(btnAgreement, &QPushButton::clicked, this, &TFrmBaseClient::ShowAgreement);
    }
    body->addWidget(detail, 2);
}

// Goes by the open tab; no open tab at all also counts as Member.
ClientKind TFrmBaseClient::kind() const
{
    switch (PageControl1->currentIndex()) {
    case PageGuest:
        return ClientKind::Guest;
    case PageGroup:
        return ClientKind::Group;
    default:
        return ClientKind::Member;
    }
}

// Builds the key under which a grid's layout is kept, for example FrmBaseClientHYList for members.
// Loading, saving and the column dialog share it, so a changed key would no longer find layouts
// kept under the former one.
QString TFrmBaseClient::layoutKey(int page) const
{
    static const char *keys[3] = {"HYList", "CKList", "TDList"};
    return QStringLiteral("FrmBaseClient") + QLatin1String(keys[page]);
}

// The order matters: look-ups first, then the combo boxes, then the rows, because fillRow and
// showCurrent turn ids into names through m_lookups.
void TFrmBaseClient::FormShow()
{
    m_lookups.clear();
    for (const QString &t : {QStringLiteral("B_CZJ"), QStringLiteral("B_CLY"), QStringLiteral("B_VType"),
                             QStringLiteral("disFA"), QStringLiteral("B_Employee")}) {
        QString error;
        const auto rows = ClientFile::lookup(m_db, t, &error);
        // A table that cannot be read is reported and skipped. The window still opens, with that
        // table's names blank in the list and just the empty choice in its boxes.
        if (!rows) {
            Messenger::current().error(error, windowTitle());
            continue;
        }
        m_lookups.insert(t, *rows);
    }
    for (int p = 0; p < 3; ++p) {
        for (QWidget *w : std::as_const(fields[p])) {
            auto *c = qobject_cast<QComboBox *>(w);
            if (!c || !c->property("table").isValid())
                continue;
            c->clear();
            // The empty first item lets the user clear a look-up, and its null data is what
            // showCurrent searches for when a row has no id.
            c->addItem(QString(), QVariant());
            for (const auto &l : m_lookups.value(c->property("table").toString()))
                c->addItem(l.name, l.id);
        }
    }
    // Setting the tab would itself call LoadPage through currentChanged. With the signal blocked
    // the page is read once, by the direct call, even if the member tab was already open.
    const QSignalBlocker block(PageControl1);
    PageControl1->setCurrentIndex(PageMember);
    LoadPage();
    if (LayoutDb) {
        for (int p = 0; p < 3; ++p)
            zq::core::GridLayouts::ApplyGridLayout(*LayoutDb, *grids[p], layoutKey(p));
        // Records that the grids now carry the stored layout, which done requires before it writes
        // a layout back.
        m_layoutApplied = true;
    }
}

// Saves the three layouts as the window finishes, but only if FormShow applied them before;
// otherwise the grids' default columns would overwrite the user's. The flag is then cleared, so a
// second call saves nothing until the layouts are applied again.
void TFrmBaseClient::done(int r)
{
    if (LayoutDb && m_layoutApplied) {
        for (int p = 0; p < 3; ++p)
            zq::core::GridLayouts::SaveGridLayout(*LayoutDb, *grids[p], layoutKey(p));
    }
    m_layoutApplied = false;
    TFrmBase::done(r);
}

bool TFrmBaseClient::event(QEvent *e)
{
    // Maximising waits for the event loop, so it happens after the activation has been handled.
    // The subwindow is the timer's context, which drops the call if the subwindow is destroyed
    // first.
    if (e->type() == QEvent::WindowActivate) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && !sub->isMaximized())
            QTimer::singleShot(0, sub, &QMdiSubWindow::showMaximized);
    }
    return TFrmBase::event(e);
}

// All bits of the asked right must be in the mask. With mask 5, right 4 passes, while right 6
// fails because 5 & 6 is 4. A refusal shows its message here, so callers just return.
bool TFrmBaseClient::may(int right)
{
    if ((RightsMask & right) == right)
        return true;
    Messenger::current().numbered(QStringLiteral("1064"), false, this);
    return false;
}

// Reads the open tab's clients again and replaces m_rows, so edits not yet saved are gone
// afterwards. keepId names the client to select again; 0 asks for the first row.
void TFrmBaseClient::LoadPage(qint64 keepId)
{
    QString error;
    const auto rows = ClientFile::clients(m_db, kind(), &error);
    // A failed read returns before m_rows is touched, so the list keeps what it had.
    if (!rows) {
        Messenger::current().error(error, windowTitle());
        return;
    }
    m_rows.clear();
    for (const QVariantMap &r : *rows)
        m_rows << Row{r, {}, false};
    fillList();
    // Falls back to the first row when keepId is 0 or the filter hides that client. An empty list
    // gets no selection.
    if (!(keepId && selectClient(keepId)) && !m_shown.isEmpty())
        grids[PageControl1->currentIndex()]->setCurrentIndex(Clients->index(0, 0));
    // Needed even after a selection, because an empty list emits no row change and the editors
    // would keep the former client's values.
    showCurrent();
}

// Rebuilds m_shown, which maps a list row to its index in m_rows. If only rows 1 and 3 of five
// match, m_shown is {1, 3} and list row 1 stands for m_rows[3]. The refill drops the selection, so
// callers select a row again and call showCurrent.
void TFrmBaseClient::fillList()
{
    m_filling = true;
    m_shown.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        const QVariantMap &v = m_rows[i].v;
        // A new row is kept in view whatever the filter says, so a record being entered cannot
        // disappear before it is saved.
        if (m_rows[i].isNew
            || (ClientFile::matchesSearch(v, kind(), m_searchTexts) && ClientFile::matchesUseState(v, m_useState)))
            m_shown << i;
    }
    // Going through zero discards the old items, so no text of a former row can remain.
    Clients->setRowCount(0);
    Clients->setRowCount(int(m_shown.size()));
    for (int r = 0; r < m_shown.size(); ++r)
        fillRow(r);
    m_filling = false;
    grids[PageControl1->currentIndex()]->recalcFooter();
}

// Writes one list row from its data; listRow must be a valid index into m_shown. Cells that exist
// get new text instead of a new item, which leaves the selection alone while the user types.
void TFrmBaseClient::fillRow(int listRow)
{
    const QVariantMap &v = m_rows[m_shown[listRow]].v;
    for (int c = 0; c < listColumns().size(); ++c) {
        const ListColumn &lc = listColumns()[c];
        QString text;
        // The row holds an id and the cell shows its name. An id that is not in the look-up leaves
        // the cell blank.
        if (lc.source) {
            const qint64 id = v.value(QLatin1String(lc.source)).toLongLong();
            for (const auto &l : m_lookups.value(QLatin1String(lc.table)))
                if (l.id == id)
                    text = l.name;
        } else {
            text = valueText(QLatin1String(lc.field), v.value(QLatin1String(lc.field)));
        }
        auto *item = Clients->item(listRow, c);
        if (!item)
            Clients->setItem(listRow, c, new QStandardItem(text));
        else
            item->setText(text);
    }
}

// Returns an index into m_rows, not the list row, or -1 when nothing is selected. Callers test for
// -1 before they index, and take the list row from the grid when they need it.
int TFrmBaseClient::currentRow() const
{
    const int r = grids[PageControl1->currentIndex()]->currentIndex().row();
    return r >= 0 && r < m_shown.size() ? m_shown[r] : -1;
}

// Searches the visible rows only and returns false for a client hidden by the filter. New rows
// have Aut_ID 0, so an id of 0 would find one of them; LoadPage rules that out beforehand.
bool TFrmBaseClient::selectClient(qint64 id)
{
    for (int r = 0; r < m_shown.size(); ++r) {
        if (m_rows[m_shown[r]].v.value(QStringLiteral("Aut_ID")).toLongLong() == id) {
            grids[PageControl1->currentIndex()]->setCurrentIndex(Clients->index(r, 0));
            return true;
        }
    }
    return false;
}

// Null when the open page has no such column, as with LinkMan for members.
QWidget *TFrmBaseClient::field(const QString &column) const
{
    return fields[PageControl1->currentIndex()].value(column);
}

// Sets an editor from code and records the change as if the user had made it. setText, setChecked
// and setCurrentIndex do not emit the signals connected in buildPage, so fieldEdited has to be
// called here. Read-only editors get the text but no stored change.
void TFrmBaseClient::setField(const QString &column, const QVariant &value)
{
    QWidget *w = field(column);
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(value.toString());
        if (!e->isReadOnly()) {
            if (value.typeId() == QMetaType::QDate)
                fieldEdited(column, value);
            else
                fieldEdited(column, value.toString());
        }
    } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
        c->setChecked(value.toBool());
        fieldEdited(column, value.toBool() ? 1 : 0);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        // Look-ups are found by id and the other boxes by text. With no match the index is -1, the
        // box goes blank, and a look-up then stores a null.
        const int i = c->property("table").isValid() ? c->findData(value) : c->findText(value.toString());
        c->setCurrentIndex(i);
        fieldEdited(column, c->property("table").isValid() ? c->currentData() : QVariant(c->currentText()));
    }
}

// Fills the open page's editors from the selected row, then loads what belongs to that client
// alone. With no row selected the map is empty, so the editors are cleared and disabled.
void TFrmBaseClient::showCurrent()
{
    const int i = currentRow();
    const QVariantMap v = i >= 0 ? m_rows[i].v : QVariantMap();
    const int page = PageControl1->currentIndex();
    m_filling = true;
    for (auto it = fields[page].cbegin(); it != fields[page].cend(); ++it) {
        const QVariant value = v.value(it.key());
        if (auto *e = qobject_cast<QLineEdit *>(it.value())) {
            // The row holds the employee's id, so the name is looked up; an unknown id shows as
            // blank.
            if (it.key() == QLatin1String("B_EmployeeAut_ID")) {
                QString name;
                for (const auto &l : m_lookups.value(QStringLiteral("B_Employee")))
                    if (l.id == value.toLongLong())
                        name = l.name;
                e->setText(name);
            } else {
                // The empty column name keeps valueText from treating the value as a flag; flags
                // are shown in check boxes instead.
                e->setText(valueText(QString(), value));
            }
        } else if (auto *c = qobject_cast<QCheckBox *>(it.value())) {
            c->setChecked(value.toInt() != 0);
        } else if (auto *c = qobject_cast<QComboBox *>(it.value())) {
            // The id is converted to a qint64 first, so that it compares equal to the item's id
            // whatever number type the row holds. A null stays null and selects the empty item.
            c->setCurrentIndex(c->property("table").isValid() ? c->findData(value.isNull() ? QVariant() : QVariant(value.toLongLong()))
                                                                : c->findText(value.toString()));
        }
        it.value()->setEnabled(i >= 0);
    }
    m_filling = false;

    // The photograph and the agreements of this client only.
    const qint64 id = v.value(QStringLiteral("Aut_ID")).toLongLong();
    // Cleared before the reads, so that a new client or a failed read never shows the photograph
    // or agreements of the client selected before.
    m_photo.clear();
    m_agreements.clear();
    // A new row still has id 0 and has nothing stored to read.
    if (id > 0) {
        QString error;
        if (page == PageMember) {
            if (const auto img = ClientFile::photo(m_db, id, &error))
                m_photo = *img;
        }
        if (const auto xy = ClientFile::agreements(m_db, id, &error))
            m_agreements = *xy;
    }
    if (page == PageMember) {
        QPixmap pix;
        // Bytes that do not decode as a picture are treated like a missing photograph. Setting the
        // text also removes the former picture from the label.
        if (!m_photo.isEmpty() && pix.loadFromData(m_photo))
            imgPhoto->setPixmap(pix.scaled(imgPhoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            imgPhoto->setText(QStringLiteral("照片(右键导入相片)"));
    }
    // The persons follow the selected group. loadPersons drops unsaved person edits, so calling
    // showCurrent on this page has that effect too.
    if (page == PageGroup)
        loadPersons();
}

// The path by which an edit reaches the data: it stores the value, marks the column for Save and
// redraws the list row. The editors are left alone, so the cursor does not jump during typing.
// Nothing happens while code fills the editors or when no row is selected.
void TFrmBaseClient::fieldEdited(const QString &column, const QVariant &value)
{
    if (m_filling)
        return;
    const int i = currentRow();
    if (i < 0)
        return;
    m_rows[i].v.insert(column, value);
    m_rows[i].dirty.insert(column);
    const int listRow = grids[PageControl1->currentIndex()]->currentIndex().row();
    if (listRow >= 0)
        fillRow(listRow);
}

// A new row counts as pending even if none of its columns were touched.
bool TFrmBaseClient::currentHasPending() const
{
    const int i = currentRow();
    return i >= 0 && (m_rows[i].isNew || !m_rows[i].dirty.isEmpty());
}

// Looks through m_rows and not m_shown, so edits on rows hidden by a filter count as well.
bool TFrmBaseClient::hasPending() const
{
    for (const Row &r : m_rows)
        if (r.isNew || !r.dirty.isEmpty())
            return true;
    return false;
}

// Appends an unsaved row with its default values and puts the cursor in the code field. It is
// refused while the selected row still has pending changes; pending changes on other rows do not
// stop it.
void TFrmBaseClient::Add()
{
    if (!may(Rights::Add))
        return;
    if (currentHasPending()) {
        Messenger::current().numbered(QStringLiteral("1168"), false, this);
        return;
    }
    Row r;
    r.isNew = true;
    // An Aut_ID of 0 stands for a client not stored yet, and other methods skip their database
    // reads for it.
    r.v.insert(QStringLiteral("Aut_ID"), 0);
    r.v.insert(QStringLiteral("iType"), int(kind()));
    r.v.insert(QStringLiteral("UseState"), QStringLiteral("使用"));
    if (DefaultPlan > 0)
        r.v.insert(QStringLiteral("disFAAut_ID"), DefaultPlan);
    // Save sends the marked columns of a row, so a default that is not marked here would be shown
    // but never stored.
    r.dirty = {QStringLiteral("iType"), QStringLiteral("UseState")};
    if (DefaultPlan > 0)
        r.dirty.insert(QStringLiteral("disFAAut_ID"));
    m_rows << r;
    fillList();
    // The new row was appended to m_rows and passes any filter, so it is the last one in the list.
    grids[PageControl1->currentIndex()]->setCurrentIndex(Clients->index(int(m_shown.size()) - 1, 0));
    showCurrent();
    if (QWidget *code = field(QStringLiteral("C_ID")))
        code->setFocus();
}

// Sends the pending rows of the tab in one call, including those a filter hides. When it succeeds
// the page is read again and the same client selected; when it fails the rows stay as they are.
void TFrmBaseClient::Save()
{
    if (!may(Rights::Save))
        return;
    QList<ClientEdit> edits;
    // Holds the m_rows index behind each edit. If rows 2 and 5 are pending, sent is {2, 5}, and a
    // result that names edit 1 means m_rows[5].
    QList<int> sent;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows[i];
        if (!r.isNew && r.dirty.isEmpty())
            continue;
        ClientEdit e;
        // Id 0 marks the edit as a new client.
        e.id = r.isNew ? 0 : r.v.value(QStringLiteral("Aut_ID")).toLongLong();
        for (const QString &c : r.dirty)
            e.values.insert(c, r.v.value(c));
        if (r.isNew) {
            // A new row is checked for its code and name even when left empty.
            e.values.insert(QStringLiteral("C_ID"), r.v.value(QStringLiteral("C_ID")).toString());
            e.values.insert(QStringLiteral("C_Name"), r.v.value(QStringLiteral("C_Name")).toString());
        }
        edits << e;
        sent << i;
    }
    // With nothing pending there is no message and no reload.
    if (edits.isEmpty())
        return;
    const int cur = currentRow();
    const ClientResult r = ClientFile::save(m_db, edits);
    if (!r.ok()) {
        if (!r.error.isEmpty())
            qWarning("client file: %s", qPrintable(r.error));
        // r.row counts within edits. It is turned into an m_rows index through sent and then into
        // a list row through m_shown, so the user lands on the client that failed. If a filter
        // hides that row, the selection does not move.
        if (r.row >= 0 && r.row < sent.size()) {
            const qint64 id = m_rows[sent[r.row]].v.value(QStringLiteral("Aut_ID")).toLongLong();
            for (int k = 0; k < m_shown.size(); ++k)
                if (m_shown[k] == sent[r.row])
                    grids[PageControl1->currentIndex()]->setCurrentIndex(Clients->index(k, 0));
            Q_UNUSED(id);
        }
        // The pending changes stay for another try.
        Messenger::current().numbered(r.messageId, false, this);
        return;
    }
    qint64 keep = 0;
    // A row that was sent takes its id from the result, because a new client had 0 until now. Any
    // other row keeps its own id. In the example above, with cur 5, k is 1 and keep is r.ids[1].
    if (cur >= 0) {
        const int k = int(sent.indexOf(cur));
        keep = k >= 0 ? r.ids.value(k) : m_rows[cur].v.value(QStringLiteral("Aut_ID")).toLongLong();
    }
    Messenger::current().numbered(QStringLiteral("1029"), false, this);
    LoadPage(keep);
}

// Undoes the pending edits of the whole tab by reading it again. On a new row the id is 0, so the
// first client is selected.
void TFrmBaseClient::Cancel()
{
    const int i = currentRow();
    LoadPage(i >= 0 ? m_rows[i].v.value(QStringLiteral("Aut_ID")).toLongLong() : 0);
}

// Deletes the selected client after a confirmation. A stored client must be removed from the
// database before it leaves the list; a new one exists in memory only and is just dropped.
void TFrmBaseClient::Delete()
{
    if (!may(Rights::Delete))
        return;
    const int i = currentRow();
    if (i < 0)
        return;
    if (!Messenger::current().numbered(QStringLiteral("1665"), true, this))
        return;
    // Taken now, because fillList resets the selection.
    const int listRow = grids[PageControl1->currentIndex()]->currentIndex().row();
    if (!m_rows[i].isNew) {
        const ClientResult r = ClientFile::remove(m_db, m_rows[i].v.value(QStringLiteral("Aut_ID")).toLongLong());
        if (!r.ok()) {
            if (!r.error.isEmpty())
                qWarning("client file: %s", qPrintable(r.error));
            Messenger::current().numbered(r.messageId, false, this);
            return;
        }
    }
    // Only this row goes; the other pending edits wait for 保存.
    m_rows.removeAt(i);
    // Removing an entry shifts the indexes after it, so m_shown has to be rebuilt before anything
    // reads it again.
    fillList();
    // Selects the row that moved up into the gap, or the new last row. Deleting list row 2 of
    // three leaves two rows, and the smaller of 2 and 1 is 1.
    if (!m_shown.isEmpty())
        grids[PageControl1->currentIndex()]->setCurrentIndex(Clients->index(qMin(listRow, int(m_shown.size()) - 1), 0));
    showCurrent();
}

// Filters the rows already in memory and does not go to the database, so pending edits survive a
// search. The use-state filter is cleared, so the two filters are not combined.
void TFrmBaseClient::Query()
{
    const int page = PageControl1->currentIndex();
    m_searchTexts.clear();
    for (int k = 0; k < 5; ++k)
        m_searchTexts << search[page][k]->text();
    m_useState.clear();
    fillList();
    if (!m_shown.isEmpty())
        grids[page]->setCurrentIndex(Clients->index(0, 0));
    showCurrent();
}

// The counterpart of Query: it sets the use state and clears the search texts, though the text
// stays visible in the boxes. 全部 passes an empty state.
void TFrmBaseClient::FilterUseState(const QString &state)
{
    m_searchTexts.clear();
    m_useState = state;
    fillList();
    if (!m_shown.isEmpty())
        grids[PageControl1->currentIndex()]->setCurrentIndex(Clients->index(0, 0));
    showCurrent();
}

// Selects the member whose card is swiped, searching all loaded rows and not just the visible
// ones.
void TFrmBaseClient::ReadCard()
{
    const QString text = swipeMemberCard ? swipeMemberCard(this, true, true, false) : QString();
    if (text.isEmpty())
        return;
    QList<QVariantMap> values;
    for (const Row &r : std::as_const(m_rows))
        values << r.v;
    // The values were collected in m_rows order, so the index found can be used for m_rows
    // directly.
    const int i = ClientFile::findByCard(values, text);
    if (i < 0) {
        Messenger::current().numbered(QStringLiteral("1167"), false, this);
        return;
    }
    // The card's owner may be hidden by a filter. Both filters are dropped so that the row is in
    // m_shown when indexOf looks for it below.
    if (!m_shown.contains(i)) {
        m_searchTexts.clear();
        m_useState.clear();
        fillList();
    }
    grids[PageControl1->currentIndex()]->setCurrentIndex(Clients->index(int(m_shown.indexOf(i)), 0));
    showCurrent();
}

// Links a card to the selected client in one of two ways: with a reader present a dialog writes
// the card, otherwise the swiped text is stored for the client. The client must be saved first,
// since both ways rely on its id or code.
void TFrmBaseClient::BindCard()
{
    if (!may(Rights::Save))
        return;
    const int i = currentRow();
    if (i < 0)
        return;
    if (m_rows[i].isNew) {
        Messenger::current().numbered(QStringLiteral("1168"), false, this);
        return;
    }
    const qint64 id = m_rows[i].v.value(QStringLiteral("Aut_ID")).toLongLong();
    if (readerPresent && readerPresent()) {
        if (writeCard && writeCard(this, m_db, m_rows[i].v.value(QStringLiteral("C_ID")).toString())) {
            // The card text is the client's Aut_ID; other pending edits stay.
            m_rows[i].v.insert(QStringLiteral("CCIP"), QString::number(id));
            // The refill drops the selection, so the client is selected again by id before its
            // details are shown.
            fillList();
            selectClient(id);
            showCurrent();
        }
        // Once a reader is present the swipe path is not tried, even if the write was cancelled or
        // failed.
        return;
    }
    const QString text = swipeMemberCard ? swipeMemberCard(this, false, true, false).trimmed() : QString();
    if (text.isEmpty())
        return;
    // Three outcomes are told apart: no value means the check itself failed, a true value means
    // another client has the card, and a false value means it is free. Only the last one goes on.
    const auto holder = ClientFile::cardHolder(m_db, text, id);
    if (!holder) {
        Messenger::current().numbered(QStringLiteral("1176"), false, this);
        return;
    }
    if (*holder) {
        Messenger::current().numbered(QStringLiteral("1173"), false, this);
        return;
    }
    // Replacing a card the client already has needs a confirmation; a first card does not.
    if (!m_rows[i].v.value(QStringLiteral("CCIP")).toString().trimmed().isEmpty()
        && !Messenger::current().numbered(QStringLiteral("1174"), true, this))
        return;
    const ClientResult r = ClientFile::bindCard(m_db, id, text, true);
    if (!r.error.isEmpty())
        qWarning("client file: %s", qPrintable(r.error));
    // Shown for success and failure alike, as the result carries the message for both.
    Messenger::current().numbered(r.messageId, false, this);
    if (!r.ok())
        return;
    // Brings the row in memory into line with what bindCard stored. Avoiding a full reload keeps
    // the pending edits of other rows.
    m_rows[i].v.insert(QStringLiteral("CCIP"), text);
    m_rows[i].v.insert(QStringLiteral("isShenHe"), 1);
    const int listRow = grids[PageControl1->currentIndex()]->currentIndex().row();
    if (listRow >= 0)
        fillRow(listRow);
    showCurrent();
}

// Opens the recharge dialog for a stored client that has a code. Pending changes on this row are
// refused first, because the reload afterwards would drop them.
void TFrmBaseClient::Recharge()
{
    if (!may(Rights::Add))
        return;
    if (currentHasPending()) {
        Messenger::current().numbered(QStringLiteral("1168"), false, this);
        return;
    }
    const int i = currentRow();
    if (i < 0 || m_rows[i].v.value(QStringLiteral("C_ID")).toString().isEmpty())
        return;
    const qint64 id = m_rows[i].v.value(QStringLiteral("Aut_ID")).toLongLong();
    if (!openRecharge) {
        Messenger::current().info(zq::core::ModuleDispatcher::notAvailableText(QStringLiteral("充值")), windowTitle());
        return;
    }
    openRecharge(this, id, RightsMask);
    // The dialog may have changed the balance, which is a read-only value here, so it has to be
    // read again.
    LoadPage(id);
}

// Follows the same steps as Recharge with another hook, and asks for the same Add right.
void TFrmBaseClient::Enquiry()
{
    if (!may(Rights::Add))
        return;
    if (currentHasPending()) {
        Messenger::current().numbered(QStringLiteral("1168"), false, this);
        return;
    }
    const int i = currentRow();
    if (i < 0 || m_rows[i].v.value(QStringLiteral("C_ID")).toString().isEmpty())
        return;
    const qint64 id = m_rows[i].v.value(QStringLiteral("Aut_ID")).toLongLong();
    if (!openEnquiry) {
        Messenger::current().info(zq::core::ModuleDispatcher::notAvailableText(QStringLiteral("储值查询")), windowTitle());
        return;
    }
    openEnquiry(this, id, RightsMask);
    LoadPage(id);
}

void TFrmBaseClient::PickEmployee()
{
    if (currentRow() < 0 || !pickEmployee)
        return;
    const qint64 id = pickEmployee(this, m_db);
    if (id <= 0)
        return;
    fieldEdited(QStringLiteral("B_EmployeeAut_ID"), id);
    // fieldEdited stores the id and refreshes the list, but the read-only name beside the button
    // changes only when the editors are filled again.
    showCurrent();
}

// Stores a photograph at once, without waiting for Save, so the client needs an id and a new row
// is turned away.
void TFrmBaseClient::ImportPhoto()
{
    const int i = currentRow();
    if (i < 0 || m_rows[i].isNew || !may(Rights::Save))
        return;
    const QString file = choosePhotoFile ? choosePhotoFile(this) : QString();
    if (file.isEmpty())
        return;
    QFile f(file);
    QPixmap check;
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    // An unreadable file leaves bytes empty, and a file that is no picture fails to decode; both
    // give the same message. The pixmap serves as a test only, and the file's own bytes are what
    // is stored.
    if (bytes.isEmpty() || !check.loadFromData(bytes)) {
        Messenger::current().numbered(QStringLiteral("1666"), false, this);
        return;
    }
    const ClientResult r = ClientFile::setPhoto(m_db, m_rows[i].v.value(QStringLiteral("Aut_ID")).toLongLong(), bytes);
    if (!r.ok()) {
        Messenger::current().numbered(r.messageId, false, this);
        return;
    }
    // Reads the photograph back from the database, so the user sees what was stored.
    showCurrent();
}

// Shows the agreements that showCurrent loaded for the selected client, without another database
// read.
void TFrmBaseClient::ShowAgreement()
{
    if (m_agreements.isEmpty()) {
        Messenger::current().numbered(QStringLiteral("1172"), false, this);
        return;
    }
    TFrmBase dlg(this);
    dlg.setObjectName(QStringLiteral("FrmBaseClientXY"));
    dlg.setWindowTitle(QStringLiteral("协议详细内容"));
    auto *layout = new QVBoxLayout(&dlg);
    auto *text = new QTextEdit(&dlg);
    text->setObjectName(QStringLiteral("memAgreement"));
    text->setReadOnly(true);
    QStringList lines;
    for (const QVariantMap &a : std::as_const(m_agreements))
        lines << QStringLiteral("协议号：%1  房台类型：%2  折扣：%3 / %4  金额：%5\n%6")
                     .arg(a.value("XYNo").toString(), a.value("TName").toString(), a.value("Pdiscount").toString(),
                          a.value("Zdiscount").toString(), a.value("YMoney").toString(), a.value("XYContent").toString());
    text->setPlainText(lines.join(QStringLiteral("\n\n")));
    layout->addWidget(text);
    auto *close = makeButton(&dlg, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, &dlg, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    dlg.resize(480, 320);
    dlg.exec();
}

// Needs the layout database and does nothing without it. The grid takes the layout again only when
// the dialog reports a change.
void TFrmBaseClient::Columns()
{
    if (!LayoutDb)
        return;
    const int page = PageControl1->currentIndex();
    if (zq::core::GridLayouts::ShowGridColumnDialog(*LayoutDb, layoutKey(page), IsAdmin, this))
        zq::core::GridLayouts::ApplyGridLayout(*LayoutDb, *grids[page], layoutKey(page));
}

void TFrmBaseClient::PrintDesign()
{
    // The right is checked before the hook, so a user without it gets the refusal message even if
    // no designer is set. PrintNow and Export keep the same order.
    if (may(Rights::Print) && openPrintDesigner)
        openPrintDesigner(this, ModuleTag, RightsMask);
}

void TFrmBaseClient::PrintNow()
{
    if (may(Rights::Print) && printWithDefaultTemplate)
        printWithDefaultTemplate(this, ModuleTag);
}

void TFrmBaseClient::Export(int kind)
{
    if (may(Rights::Export) && exportGrid)
        exportGrid(this, kind, grids[PageControl1->currentIndex()]);
}

// ---------------------------------------------------------------- persons of a group

void TFrmBaseClient::loadPersons()
{
    // Replaces the persons with those of the selected group. m_personsDirty holds row numbers and
    // m_personsOf the group's id, so they must be reset together with m_persons; old marks would
    // point at other people.
    const int i = currentRow();
    const qint64 id = i >= 0 ? m_rows[i].v.value(QStringLiteral("Aut_ID")).toLongLong() : 0;
    m_persons.clear();
    m_personsDirty.clear();
    m_personsDeleted.clear();
    m_personsOf = id;
    // An unsaved group has no persons to read. A failed read is reported and leaves an empty list.
    if (id > 0) {
        QString error;
        if (const auto rows = ClientFile::persons(m_db, id, &error))
            m_persons = *rows;
        else
            Messenger::current().error(error, windowTitle());
    }
    m_filling = true;
    Persons->setRowCount(0);
    for (const QVariantMap &p : std::as_const(m_persons)) {
        QList<QStandardItem *> row;
        for (int c = 0; c < Persons->columnCount(); ++c)
            row << new QStandardItem(p.value(Persons->headerData(c, Qt::Horizontal).toString()).toString());
        Persons->appendRow(row);
    }
    m_filling = false;
}

// Adds an empty person to both the data and the grid. The group must be saved first, because the
// person's entry carries the group's id.
void TFrmBaseClient::AddPerson()
{
    if (!may(Rights::Add))
        return;
    if (m_personsOf <= 0) {
        Messenger::current().numbered(QStringLiteral("1061"), false, this);
        return;
    }
    m_persons << QVariantMap{{QStringLiteral("Aut_ID"), 0}, {QStringLiteral("B_ClientAut_ID"), m_personsOf}};
    // Marked at once, so that Save includes the person even if no cell is filled in. With three
    // persons present the new one has index 3.
    m_personsDirty.insert(int(m_persons.size()) - 1);
    m_filling = true;
    QList<QStandardItem *> row;
    for (int c = 0; c < Persons->columnCount(); ++c)
        row << new QStandardItem;
    Persons->appendRow(row);
    m_filling = false;
    gridPersons->setCurrentIndex(Persons->index(Persons->rowCount() - 1, 0));
}

// Sends the marked persons of the group. Unlike the client Save it sends all values of a person,
// not just the changed ones. After a failure the marks stay, so the user can try again.
void TFrmBaseClient::SavePersons()
{
    if (!may(Rights::Save))
        return;
    if (m_personsOf <= 0)
        return;
    QList<ClientFile::PersonEdit> edits;
    for (int i : std::as_const(m_personsDirty)) {
        ClientFile::PersonEdit e;
        e.id = m_persons[i].value(QStringLiteral("Aut_ID")).toLongLong();
        e.values = m_persons[i];
        edits << e;
    }
    const ClientResult r = ClientFile::savePersons(m_db, m_personsOf, edits, m_personsDeleted);
    if (!r.error.isEmpty())
        qWarning("client file: %s", qPrintable(r.error));
    Messenger::current().numbered(r.messageId, false, this);
    // Reading again gives new persons their ids and clears the marks.
    if (r.ok())
        loadPersons();
}

void TFrmBaseClient::CancelPersons()
{
    // The reload itself is the undo: it clears the marks and takes the stored persons back.
    loadPersons();
}

// Removes a person after a confirmation. A stored person is deleted from the database at once,
// without waiting for the save button; one with id 0 is only dropped from memory.
void TFrmBaseClient::DeletePerson()
{
    if (!may(Rights::Delete))
        return;
    const int row = gridPersons->currentIndex().row();
    if (row < 0 || row >= m_persons.size())
        return;
    if (!Messenger::current().numbered(QStringLiteral("1665"), true, this))
        return;
    const qint64 id = m_persons[row].value(QStringLiteral("Aut_ID")).toLongLong();
    if (id > 0) {
        const ClientResult r = ClientFile::removePerson(m_db, id);
        if (!r.ok()) {
            Messenger::current().numbered(r.messageId, false, this);
            return;
        }
    }
    m_persons.removeAt(row);
    // The rows below the deleted one move up, so their marks must move too. Deleting row 2 with
    // marks {1, 2, 4} leaves {1, 3}.
    QSet<int> dirty;
    for (int d : std::as_const(m_personsDirty))
        if (d != row)
            dirty.insert(d > row ? d - 1 : d);
    m_personsDirty = dirty;
    m_filling = true;
    Persons->removeRow(row);
    m_filling = false;
}

// ---------------------------------------------------------------- registration

namespace zq::members {

// Registers the client file and TFrmBaseCreateVIP with the dispatcher. The create functions run
// later and return null if the data module or the shared settings do not exist at that time.
void registerClientWindows()
{
    using zq::core::DM;
    using zq::core::golPub;
    using zq::core::ModuleContext;
    using zq::core::ModuleDispatcher;
    ModuleDispatcher::registerModule(TFrmBaseClient::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        if (!DM || !golPub)
            return nullptr;
        auto *w = new TFrmBaseClient(DM->DBCon, ctx.owner);
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        // Points into DM, so DM must outlive the window: done still writes the layouts through
        // this pointer.
        w->LayoutDb = &DM->ConDit;
        w->IsAdmin = golPub->IsAdmin;
        w->DefaultPlan = golPub->disFAAut_ID;
        return w;
    }, [](QWidget *w) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->showMaximized();
        else
            w->showMaximized();
    });
    // No show function is given here, and the window is not set to delete itself on close, unlike
    // the client file.
    ModuleDispatcher::registerModule(TFrmBaseCreateVIP::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        if (!DM || !golPub)
            return nullptr;
        auto *w = new TFrmBaseCreateVIP(DM->DBCon, ctx.owner);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        w->OperatorName = golPub->OperatorName;
        return w;
    });
}

} // namespace zq::members

#include "moc_FrmBaseClient.cpp"
