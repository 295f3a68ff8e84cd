// The members list and card dialogs against the real server, headless.
#include "modal_steps.h"
#include "test_server.h"

#include "client/frontdesk/members/ui/vip_edit.h"
#include "client/frontdesk/members/ui/vip_window.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace lumo::client;

namespace {

// Shared queue of dialog steps. Each lambda pushed here takes a QDialog and returns its result
// code. cleanup requires the queue to be empty after every test, so a step whose dialog never
// opened fails that test.
auto& g_modal = lumo::test::modalSteps();

// Replaces the whole content. Selecting all first makes insert overwrite the old text rather than
// add to it.
void retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    edit->insert(text); // reported as an edit, as a person's typing is
}

// FetchAll runs first so every row is in before the walk. Cards come back in dataset order, and
// the dataset's cursor is left past the last row.
QStringList cardsListed(ClientDataSet& vip)
{
    QStringList cards;
    vip.FetchAll();
    for (vip.First(); !vip.Eof(); vip.Next())
        cards.append(vip.FieldByName(QStringLiteral("VIPCardID")).AsString());
    return cards;
}

} // namespace

class TestMembers : public QObject {
    Q_OBJECT

private slots:
    // Runs once: one server and one signed-in session serve every test, so cards added by one test
    // are still there for the next.
    void initTestCase();
    void init();
    void cleanup() { QVERIFY(g_modal.empty()); }
    void addingACardChecksItsFields();
    void closedCardsLeaveTheListAndThePicker();
    void pointsSettingIsStored();

private:
    std::unique_ptr<lumo::test::TestServer> m_server;
    // Members are destroyed in reverse order, so the session goes before the server.
    std::unique_ptr<TData> m_data;
};

void TestMembers::initTestCase()
{
    m_server = std::make_unique<lumo::test::TestServer>();
    m_data = std::make_unique<TData>();
    m_data->setConnection(m_server->signIn());
    lumo::test::answerModalsWithSteps();
}

void TestMembers::init()
{
    // Runs before each test. It clears the record of shown message boxes, so lastShown only ever
    // reports a box raised by the current test.
    MessageBox::clearShown();
    MessageBox::setAutoAnswer(true);
}

void TestMembers::addingACardChecksItsFields()
{
    TfrmVip list(*m_data);
    list.prepare();
    QCOMPARE(list.windowTitle(), QStringLiteral("会员管理(VIP)"));
    QVERIFY(list.aDel->isVisible());
    QCOMPARE(list.aTotal->iconText(), QStringLiteral("积分设置"));
    list.show();
    // btnTotal is checked only while the window is shown, because Qt reports a child of a hidden
    // window as not visible. The QAction aDel has no such dependency.
    QVERIFY(list.btnTotal->isVisible());
    list.hide();
    // The first listed card serves as a number already in use. The test needs the server's data to
    // hold at least one card.
    const QString taken = cardsListed(*list.ListDataSet).value(0);
    QVERIFY(!taken.isEmpty());
    const QString today = m_data->GetServerDate();

    // Pushed before aNew->trigger(), because the edit dialog runs modally inside that call and
    // takes this step as it opens.
    g_modal.push_back([&](QDialog& d) {
        auto& edit = static_cast<TfrmVipEdit&>(d);
        // QCOMPARE and QVERIFY expand to a bare return. Wrapping them in an immediately called
        // void lambda lets them compile inside a step that must return an int.
        [&] {
            QCOMPARE(edit.windowTitle(), QStringLiteral("会员资料"));
            QCOMPARE(edit.EditDataSet->FieldByName(QStringLiteral("dBeginDate")).AsString().left(10), today);
            QCOMPARE(edit.RzDBEdit_iDiscount->text(), QStringLiteral("1"));
            QVERIFY(!edit.RzDBCheckBox_IsClose->isChecked());
        }();
        // The name is required.
        retype(edit.RzDBEdit_ID, QStringLiteral("V'900"));
        // The name is still empty, so this click must be refused with a message box rather than
        // close the dialog.
        edit.btnOk_New->click();
        [&] { QVERIFY(MessageBox::lastShown().text.contains(QStringLiteral("未录入"))); }();
        // A card number in use is refused.
        retype(edit.RzDBEdit_Name, QStringLiteral("欧阳'娜"));
        retype(edit.RzDBEdit_ID, taken);
        edit.btnOk_New->click();
        [&] { QCOMPARE(MessageBox::lastShown().text, QStringLiteral("【卡号编码】不能重复，请重新输入！")); }();
        // So is a discount of nothing.
        retype(edit.RzDBEdit_ID, QStringLiteral("V'900"));
        retype(edit.RzDBEdit_iDiscount, QStringLiteral("0"));
        edit.btnOk_New->click();
        [&] { QCOMPARE(MessageBox::lastShown().text, QStringLiteral("折扣不能为零！")); }();
        // These values pass every check, so this click saves and closes the dialog, and d.result()
        // hands its outcome back to trigger().
        retype(edit.RzDBEdit_iDiscount, QStringLiteral("0.9"));
        edit.RzDBComboBox_cCardType->setCurrentText(QStringLiteral("折扣卡"));
        edit.btnOk_New->click();
        return d.result();
    });
    list.aNew->trigger();
    // Each value is read back through a bound parameter, so the quote in the card number reaches
    // the server as data.
    const QList<QVariant> row = {
        QueryValue(QStringLiteral("select VIPName from VIP where VIPCardID = ?"), {QStringLiteral("V'900")}),
        QueryValue(QStringLiteral("select iDiscount from VIP where VIPCardID = ?"), {QStringLiteral("V'900")}),
        QueryValue(QStringLiteral("select cCardType from VIP where VIPCardID = ?"), {QStringLiteral("V'900")})};
    QCOMPARE(row.at(0).toString(), QStringLiteral("欧阳'娜"));
    QCOMPARE(row.at(1).toDouble(), 0.9);
    QCOMPARE(row.at(2).toString(), QStringLiteral("折扣卡"));
    QVERIFY(cardsListed(*list.ListDataSet).contains(QStringLiteral("V'900")));
}

void TestMembers::closedCardsLeaveTheListAndThePicker()
{
    // Points come from checkouts: the cards are written as the server writes them.
    lumo::test::runOnAccountDatabase(
        m_server->dataFolder(), QStringLiteral("insert into VIP (ID, VIPCardID, VIPName, iDiscount, iBPile, IsClose) "
                                               "values (801, 'C801', '停卡客人', 0.5, 3, 1), "
                                               "(802, 'C802', '折扣客人', 0.855, 12.5, 0)"));
    {
        // Scoped so this list is destroyed before pickMember opens its own.
        TfrmVip list(*m_data);
        list.prepare();
        // C801 has IsClose = 1, and the default view leaves it out.
        QVERIFY(!cardsListed(*list.ListDataSet).contains(QStringLiteral("C801")));
        list.RadioGroup1->button(1)->click();
        // Button 1 must list exactly C801, so this assumes the server holds no other closed card.
        QCOMPARE(cardsListed(*list.ListDataSet), QStringList{QStringLiteral("C801")});
        list.RadioGroup1->button(2)->click();
        QVERIFY(cardsListed(*list.ListDataSet).contains(QStringLiteral("C802")));
    }
    // The picker hands checkout the card with its discount as checkout applies it.
    g_modal.push_back([](QDialog& d) {
        auto& list = static_cast<TfrmVip&>(d);
        // Locate moves the cursor to C802, and btnSelectExitClick then takes that row and ends the
        // dialog.
        [&] { QVERIFY(list.ListDataSet->Locate(QStringLiteral("VIPCardID"), QStringLiteral("C802"))); }();
        list.btnSelectExitClick();
        return d.result();
    });
    const std::optional<PickedMember> picked = pickMember(*m_data, nullptr);
    QVERIFY(picked.has_value());
    QCOMPARE(picked->id, QStringLiteral("802"));
    QCOMPARE(picked->name, QStringLiteral("折扣客人"));
    // The stored 0.855 comes back as 0.86, rounded to two places.
    QCOMPARE(picked->discount, 0.86);
    // Points come back as text: the stored 12.5 reads "12.5".
    QCOMPARE(picked->points, QStringLiteral("12.5"));
    // Leaving the picker without a choice gives nothing.
    g_modal.push_back([](QDialog&) { return int(QDialog::Rejected); });
    QVERIFY(!pickMember(*m_data, nullptr).has_value());
}

void TestMembers::pointsSettingIsStored()
{
    TfrmVip list(*m_data);
    list.prepare();
    g_modal.push_back([](QDialog& d) {
        // The points button opens the setting dialog, so the cast is to TfrmVipSetEdit, not the
        // card editor.
        auto& setting = static_cast<TfrmVipSetEdit&>(d);
        [&] {
            QCOMPARE(setting.windowTitle(), QStringLiteral("积分设置"));
            QVERIFY(setting.RzCheckBox1->isChecked());
            QVERIFY(!setting.btnInsert_New->isVisible());
        }();
        retype(setting.RzDBEdit_VipJF, QStringLiteral("20"));
        setting.btnOk_New->click();
        return d.result();
    });
    list.aTotal->trigger();
    // This reads VipSet without a filter, so it expects a single settings row.
    QCOMPARE(QueryValue(QStringLiteral("select VipJF from VipSet")).toDouble(), 20.0);
}

QTEST_MAIN(TestMembers)
#include "test_members.moc"
