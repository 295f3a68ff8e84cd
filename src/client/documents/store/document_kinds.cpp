/*
 * Builds the fixed table of document kinds that the document store works from: one DocumentKind
 * per window form. Each kind gives its tables, numbering prefix, required fields, line rules, how
 * its lines are totalled, and the SQL fragments for its stock-ledger postings, partner balance and
 * settlement rules. Small helpers build the LedgerPosting values that kinds share. The table is
 * built once, on first use, and looked up by form name.
 */
#include "client/documents/store/document_kinds.h"

#include <stdexcept>

namespace lumo::client::documents {

namespace {

using Pairs = QList<QPair<QString, QString>>;

// Converts the UTF-8 literals, including the Chinese captions and labels, to QString.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Purchase and sales lines carry a tax rate in percent.
const QString kTaxedAmount = QStringLiteral("DJ * SL * (1 + COALESCE(NSL, 0) / 100.0)");
// Stock documents total DJ * SL with no tax. By contrast the taxed form above turns DJ 10, SL 3,
// NSL 13 into 10 * 3 * 1.13 = 33.9, and a NULL NSL counts as 0.
const QString kPlainAmount = QStringLiteral("DJ * SL");
// Cash, payment and collection lines hold their own amount in JE.
const QString kLineJE = QStringLiteral("JE");

// Date, warehouse and number are copied from the master onto every line when it is saved.
Pairs stockCopy()
{
    return {{s("RQ"), s("RQ")}, {s("CKID"), s("CKID")}, {s("DJBH"), s("DJBH")}};
}

// Bill type and flag are SQL text, so a literal type has to arrive already quoted, as in "'CS'".
LedgerPosting posting(const char* billType, const char* flag)
{
    LedgerPosting p;
    p.billType = s(billType);
    p.flag = s(flag);
    return p;
}

// Trade postings take partner and F1 from the given master columns, and the employee is always the
// master's salesman YWY.
LedgerPosting trade(const char* billType, const char* flag, const char* partner, const char* f1)
{
    LedgerPosting p = posting(billType, flag);
    p.partner = s(partner);
    p.employee = s("M.YWY");
    p.f1 = s(f1);
    return p;
}

// Stock documents credit the handler JSR instead of a salesman.
LedgerPosting withEmployee(LedgerPosting p)
{
    p.employee = s("M.JSR");
    return p;
}

// Each kind is given positionally in the order of DocumentKind's members. The last member,
// settles, is left at its default unless it is set explicitly, as for the purchase payment.
QList<DocumentKind> buildKinds()
{
    const RequiredField warehouse{s("CKID"), s("仓库")};
    const RequiredField supplier{s("GYSID"), s("供应商")};
    const RequiredField customer{s("KHID"), s("客户")};
    const RequiredField salesman{s("YWY"), s("业务员")};
    const RequiredField handler{s("JSR"), s("经手人")};

    QList<DocumentKind> kinds;
    // Kinds are kept in the order added, and documentKind searches them in that order.
    const auto add = [&kinds](DocumentKind kind) { kinds.append(std::move(kind)); };

    // Purchases: what is still owed to a supplier rises with a receipt, falls with a return
    // and a payment; what was paid at once (XFJE) is never owed.
    add({s("frmPurIn"),
         s("采购入库单"),
         s("CGSHZB"),
         s("CGSH"),
         s("CS"),
         s("mnuCgsh"),
         {supplier, warehouse, salesman},
         stockCopy(),
         true,
         s("HPID"),
         kTaxedAmount,
         true,
         {trade("'CS'", "1", "M.GYSID", "M.CGLX")},
         PartnerBalance{s("GYS"), s("GYSID"), s("QMJE"), s("COALESCE(M.JE, 0) - COALESCE(M.XFJE, 0)")},
         SettlementRule{s("XFJE"), false}});
    // A return mirrors a receipt with flag -1 and a negated balance change: JE 500 with XFJE 100
    // lowers the supplier's QMJE by 400 at final audit.
    add({s("frmPurOut"),
         s("采购退货单"),
         s("CGTHZB"),
         s("CGTH"),
         s("CT"),
         s("mnuCgth"),
         {supplier, warehouse, salesman},
         stockCopy(),
         true,
         s("HPID"),
         kTaxedAmount,
         true,
         {trade("'CT'", "-1", "M.GYSID", "M.THLX")},
         PartnerBalance{s("GYS"), s("GYSID"), s("QMJE"), s("-(COALESCE(M.JE, 0) - COALESCE(M.XFJE, 0))")},
         SettlementRule{s("XFJE"), false}});
    // Payments need no lines, post no stock and have no number prefix. Their supplier balance
    // falls by YFJE, and their settlement rule makes a zero amount a refusal.
    DocumentKind payment{s("frmCgfk"),
                         s("采购付款单"),
                         s("CGFKZB"),
                         s("CGFK"),
                         QString(),
                         s("mnuCgfk"),
                         {supplier},
                         {{s("RQ"), s("RQ")}},
                         false,
                         QString(),
                         kLineJE,
                         true,
                         {},
                         PartnerBalance{s("GYS"), s("GYSID"), s("QMJE"), s("-COALESCE(M.YFJE, 0)")},
                         SettlementRule{s("YFJE"), true}};
    // Returns are listed before receipts. openSettlementLines orders its rows by this index, and
    // that ordering is what lets returns be allocated first.
    payment.settles = SettlementLines{s("GYSID"), s("XFJE"), {{s("CGTHZB"), -1}, {s("CGSHZB"), 1}}};
    add(payment);

    // Sales: the ledger side only; customer balances come with the sales windows.
    add({s("frmSalOunt"),
         s("销售出库单"),
         s("XSKDZB"),
         s("XSKD"),
         s("XS"),
         s("mnuXskd"),
         {customer, warehouse, salesman},
         stockCopy(),
         true,
         s("HPID"),
         kTaxedAmount,
         true,
         {trade("'XS'", "-1", "M.KHID", "M.XSLX")},
         std::nullopt,
         std::nullopt});
    add({s("frmSalIn"),
         s("销售退货单"),
         s("XSTHZB"),
         s("XSTH"),
         s("XT"),
         s("mnuXsth"),
         {customer, warehouse, salesman},
         stockCopy(),
         true,
         s("HPID"),
         kTaxedAmount,
         true,
         {trade("'XT'", "1", "M.KHID", "M.THLX")},
         std::nullopt,
         std::nullopt});
    // Collections carry the payment rule but move no customer balance and settle no lines here.
    add({s("frmXssk"),
         s("销售收款单"),
         s("XSSKZB"),
         s("XSSK"),
         QString(),
         s("mnuXssk"),
         {customer},
         {{s("RQ"), s("RQ")}},
         false,
         QString(),
         kLineJE,
         true,
         {},
         std::nullopt,
         SettlementRule{s("YFJE"), true}});

    // Stock documents.
    add({s("frmStockLl"),
         s("领料单"),
         s("LLZB"),
         s("LL"),
         s("LL"),
         s("mnuLl"),
         {warehouse, handler},
         stockCopy(),
         true,
         s("HPID"),
         kPlainAmount,
         false,
         {withEmployee(posting("'LL'", "-1"))},
         std::nullopt,
         std::nullopt});
    add({s("frmStockTl"),
         s("退料单"),
         s("TLZB"),
         s("TL"),
         s("TL"),
         s("mnuTl"),
         {warehouse, handler},
         stockCopy(),
         true,
         s("HPID"),
         kPlainAmount,
         false,
         {withEmployee(posting("'TL'", "1"))},
         std::nullopt,
         std::nullopt});
    {
        // Stocktaking posts the counted quantity less the book quantity KCSL: counted 8 against
        // book 10 posts -2, and lines with no difference post nothing. The bill type comes from
        // the master, with 'PD' when it is NULL.
        LedgerPosting counted = posting("COALESCE(M.BillType, 'PD')", "1");
        counted.quantity = s("(D.SL - COALESCE(D.KCSL, 0))");
        counted.skipZeroQuantity = true;
        add({s("Frmpd"),
             s("盘点单"),
             s("KCPDZB"),
             s("KCPD"),
             s("PD"),
             s("mnuKcpd"),
             {warehouse},
             {{s("RQ"), s("RQ")}, {s("CKID"), s("CKID")}},
             true,
             s("HPID"),
             kPlainAmount,
             true,
             {counted},
             std::nullopt,
             std::nullopt});
    }
    // Products into the warehouse are numbered CP and posted as CP: the kind decides what is
    // posted, not the letters of the number.
    add({s("frmProductIn"),
         s("产品入库单"),
         s("CPJCZB"),
         s("CPJC"),
         s("CP"),
         s("mnuCpjc"),
         {warehouse, handler},
         stockCopy(),
         true,
         s("HPID"),
         kPlainAmount,
         false,
         {posting("'CP'", "1")},
         std::nullopt,
         std::nullopt});
    {
        // A transfer posts each line twice with the same quantity: into the receiving warehouse
        // DRCID with flag 1 and out of the sending warehouse DCCID with flag -1.
        LedgerPosting in = posting("COALESCE(M.DBTYPE, 'DB')", "1");
        in.warehouse = s("M.DRCID");
        LedgerPosting out = posting("COALESCE(M.DBTYPE, 'DB')", "-1");
        out.warehouse = s("M.DCCID");
        add({s("frmStockdb"),
             s("仓库调拨单"),
             s("CKDBZB"),
             s("CKDB"),
             s("DB"),
             s("mnuCkdb"),
             {{s("DCCID"), s("调出仓")}, {s("DRCID"), s("调入仓")}, handler},
             {{s("RQ"), s("RQ")}, {s("DCCID"), s("DCCID")}, {s("DRCID"), s("DRCID")}, {s("DJBH"), s("DJBH")}},
             true,
             s("HPID"),
             kPlainAmount,
             true,
             {in, out},
             std::nullopt,
             std::nullopt});
    }
    {
        // The direction comes from the joined type table: RKL true posts in, otherwise out. The
        // join text is appended after the master/line join.
        LedgerPosting other = posting("'QB'", "CASE WHEN L.RKL THEN 1 ELSE -1 END");
        other.join = s(" JOIN QTKCBDLX L ON M.QTKCBDLXID = L.ID");
        add({s("frmQtkcbd"),
             s("其它库存变动单"),
             s("QTKCBDZB"),
             s("QTKCBD"),
             s("QB"),
             s("mnuQtkcbd"),
             {warehouse, {s("QTKCBDLXID"), s("变动类型")}},
             {{s("RQ"), s("RQ")}, {s("CKID"), s("CKID")}, {s("CRLX"), s("CRLX")}},
             true,
             s("HPID"),
             kPlainAmount,
             true,
             {other},
             std::nullopt,
             std::nullopt});
    }

    // Cash documents move no stock.
    add({s("frmQtsr"),
         s("其它收入"),
         s("QTSRZB"),
         s("QTSR"),
         s("SR"),
         s("mnuQtsr"),
         {},
         {{s("RQ"), s("RQ")}},
         true,
         s("SRZCLBID"),
         kLineJE,
         true,
         {},
         std::nullopt,
         std::nullopt});
    // Expense lines are keyed and totalled like other income lines: SRZCLBID must be set, and each
    // line's JE is summed.
    add({s("frmFykz"),
         s("费用开支"),
         s("FYKZZB"),
         s("FYKZ"),
         s("KZ"),
         s("mnuFykz"),
         {},
         {{s("RQ"), s("RQ")}},
         true,
         s("SRZCLBID"),
         kLineJE,
         true,
         {},
         std::nullopt,
         std::nullopt});
    return kinds;
}

} // namespace

const QList<DocumentKind>& documentKinds()
{
    // Built on the first call only; initialisation of the local static is thread-safe.
    static const QList<DocumentKind> kinds = buildKinds();
    return kinds;
}

const DocumentKind& documentKind(const QString& key)
{
    // Linear search in build order; the first kind whose key matches is returned.
    for (const DocumentKind& kind : documentKinds()) {
        if (kind.key == key)
            return kind;
    }
    throw std::out_of_range("unknown document kind " + key.toStdString());
}

} // namespace lumo::client::documents
