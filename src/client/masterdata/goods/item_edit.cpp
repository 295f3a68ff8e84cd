/*
 * Edit dialog for one goods row: it adds editors to the base dialog's basic page, a picture tab
 * and an attribute tab, and binds each editor to a field of EditDataSet. FormShow fills the two
 * lookup combos and the unit list before the base class shows the row. Dependent values are
 * written to the dataset and then pushed back to the editors by binder()->refresh(): the purchase
 * price fills zero sale prices, the name fills an empty mnemonic, the category picker writes key
 * and name, and a new HPHSFFID sets HPSXID. Pictures live apart from the row through TProcBlobObj
 * on "hp_pict": a saved row stores one at once, while a new row keeps the file name in
 * m_pictureFile until its Save succeeds. Moving to another row drops a pending file and shows that
 * row's picture.
 */
#include "client/masterdata/goods/item_edit.h"

#include "client/masterdata/field_binder.h"
#include "client/masterdata/goods/picture_store.h"
#include "client/masterdata/goods/pinyin_initials.h"
#include "client/masterdata/search_modal.h"
#include "client/masterdata/tree_windows.h"
#include "client/rights/global.h"
#include "client/session/code_tables.h"
#include "client/session/data_helpers.h"
#include "client/session/tdata.h"
#include "client/ui/drop_down_hook.h"
#include "client/ui/message_box.h"
#include "client/ui/modal_runner.h"
#include "client/ui/picker_keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumo::client {

namespace {

// A maxLength of 0 leaves the line edit's default limit in place.
QLineEdit* lineEdit(const char* name, QWidget* parent, int maxLength = 0)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QCheckBox* checkBox(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

double number(ClientDataSet& ds, const char* field)
{
    return ds.FieldByName(QLatin1String(field)).AsFloat();
}

} // namespace

TfrmItemEdit::TfrmItemEdit(TData& dataModule, QWidget* parent)
    : TfrmComEdit(parent)
    , m_data(dataModule)
    , m_pictures(std::make_unique<TProcBlobObj>(dataModule.cn(), QStringLiteral("hp_pict")))
{
    setObjectName(QStringLiteral("frmItemEdit"));
    setWindowTitle(QStringLiteral("货品资料"));
    resize(640, 420);
    QWidget* page = TabSheet_JBXX;

    RzDBEdit_ID->show();
    RzDBEdit_ID->setMaxLength(20);
    addRow(QStringLiteral("货品编号"), RzDBEdit_ID);
    RzDBEdit_Name = lineEdit("RzDBEdit_Name", page, 40);
    addRow(QStringLiteral("货品名称"), RzDBEdit_Name);
    RzDBEdit_GG = lineEdit("RzDBEdit_GG", page, 50);
    addRow(QStringLiteral("货品规格"), RzDBEdit_GG);

    auto* unitRow = new QWidget(page);
    auto* unitLayout = new QHBoxLayout(unitRow);
    unitLayout->setContentsMargins(0, 0, 0, 0);
    DW = new QComboBox(unitRow);
    DW->setObjectName(QStringLiteral("DW"));
    DW->setEditable(true);
    // The unit text is limited to four characters.
    DW->lineEdit()->setMaxLength(4);
    auto* newUnit = new QPushButton(QStringLiteral("新增计量单位"), unitRow);
    newUnit->setObjectName(QStringLiteral("ButtonNewUnit"));
    unitLayout->addWidget(DW, 1);
    unitLayout->addWidget(newUnit);
    addRow(QStringLiteral("计量单位"), unitRow);

    auto* categoryRow = new QWidget(page);
    auto* categoryLayout = new QHBoxLayout(categoryRow);
    categoryLayout->setContentsMargins(0, 0, 0, 0);
    RzDBButtonEdit1 = lineEdit("RzDBButtonEdit1", categoryRow);
    // The category name cannot be typed; it changes only through the picker, which writes both key
    // and name via setCategory.
    RzDBButtonEdit1->setReadOnly(true);
    categoryButton = new QPushButton(QStringLiteral("..."), categoryRow);
    categoryButton->setObjectName(QStringLiteral("RzDBButtonEdit1Button"));
    openPickerByKeyboard(RzDBButtonEdit1, categoryButton);
    auto* newCategory = new QPushButton(QStringLiteral("新增货品类别"), categoryRow);
    newCategory->setObjectName(QStringLiteral("ButtonNewItem"));
    categoryLayout->addWidget(RzDBButtonEdit1, 1);
    categoryLayout->addWidget(categoryButton);
    categoryLayout->addWidget(newCategory);
    addRow(QStringLiteral("货品类别"), categoryRow);

    RzDBEdit_Barcode = lineEdit("RzDBEdit_Barcode", page, 20);
    addRow(QStringLiteral("条行码"), RzDBEdit_Barcode);
    DBEzjm = lineEdit("DBEzjm", page, 20);
    addRow(QStringLiteral("助 记 码"), DBEzjm);
    RzDBEdit7 = lineEdit("RzDBEdit7", page);
    addRow(QStringLiteral("采购价格"), RzDBEdit7);
    RzDBEdit_JJJ = lineEdit("RzDBEdit_JJJ", page);
    addRow(QStringLiteral("销售价格"), RzDBEdit_JJJ);
    RzDBEdit_JQJ = lineEdit("RzDBEdit_JQJ", page);
    addRow(QStringLiteral("零售价格"), RzDBEdit_JQJ);
    RzDBEdit_SX = lineEdit("RzDBEdit_SX", page);
    addRow(QStringLiteral("最低库存"), RzDBEdit_SX);
    RzDBEdit_XX = lineEdit("RzDBEdit_XX", page);
    addRow(QStringLiteral("最高库存"), RzDBEdit_XX);
    HPHSFFID = new QComboBox(page);
    HPHSFFID->setObjectName(QStringLiteral("HPHSFFID"));
    addRow(QStringLiteral("存货类型"), HPHSFFID);
    HPHSFSID = new QComboBox(page);
    HPHSFSID->setObjectName(QStringLiteral("HPHSFSID"));
    addRow(QStringLiteral("成本核算"), HPHSFSID);
    // Their lists are filled after the dialog is shown; size to the names then.
    for (QComboBox* combo : {HPHSFFID, HPHSFSID})
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* flags = new QWidget(page);
    auto* flagLayout = new QHBoxLayout(flags);
    flagLayout->setContentsMargins(0, 0, 0, 0);
    ZT = checkBox("ZT", QStringLiteral("正在使用"), flags);
    IsMaterial = checkBox("IsMaterial", QStringLiteral("物料"), flags);
    IsProduct = checkBox("IsProduct", QStringLiteral("成品"), flags);
    for (QCheckBox* box : {ZT, IsMaterial, IsProduct})
        flagLayout->addWidget(box);
    flagLayout->addStretch();
    addRow(QString(), flags);
    RzDBEdit_BZ = lineEdit("RzDBEdit_BZ", page, 255);
    addRow(QStringLiteral("备    注"), RzDBEdit_BZ);

    // The picture beside the fields.
    auto* picturePage = new QWidget(RzPageClient);
    picturePage->setObjectName(QStringLiteral("TabSheet_Pict"));
    auto* pictureLayout = new QVBoxLayout(picturePage);
    Image1 = new QLabel(picturePage);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setMinimumSize(240, 180);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setScaledContents(true);
    pictureLayout->addWidget(Image1, 1);
    auto* pictureButtons = new QHBoxLayout;
    SpeedButton1 = new QPushButton(QStringLiteral("载入图片"), picturePage);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(QStringLiteral("清空图片"), picturePage);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    pictureButtons->addWidget(SpeedButton1);
    pictureButtons->addWidget(SpeedButton2);
    pictureButtons->addStretch();
    pictureLayout->addLayout(pictureButtons);
    RzPageClient->addTab(picturePage, QStringLiteral("图片"));

    buildAttributePage();

    // The category edit is bound to the name aHPLBMC while its key HPLBID is written in
    // setCategory; the two lookup combos are bound later, in fillLookup.
    for (auto [editor, field] : std::initializer_list<std::pair<QWidget*, const char*>>{{RzDBEdit_ID, "BH"},
                                                                                        {RzDBEdit_Name, "PM"},
                                                                                        {RzDBEdit_GG, "GG"},
                                                                                        {DW, "DW"},
                                                                                        {RzDBButtonEdit1, "aHPLBMC"},
                                                                                        {RzDBEdit_Barcode, "BARCODE"},
                                                                                        {DBEzjm, "ZJM"},
                                                                                        {RzDBEdit7, "JJ"},
                                                                                        {RzDBEdit_JJJ, "JJJ"},
                                                                                        {RzDBEdit_JQJ, "JQJ"},
                                                                                        {RzDBEdit_SX, "SX"},
                                                                                        {RzDBEdit_XX, "XX"},
                                                                                        {ZT, "ZT"},
                                                                                        {IsMaterial, "IsMaterial"},
                                                                                        {IsProduct, "IsProduct"},
                                                                                        {RzDBEdit_BZ, "BZ"}})
        bind(editor, QLatin1String(field));

    connect(categoryButton, &QPushButton::clicked, this, &TfrmItemEdit::RzDBButtonEdit1ButtonClick);
    connect(newCategory, &QPushButton::clicked, this, [this] {
        TItemTypeFrm window(this);
        ModalRunner::exec(window);
    });
    // The unit list is read again each time it drops down: another workstation may have added one.
    callBeforeDropDown(DW, [this] { refillUnits(); });
    // The list is refilled after the unit window closes so a unit added there can be chosen at
    // once.
    connect(newUnit, &QPushButton::clicked, this, [this] {
        TPub_ProjectFrm window(this);
        ModalRunner::exec(window);
        refillUnits();
    });
    connect(RzDBEdit7, &QLineEdit::editingFinished, this, &TfrmItemEdit::RzDBEdit7Exit);
    connect(RzDBEdit_Name, &QLineEdit::editingFinished, this, &TfrmItemEdit::RzDBEdit_NameExit);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QStringLiteral("载入图片"), QString(),
            QStringLiteral("all(*.jpg *.jpeg *.bmp);;*.jpg;*.jpeg(*.jpg *.jpeg);;*.bmp(*.bmp)"));
        if (!file.isEmpty())
            loadPictureFile(file);
    });
    connect(SpeedButton2, &QPushButton::clicked, this, &TfrmItemEdit::clearPicture);
}

TfrmItemEdit::~TfrmItemEdit() = default;

// Adds one label and edit row per goods attribute, with object names numbered by position from 0,
// and binds each edit to the attribute's field.
void TfrmItemEdit::buildAttributePage()
{
    TabSheet_HPSX = new QWidget(RzPageClient);
    TabSheet_HPSX->setObjectName(QStringLiteral("TabSheet_HPSX"));
    auto* grid = new QGridLayout(TabSheet_HPSX);
    int a = 0;
    // The map is keyed "HP_SX1".."HP_SX5", so it walks them in order.
    const auto& attributes = SystemFunctionRight().GoodsAttributes;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it, ++a) {
        auto* label = new QLabel(it.value().Caption, TabSheet_HPSX);
        label->setObjectName(QStringLiteral("Label_XS%1").arg(a));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(TabSheet_HPSX);
        edit->setObjectName(QStringLiteral("DB_XS%1").arg(a));
        edit->setMinimumWidth(200);
        grid->addWidget(label, a, 0);
        grid->addWidget(edit, a, 1);
        bind(edit, it.value().FieldName);
    }
    // The stretch on the row after the last and on the empty third column takes the spare space,
    // so the rows stay at the top and the edits keep their width.
    grid->setRowStretch(a, 1);
    grid->setColumnStretch(2, 1);
    const int index = RzPageClient->addTab(TabSheet_HPSX, QStringLiteral("货品属性"));
    // With no attributes configured, the tab exists but is hidden.
    RzPageClient->setTabVisible(index, a > 0);
}

// Opens the named dataset if needed and fetches all its rows so the list is complete, then hands
// the ID values and MC names as matching pairs to the binder.
void TfrmItemEdit::fillLookup(QComboBox* combo, const QString& field, const QString& dataSetName)
{
    ClientDataSet& ds = m_data.dataSet(dataSetName);
    if (!ds.Active())
        ds.Open();
    ds.FetchAll();
    QList<QVariant> keys;
    QStringList names;
    const int id = ds.FieldIndex(QStringLiteral("ID"));
    const int mc = ds.FieldIndex(QStringLiteral("MC"));
    for (int row = 0; row < ds.rowCount(); ++row) {
        keys.append(ds.data(ds.index(row, id), Qt::UserRole));
        names.append(ds.data(ds.index(row, mc), Qt::UserRole).toString());
    }
    binder()->bindLookup(combo, field, keys, names);
}

void TfrmItemEdit::refillUnits()
{
    ClientDataSet& tmp = m_data.Tmp();
    const QStringList units = FillCodeItems(QStringLiteral("计量单位"), tmp);
    const QString current = DW->currentText();
    // Blocking the combo's signals keeps clearing and refilling from reporting changes while the
    // list is rebuilt; the text in use is put back afterwards.
    const QSignalBlocker quiet(DW);
    DW->clear();
    DW->addItems(units);
    DW->setCurrentText(current);
}

void TfrmItemEdit::FormShow()
{
    // Required fields and the ID table are set before the base FormShow, which works with them.
    RequiredFields = QStringLiteral("BH;PM;aHPLBMC;DW");
    IDTable = QStringLiteral("HP");
    // The lookups are filled before the base class shows the row, so the combos can display its
    // values.
    fillLookup(HPHSFFID, QStringLiteral("HPHSFFID"), QStringLiteral("Hphsff"));
    fillLookup(HPHSFSID, QStringLiteral("HPHSFSID"), QStringLiteral("HPHSFS"));
    refillUnits();
    TfrmComEdit::FormShow();
    // A file chosen for an earlier row must not be stored with this one.
    m_pictureFile.clear();
    showPicture();
}

QString TfrmItemEdit::currentId() const
{
    // Empty when there is no dataset or no row, which callers take as "not saved yet".
    if (!EditDataSet || EditDataSet->IsEmpty())
        return QString();
    return EditDataSet->FieldByName(QStringLiteral("ID")).AsString();
}

void TfrmItemEdit::showPicture()
{
    Image1->clear();
    // A row being inserted has no stored picture yet, so the image stays blank.
    if (!m_pictures || !EditDataSet || EditDataSet->State() == DataSetState::Insert)
        return;
    const QImage image = m_pictures->LoadPicture(currentId());
    if (!image.isNull())
        Image1->setPixmap(QPixmap::fromImage(image));
}

bool TfrmItemEdit::loadPictureFile(const QString& fileName)
{
    const QImage image(fileName);
    // A file QImage cannot decode leaves both the shown picture and the pending file unchanged.
    if (image.isNull()) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("不支持图片格式！"));
        return false;
    }
    Image1->setPixmap(QPixmap::fromImage(image));
    // A saved row takes the picture now; a new one after it is saved.
    if (EditDataSet && EditDataSet->State() != DataSetState::Insert && !currentId().isEmpty()) {
        storePicture(currentId(), fileName);
        m_pictureFile.clear();
    } else {
        m_pictureFile = fileName;
    }
    return true;
}

// A picture the server refuses, or a file gone meanwhile, is said so; the article stays saved.
bool TfrmItemEdit::storePicture(const QString& id, const QString& fileName)
{
    bool stored = false;
    try {
        // An exception from the store is treated like a refused save, so it ends in the message
        // here instead of leaving the button handler.
        stored = m_pictures->SavePicture(id, fileName);
    } catch (const std::exception&) {
        stored = false;
    }
    if (!stored)
        MessageBox::error(this, QStringLiteral("保存图片失败！"));
    return stored;
}

void TfrmItemEdit::clearPicture()
{
    const QString id = currentId();
    // A new or unsaved row has nothing stored to delete.
    if (id.isEmpty() || (EditDataSet && EditDataSet->State() == DataSetState::Insert))
        return;
    if (MessageBox::question(this, QStringLiteral("询问"), QStringLiteral("确实要删除图片吗？")) != QMessageBox::Yes)
        return;
    // The picture is deleted on the server at once, without waiting for the row to be saved.
    m_pictures->DeletePicture(id);
    Image1->clear();
}

void TfrmItemEdit::RzDBButtonEdit1ButtonClick()
{
    TSearchItemTypeFrm picker(this);
    // A cancelled picker or an empty key leaves the category unchanged.
    if (ModalRunner::exec(picker) == QDialog::Accepted && !picker.ResultKey.isEmpty())
        setCategory(picker.ResultKey, picker.ResultText);
}

void TfrmItemEdit::setCategory(const QString& key, const QString& name)
{
    ClientDataSet& ds = *EditDataSet;
    // A row in Insert or Edit state stays there; only Browse is switched to Edit.
    if (ds.State() == DataSetState::Browse)
        ds.Edit();
    // The key goes to HPLBID as an integer, and the name to aHPLBMC, which is also one of the
    // required fields.
    ds.FieldByName(QStringLiteral("HPLBID")).SetAsInteger(key.toLongLong());
    ds.FieldByName(QStringLiteral("aHPLBMC")).SetAsString(name);
    binder()->refresh();
}

void TfrmItemEdit::RzDBEdit7Exit()
{
    // A blank purchase price leaves the sale prices alone.
    if (!EditDataSet || RzDBEdit7->text().trimmed().isEmpty())
        return;
    ClientDataSet& ds = *EditDataSet;
    if (ds.State() == DataSetState::Browse)
        ds.Edit();
    const double purchase = number(ds, "JJ");
    // Only prices still at zero are filled: purchase 12.5 with JJJ 0 and JQJ 15 gives JJJ 12.5 and
    // JQJ 15.
    if (number(ds, "JJJ") == 0)
        ds.FieldByName(QStringLiteral("JJJ")).SetAsFloat(purchase);
    if (number(ds, "JQJ") == 0)
        ds.FieldByName(QStringLiteral("JQJ")).SetAsFloat(purchase);
    binder()->refresh();
}

void TfrmItemEdit::RzDBEdit_NameExit()
{
    if (!EditDataSet)
        return;
    ClientDataSet& ds = *EditDataSet;
    const QString name = ds.FieldByName(QStringLiteral("PM")).AsString();
    // An existing mnemonic is never overwritten, so a typed one survives later name edits.
    if (name.isEmpty() || !ds.FieldByName(QStringLiteral("ZJM")).AsString().isEmpty())
        return;
    if (ds.State() == DataSetState::Browse)
        ds.Edit();
    ds.FieldByName(QStringLiteral("ZJM")).SetAsString(PinyinInitials(name));
    binder()->refresh();
}

void TfrmItemEdit::dsOnNewRecord(ClientDataSet& dataSet)
{
    // The base defaults come first, so the barcode copies whatever code BH holds at that point.
    TfrmComEdit::dsOnNewRecord(dataSet);
    dataSet.FieldByName(QStringLiteral("BARCODE")).SetAsString(dataSet.FieldByName(QStringLiteral("BH")).AsString());
    for (const char* field : {"HPHSFFID", "HPHSFSID"}) {
        // FindField with isValid skips a column the dataset lacks instead of failing on it.
        if (const Field f = dataSet.FindField(QLatin1String(field)); f.isValid())
            f.SetAsInteger(1);
    }
    for (const char* field : {"ZT", "IsMaterial", "IsProduct"}) {
        if (const Field f = dataSet.FindField(QLatin1String(field)); f.isValid())
            f.SetAsBoolean(true);
    }
}

void TfrmItemEdit::sDataChange(const QString& field)
{
    if (!EditDataSet)
        return;
    ClientDataSet& ds = *EditDataSet;
    // Only a change of HPHSFFID matters: the LB of the Hphsff row with that ID is copied into
    // HPSXID.
    if (field.compare(QLatin1String("HPHSFFID"), Qt::CaseInsensitive) == 0) {
        ClientDataSet& kinds = m_data.dataSet(QStringLiteral("Hphsff"));
        const QVariant lb = kinds.Lookup(QStringLiteral("ID"), {ds.FieldByName(QStringLiteral("HPHSFFID")).Value()},
                                         QStringLiteral("LB"));
        ds.FieldByName(QStringLiteral("HPSXID")).SetValue(lb);
    }
}

void TfrmItemEdit::SetDuplicateValue()
{
    ClientDataSet& ds = *EditDataSet;
    // Another row (different ID) with the same name and the same spec is a duplicate; a null
    // stored spec counts as empty, so "Bolt" with no spec clashes with a stored "Bolt" whose GG is
    // null.
    DuplicateCheck = {QStringLiteral("【货品名称,货品规格】"),
                      QStringLiteral("select PM from HP where PM = ? and ifnull(GG, '') = ? and ID <> ?"),
                      {ds.FieldByName(QStringLiteral("PM")).AsString(), ds.FieldByName(QStringLiteral("GG")).AsString(),
                       ds.FieldByName(QStringLiteral("ID")).AsInteger()}};
}

void TfrmItemEdit::btnOk_NewClick()
{
    ClientDataSet& ds = *EditDataSet;
    const double low = number(ds, "SX");
    const double high = number(ds, "XX");
    // Equal limits pass; a minimum of 10 with a maximum of 5 is refused before anything is saved.
    if (low > high) {
        MessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("最低库存应该小于最高库存，请重新输入！"));
        return;
    }
    // The pending file and the ID are taken before Save, and the picture is stored only when Save
    // reports success.
    const QString file = m_pictureFile;
    const QString id = currentId();
    if (Save(QStringLiteral("0")) && !file.isEmpty())
        storePicture(id, file);
}

void TfrmItemEdit::btnInsert_NewClick()
{
    const QString file = m_pictureFile;
    // Taken before the save: applying can leave the cursor on another row.
    const QString id = currentId();
    if (!Save(QStringLiteral("1")))
        return;
    if (!file.isEmpty())
        storePicture(id, file);
    // After a successful save the form is reset for the next entry: no pending picture, first
    // page, focus on the goods code.
    m_pictureFile.clear();
    Image1->clear();
    RzPageClient->setCurrentIndex(0);
    RzDBEdit_ID->setFocus();
}

void TfrmItemEdit::btnPrior_NewClick()
{
    TfrmComEdit::btnPrior_NewClick();
    // After the base class moves the cursor, a pending file from the old row is dropped and the
    // new row's picture is shown.
    m_pictureFile.clear();
    showPicture();
}

void TfrmItemEdit::btnNext_NewClick()
{
    TfrmComEdit::btnNext_NewClick();
    // As with the previous row: the pending file is dropped and the picture of the row now shown
    // is loaded.
    m_pictureFile.clear();
    showPicture();
}

} // namespace lumo::client
