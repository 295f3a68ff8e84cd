// Rows a new account set needs before anyone could have written them: the administrator, the
// company settings, the rights model's function tree and operations, the code lists, the costing
// rows and the member settings.

#include "server/schema/table_def.h"

#include "server/database/password_hash.h"
#include "server/engine/connection.h"

namespace lumo::schema::detail {

namespace {

using server::engine::Connection;

struct SeedSet {
    QString table;
    QStringList columns;
    // The first `identityColumns` columns identify a row; 0 means "only into an empty table".
    int identityColumns = 1;
    // Initial content goes only into a table created in this run; the other rows are ensured on
    // every upgrade because the program relies on them.
    bool initialContent = false;
    QList<QVariantList> rows;
};

QStringList cols(const char* list)
{
    QStringList result = QString::fromUtf8(list).split(QLatin1Char(','));
    for (QString& c : result)
        c = c.trimmed();
    return result;
}

QVariant text(const char* value)
{
    return QString::fromUtf8(value);
}

QList<QVariantList> menuRows()
{
    // Top-level menus at level 0, their commands at level 1 (the rights list indents by level).
    struct Item {
        const char* name;
        const char* caption;
        int level;
    };
    const Item items[] = {
        {"menuFile", "文件", 0},          {"mnuUser", "用户管理", 1},         {"Password_mnu", "更换密码", 1},
        {"mnuSystemSet", "系统设置", 1},  {"mnuAcount", "帐套管理", 1},       {"mnuPopedom", "权限设置", 1},
        {"mnuJournal", "操作日志", 1},    {"menuCust", "宾客管理", 0},        {"menuCust_JZ", "顾客结账", 1},
        {"menuCust_XF", "增加消费", 1},   {"menuCust_KD", "顾客开单", 1},     {"menuCust_Ghct", "房台更换", 1},
        {"menuCust_HB", "合并账单", 1},   {"menuCust_CF", "拆分账单", 1},     {"menuCust_Ck", "快餐外卖", 1},
        {"menuCust_GZJS", "挂账结算", 1}, {"menuCust_YD", "预定管理", 1},     {"menuCust_HY", "会员管理", 1},
        {"menuYysz", "营业设置", 0},      {"menuYysz_House", "房台设置", 1},  {"menuYysz_JC", "酒菜设置", 1},
        {"menuYysz_XX", "选项...", 1},    {"menuTJ", "营业查询", 0},          {"menuTJ_day", "日营业查询", 1},
        {"menuTJ_JZD", "结账单查询", 1},  {"menuTJ_JCPH", "菜品消费排行", 1},
    };
    QList<QVariantList> rows;
    int index = 1;
    for (const Item& item : items) {
        const bool isParent = item.level == 0;
        rows.append({text(item.name), text(item.caption), item.level, index++, isParent ? 1 : 0});
    }
    return rows;
}

QList<QVariantList> functionTreeRows()
{
    // Groups carry no object; their children are the main-menu commands that rights act on
    // and the document windows by their object names.
    struct Node {
        const char* no;
        const char* name;
        const char* type;
        const char* object;
    };
    const Node nodes[] = {
        {"01", "系统管理", "", ""},
        {"0101", "用户管理", "Menu", "mnuUser"},
        {"0102", "系统设置", "Menu", "mnuSystemSet"},
        {"0103", "帐套管理", "Menu", "mnuAcount"},
        {"0104", "权限设置", "Menu", "mnuPopedom"},
        {"0105", "操作日志", "Menu", "mnuJournal"},
        {"02", "采购管理", "", ""},
        {"0201", "采购入库单", "Bill", "mnuCgsh"},
        {"0202", "采购退货单", "Bill", "mnuCgth"},
        {"0203", "采购付款单", "Bill", "mnuCgfk"},
        {"03", "销售管理", "", ""},
        {"0301", "销售出库单", "Bill", "mnuXskd"},
        {"0302", "销售退货单", "Bill", "mnuXsth"},
        {"0303", "销售收款单", "Bill", "mnuXssk"},
        {"04", "库存管理", "", ""},
        {"0401", "领料单", "Bill", "mnuLl"},
        {"0402", "退料单", "Bill", "mnuTl"},
        {"0403", "盘盈盘亏调整单", "Bill", "mnuKcpd"},
        {"0404", "产品进仓单", "Bill", "mnuCpjc"},
        {"0405", "仓库调拨单", "Bill", "mnuCkdb"},
        {"0406", "其它库存变动", "Bill", "mnuQtkcbd"},
        {"05", "资金管理", "", ""},
        {"0501", "其它收入", "Bill", "mnuQtsr"},
        {"0502", "费用开支", "Bill", "mnuFykz"},
        // The front desk's steps that carry money: the server checks them.
        {"06", "前台收银", "", ""},
        {"0601", "顾客结账", "Menu", "menuCust_JZ"},
        {"0602", "挂账结算", "Menu", "menuCust_GZJS"},
        {"0603", "会员管理", "Menu", "menuCust_HY"},
    };
    QList<QVariantList> rows;
    for (const Node& node : nodes) {
        const QString no = QString::fromUtf8(node.no);
        const QString parent = no.size() > 2 ? no.left(2) : QString();
        rows.append({no, text(node.name), parent, text(node.type), text(node.object)});
    }
    return rows;
}

// Operations per object type. Audit level 1 comes with the database; the system settings add
// levels 2..N under IndexNo "04" + k and delete them again by that prefix, so level 1 must not
// use it.
QList<QVariantList> functionItemRows()
{
    // ObjectType, FuncItemNo, IndexNo, FuncItemName, PrevItemNo, FuncItemDesc.
    return {
        {text("Bill"), text("Insert"), text("01"), text("新增"), QString(), text("新增单据")},
        {text("Bill"), text("Delete"), text("02"), text("删除"), QString(), text("删除单据")},
        {text("Bill"), text("Auditing1"), text("03"), text("一审"), QString(), text("第一级审核")},
        {text("Bill"), text("UnAudit"), text("05"), text("反审"), QString(), text("取消审核")},
        {text("Bill"), text("Print"), text("06"), text("打印"), QString(), text("打印单据")},
        {text("Menu"), text("Open"), text("01"), text("使用"), QString(), text("打开窗口")},
    };
}

QList<QVariantList> actionRows()
{
    const char* const actions[] = {"Action_Cust_JZ", "Action_Cust_XF", "Action_Cust_KD", "Action_Cust_Ghct",
                                   "Action_Cust_HB", "Action_Cust_CF", "Action_Cust_KC", "Action_Cust_GZJS"};
    QList<QVariantList> rows;
    for (const char* action : actions)
        rows.append({text("menuCust"), text(action)});
    return rows;
}

std::vector<SeedSet> seedSets()
{
    std::vector<SeedSet> sets;
    sets.push_back(
        {QStringLiteral("AppUser"),
         cols("uCode, ID, uName, uPassword, gID, gName"),
         1,
         false,
         {{text("SYS"), 1, text("管理员"), server::database::hashPassword(QString()), QString(), QString()}}});
    sets.push_back(
        {QStringLiteral("CompanyInfo"),
         cols("fAccountID, fCompanyName, fNatureMoney, fDefaultPrice, fversion, fAuditNum, fZK, "
              "fExcelPageSetup, fIsFSCK, fBoolean1, fBoolean2, fBoolean3"),
         0,
         false,
         {{1, text("我的餐厅"), text("人民币"), 1, text("V1.6"), 1, 1.0, text("1.5,1.5,1,1,0.5,0.5"), 0, 0, 0, 0}}});
    sets.push_back(
        {QStringLiteral("AppMenu"), cols("mName, mCaption, mLevel, mIndex, mIsParent"), 1, false, menuRows()});
    sets.push_back({QStringLiteral("AppAction"), cols("mName, aName"), 2, false, actionRows()});
    sets.push_back({QStringLiteral("Sys_FuncTree_ERP"),
                    cols("FuncNodeNo, FuncNodeName, PrevNodeNo, ObjectType, ObjectName"), 1, false,
                    functionTreeRows()});
    sets.push_back({QStringLiteral("Sys_FuncItem"),
                    cols("ObjectType, FuncItemNo, IndexNo, FuncItemName, PrevItemNo, FuncItemDesc"), 2, false,
                    functionItemRows()});
    // Departments: the root (ID 1) cannot be deleted and anchors every group's data scope.
    sets.push_back({QStringLiteral("BM"), cols("ID, ParentCode, MC, ZT"), 1, false, {{1, 0, text("总部"), 0}}});
    sets.push_back({QStringLiteral("DQ"), cols("ID, ParentCode, MC, ZT"), 1, true, {{1, 0, text("所有地区"), 0}}});
    // Goods kinds (HPSXID copies LB) and cost accounting modes; new goods default to 1 and 1.
    sets.push_back({QStringLiteral("HPHSFF"),
                    cols("ID, MC, LB"),
                    1,
                    false,
                    {{1, text("库存商品"), 1},
                     {2, text("服务/劳务"), 2},
                     {3, text("其它收入"), 3},
                     {4, text("其它支出"), 4},
                     {5, text("折扣"), 5}}});
    sets.push_back({QStringLiteral("HPHSFS"),
                    cols("ID, MC, S1"),
                    1,
                    false,
                    {{1, text("移动加权平均"), text("YDJQPJ")}, {2, text("最近采购价"), text("ZJCGJ")}}});
    sets.push_back({QStringLiteral("VipSet"), cols("ID, VipJF"), 1, false, {{1, 1.0}}});
    sets.push_back({QStringLiteral("ZH"), cols("ID, MC, YHL, QCJE, QMJE"), 1, true, {{1, text("现金"), 0, 0.0, 0.0}}});
    sets.push_back({QStringLiteral("SFKFS"), cols("ID, MC, ZHID"), 1, true, {{1, text("现金"), 1}}});
    QList<QVariantList> units;
    for (const char* unit :
         {"份", "盘", "例", "只", "条", "碗", "杯", "瓶", "听", "扎", "壶", "斤", "个", "位", "打", "箱"})
        units.append({text(unit)});
    sets.push_back({QStringLiteral("CYJSDW"), cols("MC"), 1, true, units});
    return sets;
}

bool rowExists(Connection& db, const SeedSet& set, const QVariantList& row)
{
    if (set.identityColumns == 0)
        return db.queryValue(QStringLiteral("SELECT count(*) FROM %1").arg(set.table)).toLongLong() > 0;
    QStringList conditions;
    QVariantList params;
    for (int i = 0; i < set.identityColumns; ++i) {
        conditions.append(set.columns.at(i) + QStringLiteral(" = ?"));
        params.append(row.at(i));
    }
    const QString sql =
        QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(set.table, conditions.join(QStringLiteral(" AND ")));
    return db.queryValue(sql, params).toLongLong() > 0;
}

void insertRow(Connection& db, const QString& table, const QStringList& columns, QVariantList row,
               const QString& integerKey)
{
    // A record key already used by another row (a user added it before this row was seeded)
    // moves the seed row to max + 1, as clients allocate keys.
    const qsizetype keyIndex = integerKey.isEmpty() ? -1 : columns.indexOf(integerKey);
    if (keyIndex >= 0) {
        const QString taken = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(table, integerKey);
        if (db.queryValue(taken, {row.at(keyIndex)}).toLongLong() > 0) {
            row[keyIndex] =
                db.queryValue(QStringLiteral("SELECT ifnull(max(%1), 0) + 1 FROM %2").arg(integerKey, table));
        }
    }
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
               row);
}

// Code lists: a root, groups, lists named by their captions, and the lists' values. Windows
// find a list by its caption and its values as the list's children; names are unique across
// the whole table.
struct CodeList {
    const char* group;
    const char* caption;
    const char* values; // separated by "|"
};

const CodeList kCodeLists[] = {
    {"常用基本信息", "计量单位", "份|盘|例|只|条|碗|杯|瓶|听|扎|壶|斤|个|位|打|箱"},
    {"人事管理", "民族", "汉族|回族|满族|壮族|蒙古族|藏族|维吾尔族|苗族|土家族|朝鲜族"},
    {"人事管理", "学历", "小学|初中|高中|中专|大专|本科|硕士|博士"},
    {"人事管理", "职务", "总经理|经理|主管|领班|服务员|厨师长|厨师|收银员|采购员"},
    {"人事管理", "技术职称", "初级职称|中级职称|高级职称"},
    {"人事管理", "聘用形式", "正式|试用|临时|兼职"},
    {"人事管理", "录用来源", "社会招聘|校园招聘|内部推荐"},
    {"人事管理", "专业", "烹饪|酒店管理|财务会计|市场营销"},
    {"人事管理", "学历类别", "全日制|成人教育|自学考试"},
    {"人事管理", "政治面貌", "群众|共青团员|中共党员"},
    {"人事管理", "奖惩项目", "全勤奖|优秀员工|迟到|旷工"},
    {"人事管理", "奖惩类型", "奖励|处罚"},
    {"人事管理", "合同类型", "固定期限合同|无固定期限合同|劳务合同"},
    {"人事管理", "合同状态", "执行中|已到期|已解除"},
    {"人事管理", "培训项目", "服务礼仪|食品安全|消防安全"},
    {"人事管理", "获得证书", "健康证|厨师证|上岗证"},
    {"人事管理", "考评类型", "月度考评|年度考评"},
    {"人事管理", "考评等级", "优秀|良好|合格|不合格"},
    {"客户管理", "客户分类", "企业客户|个人客户"},
    {"客户管理", "客户等级", "普通客户|重要客户|贵宾客户"},
    {"客户管理", "客户来源", "朋友介绍|网络推广|广告宣传|老客户"},
    {"客户管理", "客户状态", "潜在客户|正式客户|流失客户"},
    {"客户管理", "信用等级", "信用良好|信用一般|信用较差"},
    {"客户管理", "回访结果", "满意|基本满意|不满意"},
    {"客户管理", "客户阶段", "初次接触|意向明确|已成交"},
    {"客户管理", "机会阶段", "发现需求|方案报价|商务谈判|赢单|丢单"},
    {"客户管理", "预期机率", "10%|30%|50%|80%|100%"},
};

void ensureCodeNode(Connection& db, const QString& name, const QVariant& parentCode, int& nextPreferred)
{
    const int preferred = nextPreferred++;
    if (db.queryValue(QStringLiteral("SELECT count(*) FROM Pub_Project WHERE TypeName = ?"), {name}).toLongLong() > 0)
        return;
    insertRow(db, QStringLiteral("Pub_Project"), cols("ItemType, TypeName, ParentCode, ZT"),
              {preferred, name, parentCode, 0}, QStringLiteral("ItemType"));
}

QVariant codeNodeKey(Connection& db, const QString& name)
{
    return db.queryValue(QStringLiteral("SELECT ItemType FROM Pub_Project WHERE TypeName = ?"), {name});
}

void insertCodeLists(Connection& db, bool withValues)
{
    // Keys are handed out in walking order, so a new account set always gets the same numbers.
    int next = 1;
    const QString root = QStringLiteral("基本资料");
    ensureCodeNode(db, root, 0, next);
    QStringList groups;
    for (const CodeList& list : kCodeLists) {
        const QString group = QString::fromUtf8(list.group);
        if (!groups.contains(group))
            groups.append(group);
    }
    for (const QString& group : groups)
        ensureCodeNode(db, group, codeNodeKey(db, root), next);
    for (const CodeList& list : kCodeLists) {
        const QString caption = QString::fromUtf8(list.caption);
        ensureCodeNode(db, caption, codeNodeKey(db, QString::fromUtf8(list.group)), next);
        const QStringList values = QString::fromUtf8(list.values).split(QLatin1Char('|'));
        if (!withValues) {
            next += int(values.size());
            continue;
        }
        const QVariant listKey = codeNodeKey(db, caption);
        for (const QString& value : values)
            ensureCodeNode(db, value, listKey, next);
    }
}

} // namespace

void insertAccountSeedRows(Connection& db, const QStringList& createdTables)
{
    const std::vector<TableSpec> tables = accountTables();
    for (const SeedSet& set : seedSets()) {
        if (set.initialContent && !createdTables.contains(set.table, Qt::CaseInsensitive))
            continue;
        const TableSpec* spec = findTable(tables, set.table);
        QString integerKey = spec ? parseTable(*spec).integerKey() : QString();
        // Identity by the record key itself must not move the row.
        if (set.identityColumns > 0 && set.columns.first().compare(integerKey, Qt::CaseInsensitive) == 0)
            integerKey.clear();
        for (const QVariantList& row : set.rows) {
            if (!rowExists(db, set, row))
                insertRow(db, set.table, set.columns, row, integerKey);
        }
    }
    insertCodeLists(db, createdTables.contains(QStringLiteral("Pub_Project"), Qt::CaseInsensitive));
}

} // namespace lumo::schema::detail
