#pragma once

#include "client/documents/store/document_kinds.h"
#include "client/session/batch.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace lumo::client {
class ServerConnection;
}

namespace lumo::client::documents {

// The words and refusals of documents, defined once.
namespace texts {
inline const QString draft = QStringLiteral("草稿");
inline const QString audited = QStringLiteral("已审核");
inline const QString noLines = QStringLiteral("单据明细为空，不能保存！");
inline const QString deleteAudited = QStringLiteral("本单据已经审核,不能删除。请反审后再删除单据");
inline const QString alreadyAudited = QStringLiteral("本单据已经审核");
inline const QString alreadyUnaudited = QStringLiteral("本单据已经反审！");
inline const QString changedElsewhere = QStringLiteral("本单据已被其他用户审核、反审或删除，请重新打开后再操作。");
inline const QString savedAudited = QStringLiteral("本单据已经审核，不能保存修改。请反审后再修改。");
inline const QString negativeStock = QStringLiteral("库存不足：本公司不允许负库存，单据未审核。");
inline const QString negativeStockUnaudit = QStringLiteral("库存不足：反审后库存将为负数，本公司不允许负库存。");
inline const QString noSettlement = QStringLiteral("结算方式不能为空！");
inline const QString noAccount = QStringLiteral("付款账户不能为空！");
inline const QString zeroSettled = QStringLiteral("结算金额不能为零!");
inline const QString overSettled = QStringLiteral("本次付款超过所选单据的未付金额，请重新选择单据。");
inline const QString warehouseMissing = QStringLiteral("仓库未录入, 请继续录入!");
QString fieldMissing(const QString& label);       // "'label'未录入, 请继续录入!"
QString lineWithoutGoods(int lineNumber);         // "明细的第n行货品编号为空，不能保存！"
QString auditButtonCaption(int step, int levels); // "审核", or "二审" for step 2 of several
} // namespace texts

// A document as the store reads and writes it: the master row's columns and its lines, keyed
// by column name. Joined names (aBH, aGYSMC) and calculated ones (cJE) may ride along; the
// store writes only the table's own columns and never ID, uFlag or AuditName.
struct Document {
    qint64 id = 0;      // 0: not saved yet
    QString number;     // DJBH; empty: drawn when the document is saved
    int auditLevel = 0; // uFlag as read
    QVariantMap master;
    QList<QVariantMap> lines;
};

struct SavedDocument {
    qint64 id = 0;
    QString number;
};

// Refusal of a user action with the message the window shows.
class DocumentRefused : public std::runtime_error {
public:
    explicit DocumentRefused(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The first rule the document breaks, as the message to show; empty when it may be saved.
// Also clears the settlement method and account of a document paid nothing at once.
QString checkDocument(const DocumentKind& kind, Document& document);

// The counter key and the number stamp of a document date "YYYY-MM-DD".
QString counterKey(const DocumentKind& kind, const QString& date);

// Save as one transaction: the master (ID max + 1 and, for an unnumbered document, the next
// number of its month drawn inside the same transaction), every line renumbered 1, 2, 3 ... with
// the master's copy fields, and the master total as the rounded sum of the lines. An existing
// document is saved only while it is still a draft in the database. Throws DocumentRefused.
QList<BatchStatement> saveStatements(const DocumentKind& kind, const Document& document);
SavedDocument saveDocument(ServerConnection& connection, const DocumentKind& kind, Document document);

// Deletes a draft and its lines; refuses one that is audited in the database.
QList<BatchStatement> deleteStatements(const DocumentKind& kind, qint64 id);
void deleteDocument(ServerConnection& connection, const DocumentKind& kind, qint64 id);

// One audit step from `fromLevel` (the level the window showed). The number of steps is the
// company's, read inside the transaction; at the last step the ledger rows and the partner
// balance are written, and where the company forbids negative stock a step that would leave any
// goods of the document below zero in its warehouse is refused. Returns the new level. The
// statements are the server's audit operation's: it checks the user's right for the step and
// records the user as the auditor; the client calls the operation (auditDocument).
QList<BatchStatement> auditStatements(const DocumentKind& kind, qint64 id, int fromLevel, const QString& auditor);
int auditDocument(ServerConnection& connection, const DocumentKind& kind, qint64 id, int fromLevel);
// Back to draft in one step: the ledger rows and the balance of a fully audited document go too.
// Run by the server's unaudit operation, which checks the right to unaudit.
QList<BatchStatement> unauditStatements(const DocumentKind& kind, qint64 id, int fromLevel);
void unauditDocument(ServerConnection& connection, const DocumentKind& kind, qint64 id, int fromLevel);

// A new, unsaved document like `source`: dated `date`, made by `maker`, no auditor, draft,
// lines without their source references; its number is drawn when it is saved.
Document copyDocument(const DocumentKind& kind, const Document& source, const QString& date, const QString& maker);

// The documents of `partner` that a settling kind may still settle, returns first, as lines of
// it: DDID, SRCBillNo, SRCNO, SRCRQ, JE (the total, negative for a return) and YFJE (settled so
// far, with the same sign; the lines of document `excludeId` do not count).
QList<QVariantMap> openSettlementLines(ServerConnection& connection, const DocumentKind& kind, const QVariant& partner,
                                       qint64 excludeId);
// Spreads `amount` over the lines in order: each takes its open amount JE - YFJE into FKJE
// until the amount runs out; a return's negative open amount adds to what is left.
void allocateSettlement(QList<QVariantMap>& lines, double amount);
// "付款过程": the documents of a settling kind that settle the document numbered `number`, by
// number: DJBH, RQ, ZJE (what the settling document settles in all) and BCJE (its part for this
// document). Lines are matched by the source's number, which tells a receipt from a return.
QList<QVariantMap> settlementHistory(ServerConnection& connection, const DocumentKind& settling, const QString& number);

// The four amounts of a payment header: settled (what the debt falls by), paid, the discount
// and the paid share in percent. Changing one works out the others.
struct PaymentAmounts {
    double settled = 0;
    double paid = 0;
    double discount = 0;
    double rate = 100;
    void settledChanged();
    void paidChanged();
    void rateChanged();
    void discountChanged();
};

// The rows of one query (pTmp), every column by name.
QList<QVariantMap> readRows(ServerConnection& connection, const QString& sql, const QVariantList& params);

// Queries the windows open: the lines of one document with their goods, and one document.
QString linesQuery(const DocumentKind& kind);
Document loadDocument(ServerConnection& connection, const DocumentKind& kind, qint64 id);

// The company's number of audit steps, 1 to 10.
int auditLevels(ServerConnection& connection);

} // namespace lumo::client::documents
