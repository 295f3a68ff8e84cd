// The demonstration restaurant's back office: the ingredients it buys, two suppliers, a few
// customers and a month of purchase receipts, a return and a payment, with the stock ledger
// and the supplier balances that their audits wrote.

#include "server/schema/schema.h"

#include "server/engine/connection.h"

#include <QDate>
#include <QMap>

namespace lumo::schema {

namespace {

using server::engine::Connection;

// Writes the demonstration back office through the given connection. It adds suppliers and
// customers, eight ingredients appended after the existing goods, purchase receipts and a return
// with their lines, stock ledger rows for the audited documents, and one payment. BackOfficeWriter
// keeps running state across these steps: per-month document counters, per-prefix IDs, the first
// receipt and its total, and the amount each supplier is owed. write() must run its steps in
// order. Purchases need the first ingredient ID, the payment needs the first receipt, and balances
// and counters are written only after every document has added to them.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

struct Ingredient {
    const char* name;
    const char* unit;
    double price;
};

// An ingredient's position fixes its HP ID (the first ingredient ID plus its index) and its code,
// Y001 to Y008. Its price is used as the goods' JJ and JQJ and as the line price.
const Ingredient kIngredients[] = {
    {"猪肉", "斤", 14.0}, {"牛肉", "斤", 38.0},   {"草鱼", "斤", 9.5}, {"鸡蛋", "斤", 4.8},
    {"大米", "袋", 85.0}, {"食用油", "桶", 68.0}, {"青菜", "斤", 3.2}, {"啤酒", "箱", 45.0},
};

struct Line {
    int ingredient; // index into kIngredients
    double quantity;
};

struct Purchase {
    const char* prefix; // CS receipt, CT return
    int daysAgo;
    int supplier;
    bool audited;
    double paidAtOnce;
    std::initializer_list<Line> lines;
};

// With these rows, supplier 1 is owed 40×14+20×38+30×9.5+50×4.8 = 1845, plus 30×14+20×9.5+60×3.2 =
// 802. Taking off the 5×9.5 = 47.5 returned and the 500 paid leaves 2099.5. Supplier 2 is owed
// 6×85+4×68+10×45 = 1232 less the 300 paid at once, which is 932. The last receipt is not audited
// and adds nothing.
const Purchase kPurchases[] = {
    {"CS", 27, 1, true, 0.0, {{0, 40}, {1, 20}, {2, 30}, {3, 50}}},
    {"CS", 20, 2, true, 300.0, {{4, 6}, {5, 4}, {7, 10}}},
    {"CS", 12, 1, true, 0.0, {{0, 30}, {2, 20}, {6, 60}}},
    {"CT", 10, 1, true, 0.0, {{2, 5}}},
    {"CS", 2, 2, false, 0.0, {{4, 2}, {5, 1}}},
};

class BackOfficeWriter {
public:
    BackOfficeWriter(Connection& db, const QDate& today)
        : m_db(db)
        , m_today(today)
    {
    }

    void write()
    {
        writePartners();
        writeIngredients();
        for (const Purchase& p : kPurchases)
            writePurchase(p);
        writePayment();
        // QMJE is set to the accumulated balance only for suppliers that had an audited document
        // or the payment. Any other supplier keeps the 0 it was inserted with.
        for (auto it = m_payable.cbegin(); it != m_payable.cend(); ++it)
            m_db.execute(QStringLiteral("UPDATE GYS SET QMJE = ? WHERE ID = ?"), {it.value(), it.key()});
        // MaxNo stores the next number to issue, one past the last used, under the same
        // prefix-plus-month key that number() built.
        for (auto it = m_counters.cbegin(); it != m_counters.cend(); ++it)
            m_db.execute(QStringLiteral("INSERT INTO MaxBillNo (TableName, MaxNo) VALUES (?, ?)"),
                         {it.key(), it.value() + 1});
    }

private:
    // Supplier IDs 1 and 2 are the GYSID values that kPurchases and the payment refer to. Opening
    // and closing balances start at 0, and write() sets QMJE later.
    void writePartners()
    {
        const QString suppliers = QStringLiteral(
            "INSERT INTO GYS (ID, BH, MC, QC, LXR, DH, CZ, DZ, QCJE, YXJE, QMJE, ZT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
            "0, 0, 0, 0)");
        m_db.execute(suppliers, {1, u("0001"), u("鲜达食品"), u("鲜达食品有限公司"), u("陈经理"), u("010-66551234"),
                                 u("010-66551235"), u("农贸批发市场A区12号")});
        m_db.execute(suppliers, {2, u("0002"), u("金穗粮油"), u("金穗粮油贸易公司"), u("刘先生"), u("010-62227788"),
                                 u("010-62227789"), u("东郊粮库路6号")});
        const QString customers = QStringLiteral("INSERT INTO KH (ID, BH, MC, QC, DQID, LXR, DH, QCJE, YXJE, QMJE, ZT) "
                                                 "VALUES (?, ?, ?, ?, 1, ?, ?, 0, 0, 0, "
                                                 "0)");
        m_db.execute(customers, {1, u("0001"), u("星光科技"), u("星光科技有限公司"), u("周女士"), u("13800138011")});
        m_db.execute(customers, {2, u("0002"), u("华联商贸"), u("华联商贸公司"), u("吴经理"), u("13800138012")});
        m_db.execute(customers, {3, u("0003"), u("第一中学"), u("市第一中学"), u("郑老师"), u("13800138013")});
    }

    void writeIngredients()
    {
        // Category 9 is written both as an item type and as an HPLB row, and every ingredient is
        // inserted with HPLBID 9.
        m_db.execute(QStringLiteral("INSERT INTO Pub_ItemType (ItemType, TypeName, ParentCode, ZT, TypeCode) "
                                    "VALUES (9, ?, 0, 0, '9')"),
                     {u("原料")});
        m_db.execute(QStringLiteral("INSERT INTO HPLB (ID, MC) VALUES (9, ?)"), {u("原料")});
        // Ingredients take IDs after the largest existing HP ID, or start from 1 on an empty
        // table. After the demo menu with IDs 1 to 82, the first ingredient gets 83.
        m_firstIngredient = m_db.queryValue(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM HP")).toInt();
        int n = 0;
        for (const Ingredient& i : kIngredients) {
            // Each code is Y plus a three-digit number, so the first is Y001. The barcode is 69
            // followed by 1000 plus the index.
            const QString code = QStringLiteral("Y%1").arg(n + 1, 3, 10, QLatin1Char('0'));
            m_db.execute(QStringLiteral("INSERT INTO HP (ID, BH, BARCODE, HPLBID, PM, GG, DW, HPHSFFID, HPSXID, "
                                        "HPHSFSID, JJ, JJJ, JQJ, CKID, ZT, IsMaterial, IsProduct, ZJM, SX, XX) "
                                        "VALUES (?, ?, ?, 9, ?, '', ?, 1, 1, 1, ?, 0, ?, 1, 1, 1, 0, ?, 10, 200)"),
                         {m_firstIngredient + n, code, QStringLiteral("69%1").arg(1000 + n), u(i.name), u(i.unit),
                          i.price, i.price, code});
            ++n;
        }
    }

    // Numbers run per prefix and per calendar month, so the second CS document of a month ends in
    // 0002. The field width pads but does not cut, so a 10000th number would take five digits.
    QString number(const QString& prefix, const QDate& date)
    {
        const QString key = prefix + date.toString(QStringLiteral("yyyyMM"));
        const int n = ++m_counters[key];
        return key + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
    }

    void writePurchase(const Purchase& p)
    {
        const bool receipt = QLatin1String(p.prefix) == QLatin1String("CS");
        const QDate date = m_today.addDays(-p.daysAgo);
        const QString rq = date.toString(Qt::ISODate);
        const QString djbh = number(u(p.prefix), date);
        // IDs count separately per prefix, so receipts and returns each start at ID 1 in their own
        // master table, and their lines point back to it through ZBID.
        const int id = ++m_ids[u(p.prefix)];
        double total = 0;
        for (const Line& line : p.lines)
            total += line.quantity * kIngredients[line.ingredient].price;
        // Only the first receipt in kPurchases is remembered, because the payment settles against
        // it.
        if (receipt && m_firstReceipt.isEmpty()) {
            m_firstReceipt = djbh;
            m_firstReceiptTotal = total;
        }
        // Gives the document's direction: stock and the supplier's balance go up for a receipt and
        // down for a return.
        const int flag = receipt ? 1 : -1;
        if (receipt) {
            // The receipt's CGLX, SFKFSID and ZHID depend only on whether anything was paid at
            // once. An unaudited document gets uFlag 0 and an empty AuditName.
            m_db.execute(
                QStringLiteral("INSERT INTO CGSHZB (ID, DJBH, RQ, GYSID, CKID, CGLX, SFKFSID, ZHID, FPLX, BZ, "
                               "CZY, uFlag, YWY, JE, XFJE, YFJE, AuditName) VALUES (?, ?, ?, ?, 1, ?, ?, ?, 1, "
                               "?, ?, ?, ?, ?, ?, 0, ?)"),
                {id, djbh, rq, p.supplier, p.paidAtOnce > 0 ? 1 : 2, p.paidAtOnce > 0 ? 1 : 0, p.paidAtOnce > 0 ? 1 : 0,
                 u("日常采购"), u("管理员"), p.audited ? 1 : 0, u("王强"), total, p.paidAtOnce,
                 p.audited ? u("管理员") : QString()});
        } else {
            m_db.execute(QStringLiteral("INSERT INTO CGTHZB (ID, DJBH, RQ, GYSID, CKID, THLX, SFKFSID, ZHID, BZ, CZY, "
                                        "uFlag, YWY, JE, XFJE, YFJE, AuditName) VALUES (?, ?, ?, ?, 1, 1, 0, 0, ?, ?, "
                                        "?, ?, ?, 0, 0, ?)"),
                         {id, djbh, rq, p.supplier, u("草鱼不新鲜退回"), u("管理员"), p.audited ? 1 : 0, u("王强"),
                          total, p.audited ? u("管理员") : QString()});
        }
        int hh = 0;
        for (const Line& line : p.lines) {
            const double price = kIngredients[line.ingredient].price;
            const int goods = m_firstIngredient + line.ingredient;
            ++hh;
            // The lines table is chosen by writing CGSH or CGTH into the statement. HH numbers the
            // lines from 1 within each document.
            m_db.execute(QStringLiteral("INSERT INTO %1 (ZBID, HH, RQ, CKID, HPID, SL, DJ, NSL, DJBH) "
                                        "VALUES (?, ?, ?, 1, ?, ?, ?, 0, ?)")
                             .arg(receipt ? u("CGSH") : u("CGTH")),
                         {id, hh, rq, goods, line.quantity, price, djbh});
            // Stock ledger rows are written only for audited documents, so the unaudited receipt
            // leaves stock untouched.
            if (!p.audited)
                continue;
            m_db.execute(
                QStringLiteral("INSERT INTO Inv_ItemList (RQ, BillType, Flag, DJBH, HPID, HH, SL, DJ, JE, "
                               "CustVendID, Employee, CKID, F1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"),
                {rq, u(p.prefix), flag, djbh, goods, hh, line.quantity, price, line.quantity * price, p.supplier,
                 u("王强"), receipt ? 2 : 1});
        }
        // A receipt adds its total less what was paid at once, and a return subtracts its total.
        // Supplier 2's receipt, for example, adds 1232 − 300 = 932.
        if (p.audited)
            m_payable[p.supplier] += flag * (total - p.paidAtOnce);
    }

    // Pays 500 against the first receipt's 1845 to supplier 1, dated five days back. With an empty
    // prefix, its number is just the month and four digits, counted apart from receipts and
    // returns.
    void writePayment()
    {
        const QDate date = m_today.addDays(-5);
        const QString djbh = number(QString(), date);
        const double settled = 500.0;
        m_db.execute(
            QStringLiteral("INSERT INTO CGFKZB (ID, DJBH, RQ, GYSID, FKLX, SFKFSID, ZHID, PH, SYJY, JE, CZY, "
                           "uFlag, FKJE, YFJE, ZKJE, ZK, AuditName) VALUES (1, ?, ?, 1, 1, 1, 1, ?, 0, ?, ?, 1, "
                           "?, ?, 0, 100, ?)"),
            {djbh, date.toString(Qt::ISODate), u("支付上月货款"), m_firstReceiptTotal, u("管理员"), settled, settled,
             u("管理员")});
        // One line per settled document: its total, what was settled before, what this payment settles.
        m_db.execute(QStringLiteral("INSERT INTO CGFK (ZBID, HH, RQ, SRCBillNo, SRCNO, SRCRQ, DDID, JE, YFJE, FKJE) "
                                    "VALUES (1, 1, ?, ?, ?, ?, 1, ?, 0, ?)"),
                     {date.toString(Qt::ISODate), m_firstReceipt, m_firstReceipt,
                      m_today.addDays(-27).toString(Qt::ISODate), m_firstReceiptTotal, settled});
        // Lowers supplier 1's balance by the payment, so the QMJE written later is net of it.
        m_payable[1] -= settled;
    }

    Connection& m_db;
    QDate m_today;
    // writeIngredients() replaces this value before any purchase reads it.
    int m_firstIngredient = 1;
    QString m_firstReceipt;
    double m_firstReceiptTotal = 0;
    QMap<QString, int> m_counters; // prefix + yyyyMM -> last number used
    QMap<QString, int> m_ids;      // prefix -> last ID used
    QMap<int, double> m_payable;   // supplier -> amount owed
};

} // namespace

// Runs inside whatever transaction the caller holds; addDemoData calls it inside its own.
void addDemoBackOffice(Connection& db, const QDate& today)
{
    BackOfficeWriter(db, today).write();
}

} // namespace lumo::schema
