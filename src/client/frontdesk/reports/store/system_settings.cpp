/*
 * Holds the system-settings logic that needs no dialog: the audit levels as rights items, the
 * page-margin text, the document date range kept in SystemSet.ini, and the statements that save
 * company settings. saveSettingsStatements builds the whole save as one ordered list of
 * statements, optionally replacing the audit items first. saveSettings hands that list to
 * runBatch.
 */
#include "client/frontdesk/reports/store/system_settings.h"

#include "client/session/client_settings.h"
#include "client/session/data_helpers.h"
#include "client/session/guarded_batch.h"

#include <QSettings>

#include <algorithm>

namespace lumo::client::systemset {

QList<AuditItem> auditItems(int levels)
{
    QList<AuditItem> items;
    // Level 1 needs no item, so k runs from 1 to levels - 1 and names level k + 1; levels of 1 or
    // less give none. Example: 3 levels give "041" with "Auditing2", and "042" with "Auditing3".
    for (int k = 1; k < levels; ++k) {
        // The numeral of the level is one digit: level 10 becomes "0审", as the rights model names it.
        items.append({QStringLiteral("04") + QString::number(k), QStringLiteral("Auditing%1").arg(k + 1),
                      NumberWord(QString::number(k + 1)) + QStringLiteral("审")});
    }
    return items;
}

std::optional<QStringList> marginsFromPageSetup(const QString& text)
{
    const std::optional<QStringList> parts = SplitString(text, QStringLiteral(","));
    // At least six parts are needed and only the first six are kept: five parts give nothing,
    // seven give the first six.
    if (!parts || parts->size() <= 5)
        return std::nullopt;
    return parts->mid(0, 6);
}

QString pageSetupText(const QStringList& margins)
{
    // The inverse of marginsFromPageSetup, producing the stored text.
    return margins.join(QLatin1Char(','));
}

QString systemSetPath()
{
    return systemFolder() + QStringLiteral("/SystemSet.ini");
}

DocumentDateRange readDocumentDateRange(const QString& path, const QDate& today)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("CurrentWork"));
    DocumentDateRange range;
    // Out-of-range values are clamped: a stored Day of 45 reads as 30, and a negative ItemIndex
    // reads as 0. A missing or unreadable date falls back to today.
    range.itemIndex = std::clamp(ini.value(QStringLiteral("ItemIndex"), 0).toInt(), 0, 4);
    range.day = std::clamp(ini.value(QStringLiteral("Day"), 1).toInt(), 1, 30);
    const QDate a = QDate::fromString(ini.value(QStringLiteral("DateA")).toString(), Qt::ISODate);
    const QDate b = QDate::fromString(ini.value(QStringLiteral("DateB")).toString(), Qt::ISODate);
    range.dateA = a.isValid() ? a : today;
    range.dateB = b.isValid() ? b : today;
    return range;
}

void writeDocumentDateRange(const QString& path, const DocumentDateRange& range)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("CurrentWork"));
    ini.setValue(QStringLiteral("ItemIndex"), range.itemIndex);
    ini.setValue(QStringLiteral("Day"), range.day);
    ini.setValue(QStringLiteral("DateA"), range.dateA.toString(Qt::ISODate));
    ini.setValue(QStringLiteral("DateB"), range.dateB.toString(Qt::ISODate));
    ini.endGroup();
    // sync forces the write here instead of leaving it for later.
    ini.sync();
}

const QStringList& companyInfoFields()
{
    // The only columns saveSettings can write. The update's column names come from this list,
    // while the map supplies values only.
    static const QStringList fields = {
        QStringLiteral("fCompanyName"), QStringLiteral("fLawMan"),    QStringLiteral("fAddress"),
        QStringLiteral("fWhich"),       QStringLiteral("fTel"),       QStringLiteral("fPostCode"),
        QStringLiteral("fHomePage"),    QStringLiteral("fIsOrderKC"), QStringLiteral("fAuditNum"),
        QStringLiteral("fZK"),          QStringLiteral("fIsFSCK"),    QStringLiteral("fBoolean1"),
        QStringLiteral("fBoolean2"),    QStringLiteral("fBoolean3"),  QStringLiteral("fExcelPageSetup"),
        QStringLiteral("HP_SX1"),       QStringLiteral("HP_SX2"),     QStringLiteral("HP_SX3"),
        QStringLiteral("HP_SX4"),       QStringLiteral("HP_SX5"),
    };
    return fields;
}

QList<BatchStatement> saveSettingsStatements(const QVariantMap& company, std::optional<int> newAuditLevels)
{
    QList<BatchStatement> statements;
    if (newAuditLevels) {
        // With a new level count, the condition on Inv_ItemList is placed ahead of the delete and
        // the inserts of the 04 items.
        statements.append(requireCondition(QStringLiteral("not exists (select 1 from Inv_ItemList)"), {}, kAuditReset));
        // Every existing audit item is removed before the new set is inserted, so lowering the
        // count leaves no old levels behind.
        statements.append({QStringLiteral("delete from Sys_FuncItem where IndexNo like '04%'"), {}});
        for (const AuditItem& item : auditItems(*newAuditLevels)) {
            statements.append(
                {QStringLiteral("insert into Sys_FuncItem (ObjectType, IndexNo, FuncItemNo, FuncItemName) "
                                "values ('Bill', ?, ?, ?)"),
                 {item.indexNo, item.funcItemNo, item.name}});
        }
    }
    QStringList assignments;
    QVariantList values;
    // Fields are taken in list order, and only when present in the map. A map holding fZK and fTel
    // gives "update CompanyInfo set fTel = ?, fZK = ?". An empty map adds no update.
    for (const QString& field : companyInfoFields()) {
        if (!company.contains(field))
            continue;
        assignments.append(field + QStringLiteral(" = ?"));
        values.append(company.value(field));
    }
    if (!assignments.isEmpty())
        statements.append({QStringLiteral("update CompanyInfo set ") + assignments.join(QStringLiteral(", ")), values});
    return statements;
}

void saveSettings(ServerConnection& connection, const QVariantMap& company, std::optional<int> newAuditLevels)
{
    // The statements run as one batch, in the order built above.
    runBatch(connection, saveSettingsStatements(company, newAuditLevels));
}

} // namespace lumo::client::systemset
