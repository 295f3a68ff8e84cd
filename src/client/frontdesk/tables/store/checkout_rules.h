#pragma once

#include "client/frontdesk/tables/store/states.h"
#include "client/session/guarded_batch.h"

#include <QString>
#include <QStringList>

namespace lumo::client {

class ServerConnection;

// Numbers as the checkout shows them: general format, up to 15 significant digits.
QString floatText(double value);
// Two decimals, half away from zero on the decimal text (0.855 gives 0.86, as a person reads it;
// the binary double just below 0.855 would otherwise round down).
double round2(double value);

inline const QString kOrdinaryGuest = QStringLiteral("普通宾客");
inline const QString kNone = QStringLiteral("无");

// The amounts of the checkout dialog, kept as the texts its controls show, as the settlement
// reads them back from those controls.
class CheckoutAmounts {
public:
    // The sum of the bill's lines; no line at all gives "0".
    void start(const QString& dueText);
    // 实收 := 应收 × r, 优惠 := 应收 × (1 − r), 宾客支付 := 实收.
    void applyDiscount(double rate);
    void chooseMember(const QString& name, double rate, const QString& points);
    // Ticking sets 实收 and 宾客支付 to "0"; unticking restores the undiscounted 应收.
    void setFree(bool ticked);
    void setOnAccount(bool ticked);
    // After every key release: 找零 := 宾客支付 − 实收 when both are non-empty.
    void setPayText(const QString& text);
    void setNote(const QString& note) { m_note = note; }

    QString due() const { return m_due; }
    QString received() const { return m_received; }
    QString benefit() const { return m_benefit; }
    QString pay() const { return m_pay; }
    QString change() const { return m_change; }
    QString discountLabel() const { return m_discountLabel; }
    QString pointsLabel() const { return m_pointsLabel; }
    QString member() const { return m_member; }
    QString note() const { return m_note; }
    bool free() const { return m_free; }
    bool onAccount() const { return m_onAccount; }
    // "免费" can be ticked only while "挂账" is not, and the other way round.
    bool freeEnabled() const { return !m_onAccount; }
    bool onAccountEnabled() const { return !m_free; }

    QString status() const;
    // "1" for no discount ("无", empty or "0"), else the rate as shown.
    QString discountText() const;
    // Credited on what the guest handed over, rounded to two decimals.
    double points(double amountPerPoint) const;
    // False when the guest paid less than 实收 (an empty payment counts as "0" first).
    bool paymentSufficient();

private:
    void recomputeChange();
    QString m_due = QStringLiteral("0");
    QString m_received = QStringLiteral("0");
    QString m_benefit = QStringLiteral("0");
    QString m_pay = QStringLiteral("0");
    QString m_change = QStringLiteral("0.00");
    QString m_discountLabel = kNone;
    QString m_pointsLabel = kNone;
    QString m_member = kOrdinaryGuest;
    QString m_note;
    bool m_free = false;
    bool m_onAccount = false;
};

struct Settlement {
    QString billNo;
    QString due; // 应收 as the dialog showed it; the lines must still add up to it
    QString received;
    QString discount;
    QString status;
    QString note;
    QString member;
    QString payment; // 宾客支付: what the guest handed over
    double points = 0;
    // The state the bill must still be in: open, or on account when an on-account bill is settled.
    QString fromStatus = tables::BillOpen;
};

Settlement settlementOf(const QString& billNo, CheckoutAmounts& amounts, double amountPerPoint);

inline const QString kBillNotOpenReason = QStringLiteral("bill-not-open");
inline const QString kLinesChangedReason = QStringLiteral("lines-changed");

// One transaction: settle the header while the bill is still in its `fromStatus` and its lines still add up
// to the amount shown, free every table that carries the bill, credit the member's points.
QList<BatchStatement> settlementStatements(const Settlement& settlement);
// The writes alone, for a transaction that has checked the bill's state and lines already (the
// server's checkout, which read them under its write lock).
QList<BatchStatement> settlementWrites(const Settlement& settlement);
// Settles the bill through the server's checkout (or, from on account, its settlement of
// on-account bills), which works out the amounts from the database and refuses amounts that
// differ. The tables freed. Throws BatchRefused (reasons above, or the server's own words) or
// ServerError; nothing is written then.
QStringList settleBill(ServerConnection& connection, const Settlement& settlement);
QString settlementRefusalMessage(const QString& reason);

// " SELECT sum(M.DJ*M.SL*M.NSL) ..." as the dialog shows it: "0" when the bill has no line.
QString amountDueText(ServerConnection& connection, const QString& billNo);

} // namespace lumo::client
