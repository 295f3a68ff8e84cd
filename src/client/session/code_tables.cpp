/*
 * Maps a code combo box's component name to the caption of its Pub_Project node, and loads that
 * node's children as the box's items. FillCodeItems finds the node by TypeName and lists every row
 * whose ParentCode equals the node's ItemType. It runs on the caller's dataset through
 * FillStringsFromSQL, which leaves that dataset closed.
 */
#include "client/session/code_tables.h"

#include "client/session/data_helpers.h"

#include <QHash>

namespace lumo::client {

QString CodeTableCaption(const QString& componentName)
{
    // Built once on first use. Lookup is exact and case-sensitive, so "khfl" gives an empty
    // caption.
    static const QHash<QString, QString> captions = {
        {QStringLiteral("DW"), QStringLiteral("计量单位")},   {QStringLiteral("MZ"), QStringLiteral("民族")},
        {QStringLiteral("XL"), QStringLiteral("学历")},       {QStringLiteral("ZW"), QStringLiteral("职务")},
        {QStringLiteral("JSZC"), QStringLiteral("技术职称")}, {QStringLiteral("PYXS"), QStringLiteral("聘用形式")},
        {QStringLiteral("LYLY"), QStringLiteral("录用来源")}, {QStringLiteral("ZY"), QStringLiteral("专业")},
        {QStringLiteral("XLLB"), QStringLiteral("学历类别")}, {QStringLiteral("ZZMM"), QStringLiteral("政治面貌")},
        {QStringLiteral("KHFL"), QStringLiteral("客户分类")}, {QStringLiteral("KHDJ"), QStringLiteral("客户等级")},
        {QStringLiteral("KHLY"), QStringLiteral("客户来源")}, {QStringLiteral("KHZT"), QStringLiteral("客户状态")},
        {QStringLiteral("XYDJ"), QStringLiteral("信用等级")}, {QStringLiteral("HFJE"), QStringLiteral("回访结果")},
        {QStringLiteral("KHJD"), QStringLiteral("客户阶段")}, {QStringLiteral("JHJD"), QStringLiteral("机会阶段")},
        {QStringLiteral("YQJL"), QStringLiteral("预期机率")}, {QStringLiteral("JCXM"), QStringLiteral("奖惩项目")},
        {QStringLiteral("JCLX"), QStringLiteral("奖惩类型")}, {QStringLiteral("HTLX"), QStringLiteral("合同类型")},
        {QStringLiteral("HTZT"), QStringLiteral("合同状态")}, {QStringLiteral("PXXM"), QStringLiteral("培训项目")},
        {QStringLiteral("HDZS"), QStringLiteral("获得证书")}, {QStringLiteral("KPLX"), QStringLiteral("考评类型")},
        {QStringLiteral("KPDJ"), QStringLiteral("考评等级")},
    };
    return captions.value(componentName);
}

QStringList FillCodeItems(const QString& caption, ClientDataSet& work)
{
    QStringList items;
    // The caption is bound as a parameter, and the inner select picks the parent's ItemType by its
    // caption.
    FillStringsFromSQL(items,
                       QStringLiteral("select TypeName from Pub_Project where ParentCode = "
                                      "(select ItemType from Pub_Project where TypeName = ?)"),
                       work, {caption});
    return items;
}

bool CodeComboNeedsReload(int itemCount, const QString& caption)
{
    // The comparison is on exact text, so only the caption CodeTableCaption gives for "DW" reloads
    // on every call.
    return itemCount < 2 || caption == QLatin1String("计量单位");
}

} // namespace lumo::client
