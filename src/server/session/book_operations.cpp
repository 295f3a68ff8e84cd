// The operations that carry money and stock: checkout, settling on-account bills, and document
// audit and unaudit. They run the statements the headless stores build, from the operation's
// typed arguments and from what the database holds (the amount due is the sum of the bill's
// lines, the discount the member's), as the server's own statements, with the right checked.

#include "client/documents/store/document_store.h"
#include "client/frontdesk/tables/store/checkout_rules.h"
#include "client/frontdesk/tables/store/states.h"
#include "client/session/guarded_batch.h"
#include "server/session/op_failure.h"
#include "server/session/permission_map.h"
#include "server/session/tdatas.h"

#include <QCborArray>
#include <QScopeGuard>

#include <cmath>

namespace lumo::server::session {

namespace {

using detail::OpFailure;
namespace key = protocol::key;
namespace error = protocol::error;
namespace settleas = protocol::settleas;
namespace tables = client::tables;
namespace documents = client::documents;

// Runs a store's statements in order; the rows each returned. A failed condition of the store
// (requireCondition) is the refusal it names.
QList<QList<QVariantList>> runStatements(engine::Connection& db, const QList<client::BatchStatement>& statements,
                                         const std::function<QString(const QString& reason)>& message)
{
    QList<QList<QVariantList>> results;
    try {
        for (const client::BatchStatement& s : statements) {
            engine::Statement statement = db.prepareOwn(s.sql);
            statement.bindAll(s.params);
            QList<QVariantList> rows;
            while (statement.step())
                rows.append(statement.row());
            results.append(rows);
        }
    } catch (const engine::Error& e) {
        if (const std::optional<QString> reason = client::refusalReason(e.message()))
            throw OpFailure{error::Refused, message(*reason)};
        throw;
    }
    return results;
}

QString argumentsText(const QCborMap& args)
{
    QCborMap shown = args;
    shown.remove(key::RequestKey);
    return readableText(shown);
}

double numberArg(const QCborMap& args, const QString& name, const QString& refusal)
{
    const QCborValue value = args.value(name);
    if (value.isDouble() || value.isInteger())
        return value.toDouble();
    bool ok = false;
    QString text = value.toString().trimmed();
    text.remove(QLatin1Char(','));
    const double number = text.isEmpty() ? 0 : text.toDouble(&ok);
    if (!text.isEmpty() && (!ok || !std::isfinite(number)))
        throw OpFailure{error::BadRequest, refusal};
    return number;
}

bool differ(double a, double b, double tolerance)
{
    return std::fabs(a - b) > tolerance;
}

const documents::DocumentKind& kindOf(const QCborMap& args)
{
    try {
        return documents::documentKind(args.value(key::Document).toString());
    } catch (const std::out_of_range&) {
        throw OpFailure{error::BadRequest, QStringLiteral("没有这种单据")};
    }
}

} // namespace

QCborMap TDatas::runOperation(const QCborMap& args, const QString& action,
                              const std::function<QCborMap(engine::Connection& db)>& body)
{
    // On the session's own connection to the account set, as the server's statements: one
    // connection keeps one page cache warm (a second one would read again every page the other
    // wrote), and the schema's guards let these statements through while it is trusted.
    engine::Connection& db = accountDb();
    const QString text = argumentsText(args);
    m_log.append(action + QLatin1Char(' ') + text);
    db.setTrusted(true);
    const auto untrusted = qScopeGuard([&db] { db.setTrusted(false); });
    return keyedWrite(db, requestKeyOf(args), [&](JournalEntry* entry) {
        *entry = {action, text, {}};
        return body(db);
    });
}

QCborMap TDatas::checkout(const QCborMap& args)
{
    return settleBill(args, tables::BillOpen, QStringLiteral("结账"));
}

QCborMap TDatas::settleOnAccount(const QCborMap& args)
{
    return settleBill(args, tables::BillOnAccount, QStringLiteral("挂账结算"));
}

QCborMap TDatas::settleBill(const QCborMap& args, const QString& fromStatus, const QString& action)
{
    const QString billNo = args.value(key::BillNo).toString();
    const QString settleAs = args.value(key::SettleAs).toString();
    QString member = args.value(key::Member).toString().trimmed();
    if (member.isEmpty())
        member = client::kOrdinaryGuest;
    const QString note = args.value(key::Note).toString().left(tables::BillTextLength);
    const QString notANumber = QStringLiteral("付款金额必须是数字");
    const double shownDue = numberArg(args, key::Due, notANumber);
    const double shownReceived = numberArg(args, key::Received, notANumber);
    double payment = numberArg(args, key::Payment, notANumber);
    QString status;
    if (settleAs == settleas::Paid)
        status = tables::BillSettled;
    else if (settleAs == settleas::Free)
        status = tables::BillFree;
    else if (settleAs == settleas::OnAccount && fromStatus == tables::BillOpen)
        status = tables::BillOnAccount;
    else
        throw OpFailure{error::BadRequest, QStringLiteral("结账方式不对")};
    if (status != tables::BillSettled)
        payment = 0; // free and on-account bills take no money and earn no points

    return runOperation(args, action, [&](engine::Connection& db) {
        // What the database says the bill is worth, and the member's rate: one read.
        engine::Statement bill = db.prepareOwn(QStringLiteral(
            "SELECT COALESCE(Z.Status, ''), Z.ZK, (SELECT COALESCE(sum(K.DJ * K.SL * K.NSL), 0) FROM main.CY_KD K "
            "WHERE K.DJBH = Z.DJBH), (SELECT V.iDiscount FROM main.VIP V WHERE V.VIPName = ? AND "
            "COALESCE(V.IsClose, 0) = 0 ORDER BY V.ID LIMIT 1) FROM main.CY_KDZB Z WHERE Z.DJBH = ?"));
        bill.bindAll({member, billNo});
        if (!bill.step())
            throw OpFailure{error::Refused, QStringLiteral("此账单已不存在（已被其他工作站合并或撤销），不能结账！")};
        if (bill.value(0).toString() != fromStatus)
            throw OpFailure{error::Refused, client::settlementRefusalMessage(client::kBillNotOpenReason)};
        const double storedRate = bill.value(1).toDouble();
        const double due = bill.value(2).toDouble();
        const QVariant memberRate = bill.value(3);
        bill = engine::Statement();
        double rate = 1;
        if (fromStatus == tables::BillOnAccount) {
            rate = client::round2(storedRate);
        } else if (member != client::kOrdinaryGuest) {
            if (memberRate.isNull())
                throw OpFailure{error::Refused, QStringLiteral("会员“%1”不存在或已停用，不能结账！").arg(member)};
            rate = client::round2(memberRate.toDouble());
        }
        if (rate == 0)
            rate = 1;
        // The discounted amount, or the full one: unticking 免费 or 挂账 gives the undiscounted
        // amount back although the member stays chosen. Nothing else.
        double received = status == tables::BillSettled ? due * rate : 0;
        if (status == tables::BillSettled && !differ(shownReceived, due, 0.005))
            received = due;
        if (differ(shownDue, due, 0.000001))
            throw OpFailure{error::Refused, client::settlementRefusalMessage(client::kLinesChangedReason)};
        if (differ(shownReceived, received, 0.005))
            throw OpFailure{error::Refused, QStringLiteral("实收金额应为 %1，与结账窗口的 %2 不符，本次结账未保存！")
                                                .arg(client::floatText(received), client::floatText(shownReceived))};
        if (payment < received - 0.000001)
            throw OpFailure{error::Refused, QStringLiteral("付款金额不足，不能付账！")};

        client::Settlement settlement;
        settlement.billNo = billNo;
        settlement.due = client::floatText(due);
        settlement.received = client::floatText(received);
        settlement.discount = rate == 1 ? QStringLiteral("1") : client::floatText(rate);
        settlement.status = status;
        settlement.note = note;
        settlement.member = member;
        settlement.points = client::round2(payment); // one point per unit of money handed over
        settlement.fromStatus = fromStatus;
        // Of the writes only the tables' returns rows: the tables it freed.
        QCborArray freed;
        for (const QList<QVariantList>& rows :
             runStatements(db, client::settlementWrites(settlement), client::settlementRefusalMessage)) {
            for (const QVariantList& row : rows)
                freed.append(row.value(0).toString());
        }
        QCborMap result;
        result.insert(key::Tables, freed);
        return result;
    });
}

QCborMap TDatas::auditDocument(const QCborMap& args)
{
    const documents::DocumentKind& kind = kindOf(args);
    const qint64 id = args.value(key::DocumentId).toInteger();
    const int fromLevel = int(args.value(key::FromLevel).toInteger());
    requireItem(kind.objectName, auditItem(fromLevel + 1),
                QStringLiteral("没有审核权限：%1的第 %2 级审核").arg(kind.caption).arg(fromLevel + 1));
    return runOperation(args, QStringLiteral("审核 %1").arg(kind.caption), [&](engine::Connection& db) {
        const auto results = runStatements(db, documents::auditStatements(kind, id, fromLevel, m_user->name),
                                           [](const QString& reason) { return reason; });
        QCborMap result;
        result.insert(key::Level, results.last().value(0).value(0).toLongLong());
        return result;
    });
}

QCborMap TDatas::unauditDocument(const QCborMap& args)
{
    const documents::DocumentKind& kind = kindOf(args);
    const qint64 id = args.value(key::DocumentId).toInteger();
    const int fromLevel = int(args.value(key::FromLevel).toInteger());
    requireItem(kind.objectName, kUnauditItem, QStringLiteral("没有反审权限：%1").arg(kind.caption));
    return runOperation(args, QStringLiteral("反审 %1").arg(kind.caption), [&](engine::Connection& db) {
        runStatements(db, documents::unauditStatements(kind, id, fromLevel),
                      [](const QString& reason) { return reason; });
        QCborMap result;
        result.insert(key::Level, 0);
        return result;
    });
}

} // namespace lumo::server::session
