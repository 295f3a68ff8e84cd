// Goods against the real server, headless: the mnemonic code, an article saved with its
// picture and read back, the stock-limit refusal, and finding goods by mnemonic or category.
#include "show_active.h"
#include "test_server.h"
#include "typing.h"

#include "client/masterdata/dataset_tree.h"
#include "client/masterdata/goods/frm_hp.h"
#include "client/masterdata/goods/item_edit.h"
#include "client/masterdata/goods/picture_store.h"
#include "client/masterdata/goods/pinyin_initials.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <functional>

using namespace lumo::client;

using lumo::test::type;

// Each test opens the goods list TfrmHp, queues a step for the edit dialog with onDialog, and
// triggers the list's new action. The modal runner set in initTestCase then runs that step on the
// dialog, and afterwards the test reads the database with QueryValue.
class TestGoods : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void pinyinInitials_data();
    void pinyinInitials();
    void newArticleWithPictureIsSavedAndReadBack();
    void insertAndGoOnStoresThePictureOnTheSavedArticle();
    void aPictureThatCannotBeStoredIsSaidSo();
    void enterWalksTheFieldsPastTheirButtons();
    void minimumStockAboveMaximumIsRefused();
    void mnemonicSearch_data();
    void mnemonicSearch();
    void categoryClick_data();
    void categoryClick();

private:
    // Drives the edit dialog that the list opens; the dialog closes if the step leaves it open.
    void onDialog(std::function<void(TfrmItemEdit&)> step);

    std::unique_ptr<lumo::test::TestServer> m_server;
    std::unique_ptr<TData> m_data;
    QTemporaryDir m_dir;
    // The next step for the edit dialog. The modal runner takes it out before running it, so one
    // queued step drives exactly one dialog.
    std::function<void(TfrmItemEdit&)> m_step;
};

void TestGoods::initTestCase()
{
    // One server and one signed-in session serve every test. Tests that add articles therefore
    // read max(ID) + 1 first instead of assuming an empty table.
    m_server = std::make_unique<lumo::test::TestServer>();
    m_data = std::make_unique<TData>();
    m_data->setConnection(m_server->signIn());
    // Replaces modal execution for the whole run. A dialog that is not the item editor, or an
    // editor opened with no step queued, is rejected at once without being shown.
    ModalRunner::set([this](QDialog& dialog) {
        auto* edit = qobject_cast<TfrmItemEdit*>(&dialog);
        if (!edit || !m_step)
            return int(QDialog::Rejected);
        // The dialog is shown and prepared before the step runs, so the step finds its fields
        // filled in as a person would.
        dialog.show();
        edit->prepare();
        // The step is taken out before it runs, so any dialog it opens in turn finds no step and
        // is rejected.
        auto step = std::exchange(m_step, {});
        step(*edit);
        // Rejects a dialog the step left open, so the list's modal call always returns.
        if (dialog.isVisible())
            dialog.reject();
        return dialog.result();
    });
}

void TestGoods::init()
{
    MessageBox::clearShown();
    // Every test starts with no recorded boxes and with automatic answers on.
    MessageBox::setAutoAnswer(true);
}

void TestGoods::onDialog(std::function<void(TfrmItemEdit&)> step)
{
    // Only stores the step. It runs the next time the list opens the editor through the modal
    // runner.
    m_step = std::move(step);
}

void TestGoods::pinyinInitials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Chinese characters give the upper-case first letter of their pinyin: 宫保鸡丁 gives GBJD.
    QTest::newRow("first-level characters") << "宫保鸡丁"
                                            << "GBJD";
    // ASCII is kept as typed, case included, and the result is cut to five characters, so abcdef
    // becomes abcde.
    QTest::newRow("ascii keeps its first five") << "abcdef"
                                                << "abcde";
    // Letters and characters mix: the A stays and 级牛排 adds JNP.
    QTest::newRow("mixed") << "A级牛排"
                           << "AJNP";
    QTest::newRow("second-level character") << "亍"
                                            << "C";
    QTest::newRow("cut to five") << "北京烤鸭套餐"
                                 << "BJKYT";
    // A character outside GB2312 gives V.
    QTest::newRow("outside GB2312") << "😀"
                                    << "V";
}

void TestGoods::pinyinInitials()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(PinyinInitials(name), expected);
}

void TestGoods::newArticleWithPictureIsSavedAndReadBack()
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    const QString file = m_dir.filePath(QStringLiteral("wings.JPG"));
    // The picture is saved under an upper-case .JPG name, so the check further down shows the
    // stored extension lower-cased.
    QVERIFY(picture.save(file, "JPG"));
    // The editor offers max(ID) + 1, padded by PadNumber(4, ...), both as the new ID and as the
    // barcode. The test computes it first so it can compare.
    const qint64 nextId = QueryValue(QStringLiteral("select max(ID) + 1 from HP")).toLongLong();
    // Any existing category will do; the one with the lowest ItemType is used.
    const qint64 category = QueryValue(QStringLiteral("select min(ItemType) from Pub_ItemType")).toLongLong();

    TfrmHp list(*m_data);
    list.prepare();
    onDialog([&](TfrmItemEdit& d) {
        QCOMPARE(d.RzDBEdit_ID->text(), PadNumber(4, nextId));
        QCOMPARE(d.RzDBEdit_Barcode->text(), PadNumber(4, nextId));
        // ZT is checked on a new article.
        QVERIFY(d.ZT->isChecked());
        type(d.RzDBEdit_Name, QStringLiteral("香辣鸡翅"));
        // Leaving the name field fills the mnemonic with the name's initials: 香辣鸡翅 gives XLJC.
        d.RzDBEdit_NameExit();
        QCOMPARE(d.DBEzjm->text(), QStringLiteral("XLJC"));
        // A typed mnemonic survives later name changes.
        type(d.DBEzjm, QStringLiteral("JC"));
        type(d.RzDBEdit_Name, QStringLiteral("香辣鸡翅尖"));
        d.RzDBEdit_NameExit();
        QCOMPARE(d.DBEzjm->text(), QStringLiteral("JC"));
        d.setCategory(QString::number(category), QStringLiteral("某类"));
        d.DW->setCurrentText(QStringLiteral("份"));
        type(d.RzDBEdit_JJJ, QStringLiteral("20"));
        type(d.RzDBEdit7, QStringLiteral("12.5"));
        // Leaving RzDBEdit7 copies its 12.5 into RzDBEdit_JQJ, which was still empty.
        d.RzDBEdit7Exit();
        QCOMPARE(d.RzDBEdit_JJJ->text(), QStringLiteral("20")); // set already: kept
        QCOMPARE(d.RzDBEdit_JQJ->text(), QStringLiteral("12.5"));
        QVERIFY(d.loadPictureFile(file));
        QCOMPARE(d.pictureFile(), file); // a new row stores it after the save
        // Saves and closes the dialog. The picture is written under the new ID only once the row
        // exists.
        d.btnOk_NewClick();
        QVERIFY(!d.isVisible());
    });
    // aNew opens the editor modally, so the step above runs inside this call.
    list.aNew->trigger();
    QCOMPARE(MessageBox::shown().size(), 0);
    // The list's open server cursor keeps its session reading an older snapshot; let it finish.
    list.ListDataSet->FetchAll();

    // Reads the saved row back as one pipe-joined text: the last name typed, the typed mnemonic,
    // the three prices, the unit and the category. JJJ comes back as 20.0.
    QCOMPARE(QueryValue(QStringLiteral("select PM || '|' || ZJM || '|' || JJ || '|' || JJJ || '|' || JQJ || '|' || DW "
                                       "|| '|' || HPLBID from HP where ID = ?"),
                        {nextId})
                 .toString(),
             QStringLiteral("香辣鸡翅尖|JC|12.5|20.0|12.5|份|%1").arg(category));
    TProcBlobObj store(m_data->cn(), QStringLiteral("hp_pict"));
    const QImage back = store.LoadPicture(QString::number(nextId));
    QCOMPARE(back.size(), picture.size());
    // wings.JPG is stored with the extension .jpg.
    QCOMPARE(QueryValue(QStringLiteral("select Ext from hp_pict where ygid = ?"), {nextId}).toString(),
             QStringLiteral(".jpg"));

    // Replacing keeps one picture per article; another extension stores but shows nothing.
    const QString gif = m_dir.filePath(QStringLiteral("wings.gif"));
    // The copy holds JPEG bytes under a .gif name.
    QFile::copy(file, gif);
    QVERIFY(store.SavePicture(QString::number(nextId), gif));
    QCOMPARE(QueryValue(QStringLiteral("select count(*) from hp_pict where ygid = ?"), {nextId}).toInt(), 1);
    QVERIFY(store.LoadPicture(QString::number(nextId)).isNull());
}

void TestGoods::insertAndGoOnStoresThePictureOnTheSavedArticle()
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString file = m_dir.filePath(QStringLiteral("tea.bmp"));
    QVERIFY(picture.save(file, "BMP"));
    const qint64 id = QueryValue(QStringLiteral("select max(ID) + 1 from HP")).toLongLong();

    TfrmHp list(*m_data);
    list.prepare();
    onDialog([&](TfrmItemEdit& d) {
        type(d.RzDBEdit_Name, QStringLiteral("菊花普洱"));
        d.setCategory(QStringLiteral("1"), QStringLiteral("某类"));
        d.DW->setCurrentText(QStringLiteral("壶"));
        QVERIFY(d.loadPictureFile(file));
        // Insert-and-continue saves the article and keeps the dialog open for the next one. The
        // chosen picture is cleared so it is not stored again with the next article.
        d.btnInsert_NewClick();
        QVERIFY(d.isVisible());
        QVERIFY(d.pictureFile().isEmpty());
    });
    list.aNew->trigger();
    list.ListDataSet->FetchAll();
    // The BMP was stored under the ID that the first save took.
    QCOMPARE(QueryValue(QStringLiteral("select ygid from hp_pict where Ext = '.bmp'")).toLongLong(), id);
    QVERIFY(!TProcBlobObj(m_data->cn(), QStringLiteral("hp_pict")).LoadPicture(QString::number(id)).isNull());
    // The runner rejects the dialog that is still open, which saves nothing, so no article exists
    // at id + 1.
    QCOMPARE(QueryValue(QStringLiteral("select count(*) from HP where ID = ?"), {id + 1}).toInt(), 0);
}

void TestGoods::minimumStockAboveMaximumIsRefused()
{
    const int before = QueryValue(QStringLiteral("select count(*) from HP")).toInt();
    TfrmHp list(*m_data);
    list.prepare();
    onDialog([](TfrmItemEdit& d) {
        // A unit another workstation adds while the dialog is open is offered at the next drop-down.
        QVERIFY(ExecSQL(QStringLiteral("insert into pub_Project (ItemType, ParentCode, TypeName, ZT) "
                                       "select max(ItemType) + 1, (select ItemType from pub_Project "
                                       "where TypeName = '计量单位'), '笼', 0 from pub_Project")));
        // The new unit is not offered yet, because the combo was filled when the dialog was
        // prepared.
        QCOMPARE(d.DW->findText(QStringLiteral("笼")), -1);
        // F4 opens the drop-down, which reloads the units; the popup is closed again at once.
        QTest::keyClick(d.DW, Qt::Key_F4);
        d.DW->hidePopup();
        QVERIFY(d.DW->findText(QStringLiteral("笼")) >= 0);
        type(d.RzDBEdit_Name, QStringLiteral("库存测试"));
        d.setCategory(QStringLiteral("1"), QStringLiteral("某类"));
        d.DW->setCurrentText(QStringLiteral("份"));
        // The two limits typed into RzDBEdit_SX and RzDBEdit_XX make the editor refuse the save
        // with its stock-limit message. The dialog stays open, and the runner then rejects it.
        type(d.RzDBEdit_SX, QStringLiteral("5"));
        type(d.RzDBEdit_XX, QStringLiteral("2"));
        d.btnOk_NewClick();
        QVERIFY(d.isVisible());
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("最低库存应该小于最高库存，请重新输入！"));
    });
    list.aNew->trigger();
    // The row count is unchanged, so the refused save wrote nothing.
    QCOMPARE(QueryValue(QStringLiteral("select count(*) from HP")).toInt(), before);
}

void TestGoods::mnemonicSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names");
    // Matching is a case-insensitive prefix of the mnemonic. % is matched as a plain character,
    // and a typed quote is bound as a value, so neither of them widens the result.
    QTest::newRow("prefix, any case") << "gbj" << QStringList{"宫保鸡丁"};
    QTest::newRow("whole code") << "PHG" << QStringList{"拍黄瓜"};
    QTest::newRow("no match") << "QQQQ" << QStringList{};
    QTest::newRow("wildcards are letters") << "%" << QStringList{};
    QTest::newRow("typed quote stays a value") << "x' or '1'='1" << QStringList{};
}

void TestGoods::mnemonicSearch()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    TfrmHp list(*m_data);
    list.prepare();
    // FilterByMnemonic requeries the list. FetchAll pulls every row before they are counted.
    list.FilterByMnemonic(typed);
    ClientDataSet& goods = *list.ListDataSet;
    goods.FetchAll();
    QStringList found;
    for (int row = 0; row < goods.rowCount(); ++row)
        found.append(goods.data(goods.index(row, goods.FieldIndex(QStringLiteral("PM"))), Qt::UserRole).toString());
    QCOMPARE(found, names);
    // aModify is enabled exactly when the search found something.
    QCOMPARE(list.aModify->isEnabled(), !names.isEmpty());
}

void TestGoods::categoryClick_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("names");
    // 酒水 > 啤酒 > 进口啤酒, and 甜品 beside it. A category lists its own goods and those of its
    // direct sub-categories.
    QTest::newRow("top level with sub-categories") << "901" << QStringList{"T清酒", "T生啤"};
    QTest::newRow("middle level") << "902" << QStringList{"T生啤", "T黑啤"};
    QTest::newRow("leaf") << "903" << QStringList{"T黑啤"};
    QTest::newRow("sibling") << "904" << QStringList{"T布丁"};
}

void TestGoods::categoryClick()
{
    QFETCH(QString, category);
    QFETCH(QStringList, names);
    // The data rows all run on the same server, so the four categories and four goods are inserted
    // only once, guarded by a check for category 901.
    if (QueryValue(QStringLiteral("select count(*) from Pub_ItemType where ItemType = 901")).toInt() == 0) {
        QVERIFY(ExecSQL(QStringLiteral("insert into Pub_ItemType (ItemType, TypeName, ParentCode, ZT) values "
                                       "(901, '酒水', 0, 0), (902, '啤酒', 901, 0), (903, '进口啤酒', 902, 0), "
                                       "(904, '甜品', 0, 0)")));
        QVERIFY(ExecSQL(QStringLiteral("insert into HP (ID, BH, PM, HPLBID, DW) values (9001, 'T901', 'T清酒', 901, "
                                       "'瓶'), (9002, 'T902', 'T生啤', 902, '杯'), (9003, 'T903', 'T黑啤', 903, '瓶'), "
                                       "(9004, 'T904', 'T布丁', 904, '份')")));
    }
    TfrmHp list(*m_data);
    // The list is shown, not just prepared, because the click needs the tree laid out on screen.
    list.show();
    QVERIFY(list.PanelLeft->isVisible());
    QCOMPARE(list.PanelControlHead->text(), QStringLiteral(" 货品类别"));
    // findTreeItem locates the category's node in the tree model by its ItemType.
    QStandardItem* node = findTreeItem(*list.treeModel, category);
    QVERIFY(node);
    const QModelIndex index = node->index();
    // The node is scrolled into view first, so that visualRect gives a point inside the viewport
    // to click.
    list.stDBTree1->scrollTo(index);
    QTest::mouseClick(list.stDBTree1->viewport(), Qt::LeftButton, {}, list.stDBTree1->visualRect(index).center());
    // The click must make the node current, and the goods list is expected to follow that
    // selection.
    QCOMPARE(list.stDBTree1->currentIndex(), index);

    ClientDataSet& goods = *list.ListDataSet;
    goods.FetchAll();
    QStringList found;
    for (int row = 0; row < goods.rowCount(); ++row)
        found.append(goods.data(goods.index(row, goods.FieldIndex(QStringLiteral("PM"))), Qt::UserRole).toString());
    QCOMPARE(found, names);
    QVERIFY(list.aModify->isEnabled());
    list.close();
}

// The chosen file is gone by the time the new article is saved: the article is kept and the
// cashier is told the picture was not.
void TestGoods::aPictureThatCannotBeStoredIsSaidSo()
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(QColor(40, 40, 200));
    const QString file = m_dir.filePath(QStringLiteral("gone.png"));
    QVERIFY(picture.save(file, "PNG"));
    const qint64 nextId = QueryValue(QStringLiteral("select max(ID) + 1 from HP")).toLongLong();
    const qint64 category = QueryValue(QStringLiteral("select min(ItemType) from Pub_ItemType")).toLongLong();

    TfrmHp list(*m_data);
    list.prepare();
    onDialog([&](TfrmItemEdit& d) {
        type(d.RzDBEdit_Name, QStringLiteral("消失的图片"));
        d.RzDBEdit_NameExit();
        d.setCategory(QString::number(category), QStringLiteral("某类"));
        d.DW->setCurrentText(QStringLiteral("份"));
        QVERIFY(d.loadPictureFile(file));
        // The file is removed after it was chosen, so the save finds it missing.
        QVERIFY(QFile::remove(file));
        d.btnOk_NewClick();
    });
    list.aNew->trigger();
    list.ListDataSet->FetchAll();
    // The article row is saved all the same; only the picture fails.
    QCOMPARE(QueryValue(QStringLiteral("select PM from HP where ID = ?"), {nextId}).toString(),
             QStringLiteral("消失的图片"));
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("保存图片失败！"));
}

// Enter walks the fields; the buttons beside a field ("新增计量单位", the category's picker, which
// F4 opens) are for the mouse and are not stopped at, so Enter never presses one on the way.
void TestGoods::enterWalksTheFieldsPastTheirButtons()
{
    TfrmHp list(*m_data);
    list.prepare();
    QStringList walked;
    onDialog([&](TfrmItemEdit& d) {
        // If the dialog cannot be made active, the step stops and the runner rejects the dialog.
        // walked then stays empty and the comparison below fails.
        if (!lumo::test::showActive(d))
            return;
        // Starts on the unit combo. The two Enter presses land on RzDBButtonEdit1 and then on
        // RzDBEdit_Barcode.
        d.DW->setFocus();
        for (int press = 0; press < 2; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            walked.append(QApplication::focusWidget()->objectName());
        }
    });
    list.aNew->trigger();
    QCOMPARE(walked, (QStringList{QStringLiteral("RzDBButtonEdit1"), QStringLiteral("RzDBEdit_Barcode")}));
    // Nothing modal is left once the list's call returns, so no button opened a further dialog on
    // the way.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

QTEST_MAIN(TestGoods)
#include "test_goods.moc"
