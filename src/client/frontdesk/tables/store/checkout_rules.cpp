/*
 * Carries the checkout from the dialog's amounts to the database. CheckoutAmounts keeps each
 * amount as display text and recomputes the dependent ones whenever one changes. settlementOf
 * freezes those texts into a Settlement, which either becomes a guarded batch or is sent to the
 * server's checkout by settleBill. amountDueText supplies the 应收 that start receives, and
 * settlementRefusalMessage turns a refusal reason into the text shown. Amounts stay text until
 * TextToFloat parses them for writing or sending.
 */
#include "client/frontdesk/tables/store/checkout_rules.h"

#include "client/frontdesk/tables/store/states.h"
#include "client/session/data_helpers.h"
#include "client/session/provider_calls.h"
#include "client/session/server_connection.h"
#include "common/protocol.h"

#include <QCborArray>

namespace lumo::client {

QString floatText(double value)
{
    // Zero, including negative zero, prints as plain "0". Other values use 15 significant digits,
    // so 0.1 + 0.2 shows as "0.3".
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

double round2(double value)
{
    return RoundTo(value, 2);
}

void CheckoutAmounts::start(const QString& dueText)
{
    // An empty text becomes "0" so every later TextToFloat has a number. 找零 is not recomputed here
    // and keeps its previous text ("0.00" on a new object).
    m_due = dueText.isEmpty() ? QStringLiteral("0") : dueText;
    m_received = m_due;
    m_pay = m_received;
}

void CheckoutAmounts::applyDiscount(double rate)
{
    const double due = TextToFloat(m_due);
    // The rate applies to 应收, not to the current 实收, so a second discount replaces the first
    // instead of compounding. Worked: 应收 100 at 0.8 gives 实收 "80", 优惠 "20", 宾客支付 "80", 找零 "0".
    m_received = floatText(due * rate);
    m_benefit = floatText(due * (1 - rate));
    m_pay = m_received;
    recomputeChange();
}

void CheckoutAmounts::chooseMember(const QString& name, double rate, const QString& points)
{
    m_member = name;
    // The rate as shown is what discountText later returns.
    m_discountLabel = floatText(rate);
    m_pointsLabel = points;
    applyDiscount(rate);
}

void CheckoutAmounts::setFree(bool ticked)
{
    m_free = ticked;
    m_received = ticked ? QStringLiteral("0") : m_due;
    m_pay = m_received;
    recomputeChange();
}

void CheckoutAmounts::setOnAccount(bool ticked)
{
    m_onAccount = ticked;
    m_received = ticked ? QStringLiteral("0") : m_due;
    m_pay = m_received;
    recomputeChange();
}

void CheckoutAmounts::setPayText(const QString& text)
{
    m_pay = text;
    recomputeChange();
}

// The change follows both amounts: a member, 免费 or 挂账 set both, and a change computed from
// the amounts before would be shown on.
void CheckoutAmounts::recomputeChange()
{
    // When either text is empty, 找零 keeps its last value.
    if (!m_received.isEmpty() && !m_pay.isEmpty())
        m_change = floatText(TextToFloat(m_pay) - TextToFloat(m_received));
}

QString CheckoutAmounts::status() const
{
    // 挂账 takes precedence when both flags are set; the enabled getters normally keep them
    // exclusive.
    if (m_onAccount)
        return tables::BillOnAccount;
    if (m_free)
        return tables::BillFree;
    return tables::BillSettled;
}

QString CheckoutAmounts::discountText() const
{
    if (m_discountLabel == kNone || m_discountLabel.isEmpty() || m_discountLabel == QLatin1String("0"))
        return QStringLiteral("1");
    return m_discountLabel;
}

double CheckoutAmounts::points(double amountPerPoint) const
{
    // A zero amount per point counts as 1, so there is no division by zero. For example, 宾客支付
    // "57.5" at 10 per point credits 5.75.
    const double per = amountPerPoint == 0 ? 1 : amountPerPoint;
    return round2(TextToFloat(m_pay) / per);
}

bool CheckoutAmounts::paymentSufficient()
{
    // Writing "0" into an empty payment is why this check is not const.
    if (m_pay.isEmpty())
        m_pay = QStringLiteral("0");
    return TextToFloat(m_pay) >= TextToFloat(m_received);
}

Settlement settlementOf(const QString& billNo, CheckoutAmounts& amounts, double amountPerPoint)
{
    // setPayText also recomputes 找零 against "0" before the texts are read.
    if (amounts.pay().isEmpty())
        amounts.setPayText(QStringLiteral("0"));
    return {billNo,         amounts.due(),    amounts.received(), amounts.discountText(),        amounts.status(),
            amounts.note(), amounts.member(), amounts.pay(),      amounts.points(amountPerPoint)};
}

QList<BatchStatement> settlementStatements(const Settlement& s)
{
    // Both checks come before the writes. A null Status compares as empty, and the line sum must
    // match the 应收 shown to within 0.000001, so lines changed on another workstation refuse the
    // settlement.
    QList<BatchStatement> statements = {
        requireCondition(QStringLiteral("EXISTS (SELECT 1 FROM CY_KDZB WHERE DJBH = ? AND ifnull(Status, '') = ?)"),
                         {s.billNo, s.fromStatus}, kBillNotOpenReason),
        requireCondition(QStringLiteral("abs(ifnull((SELECT sum(DJ * SL * NSL) FROM CY_KD WHERE DJBH = ?), 0) - ?) "
                                        "< 0.000001"),
                         {s.billNo, TextToFloat(s.due)}, kLinesChangedReason),
    };
    return statements + settlementWrites(s);
}

QList<BatchStatement> settlementWrites(const Settlement& s)
{
    // The header update repeats the status condition, so it writes nothing if the bill's state
    // moved after the check.
    const QString open = QStringLiteral("ifnull(Status, '') = ?");
    // Tables are freed by bill number rather than by a list, so every table carrying the bill is
    // reset; RETURNING BH yields their numbers. iif treats a null or zero pile as 0 before the
    // points are added.
    return {
        {QStringLiteral("UPDATE CY_KDZB SET JE = ?, YSJE = ?, ZK = ?, Status = ?, BZ = ?, VIPName = ? "
                        "WHERE DJBH = ? AND %1")
             .arg(open),
         {TextToFloat(s.due), TextToFloat(s.received), TextToFloat(s.discount), s.status, s.note, s.member, s.billNo,
          s.fromStatus}},
        {QStringLiteral("UPDATE CY_HouseTable SET Status = ?, DJBH = '', MasterBH = '' WHERE DJBH = ? RETURNING BH"),
         {tables::TableFree, s.billNo}},
        {QStringLiteral("UPDATE VIP SET iBPile = iif(iBPile, iBPile, 0) + ? WHERE VIPName = ?"), {s.points, s.member}},
    };
}

QStringList settleBill(ServerConnection& connection, const Settlement& settlement)
{
    namespace key = protocol::key;
    QCborMap args;
    args.insert(key::BillNo, settlement.billNo);
    // Any status other than free or on account is sent as paid.
    args.insert(key::SettleAs, settlement.status == tables::BillFree        ? protocol::settleas::Free
                               : settlement.status == tables::BillOnAccount ? protocol::settleas::OnAccount
                                                                            : protocol::settleas::Paid);
    args.insert(key::Member, settlement.member);
    args.insert(key::Payment, settlement.payment);
    args.insert(key::Note, settlement.note);
    args.insert(key::Due, TextToFloat(settlement.due));
    args.insert(key::Received, TextToFloat(settlement.received));
    // Settling a bill that is already on account uses the server's separate on-account operation.
    const QString op =
        settlement.fromStatus == tables::BillOnAccount ? protocol::op::SettleOnAccount : protocol::op::Checkout;
    QStringList freed;
    // A reply without key::Tables gives an empty array, so nothing is reported freed.
    for (const QCborValue& table : callOperation(connection, op, args).value(key::Tables).toArray())
        freed.append(table.toString());
    return freed;
}

QString settlementRefusalMessage(const QString& reason)
{
    if (reason == kBillNotOpenReason)
        return QStringLiteral("此账单已经结账，不能重复结账！");
    if (reason == kLinesChangedReason)
        return QStringLiteral("此账单的消费明细已被其他工作站修改，本次结账未保存！请关闭结账窗口后重新打开。");
    // Unrecognised reasons are the server's own words and are shown unchanged.
    return reason;
}

QString amountDueText(ServerConnection& connection, const QString& billNo)
{
    OpenRequest query;
    query.provider = QStringLiteral("pTmp");
    query.commandText =
        QStringLiteral(" SELECT sum(M.DJ*M.SL*M.NSL) as cYSJE from CY_KD M where M.DJBH=? group by DJBH");
    query.params = {billNo};
    const OpenResult due = openFirstPacket(connection, query);
    if (due.rows.isEmpty())
        return QStringLiteral("0");
    return floatText(due.rows.first().value(0).toDouble());
}

} // namespace lumo::client
