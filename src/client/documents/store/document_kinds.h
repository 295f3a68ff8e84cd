#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumo::client::documents {

// One INSERT into the stock ledger per line of a fully audited document. Every member is an
// SQL expression over the master row M, the line D and the optional joined table L.
struct LedgerPosting {
    QString billType; // "'CS'", or a master column such as "M.DBTYPE"
    QString flag;     // "1", "-1", "CASE WHEN L.RKL THEN 1 ELSE -1 END"
    QString warehouse = QStringLiteral("M.CKID");
    QString quantity = QStringLiteral("D.SL");
    QString partner;  // CustVendID, or empty
    QString employee; // Employee, or empty
    QString f1;       // F1, or empty
    QString join;     // an extra join, e.g. the type table of other stock changes
    bool skipZeroQuantity = false;
};

// The running balance of a supplier or customer that a fully audited document moves:
// table.column += amount (an expression over M), for the partner M.<partnerColumn>.
struct PartnerBalance {
    QString table;
    QString partnerColumn;
    QString column;
    QString amount;
};

// The documents a payment or collection settles, one line each. What is still open on a source
// is its total less what was paid at once and what every settlement line naming it by number
// settled; returns count with the opposite sign.
struct SettledSource {
    QString table; // "CGSHZB"
    int sign = 1;  // -1 for returns
};
struct SettlementLines {
    QString partnerColumn; // of the sources and of the settling document: "GYSID"
    QString paidAtOnce;    // of the sources: "XFJE"
    QList<SettledSource> sources;
};

struct RequiredField {
    QString column;
    QString label; // shown as "'label'未录入, 请继续录入!"
};

// Immediate payment rules: a document with a non-zero amount in `amountColumn` needs a
// settlement method and an account; with a zero amount both are cleared.
struct SettlementRule {
    QString amountColumn;
    bool amountRequired = false; // payments: "结算金额不能为零!"
};

// Everything the document store knows about one kind of document. The windows add their header
// controls; numbering, saving, audit, the ledger and the balances follow from this description.
struct DocumentKind {
    QString key;         // the window's form name, e.g. "frmPurIn"
    QString caption;     // "采购入库单"
    QString masterTable; // "CGSHZB"
    QString lineTable;   // "CGSH"
    QString prefix;      // "CS"; empty for payments and collections
    QString objectName;  // rights, column layout: "mnuCgsh"
    QList<RequiredField> required;
    QList<QPair<QString, QString>> copyFields; // master column -> line column, besides ID -> ZBID
    bool linesRequired = true;
    QString lineKey;          // a line without it stops the save: HPID, SRZCLBID; payments none
    QString lineAmount;       // an expression over one line row: the line's part of the master total
    bool hasAuditName = true; // the master has AuditName
    QList<LedgerPosting> postings;
    std::optional<PartnerBalance> balance;
    std::optional<SettlementRule> settlement;
    std::optional<SettlementLines> settles = std::nullopt; // payments and collections
};

const QList<DocumentKind>& documentKinds();
// Throws std::out_of_range for an unknown key.
const DocumentKind& documentKind(const QString& key);

// Form names of the kinds this build offers windows for.
inline const QString kPurchaseReceipt = QStringLiteral("frmPurIn");
inline const QString kPurchaseReturn = QStringLiteral("frmPurOut");
inline const QString kPurchasePayment = QStringLiteral("frmCgfk");

} // namespace lumo::client::documents
