/*
 * Picks and edits the income and expense categories kept in SRZCLB. The help window's title
 * decides which kind it lists: kindOfCaption maps the title to true, false or invalid, GetFilter
 * turns that into a condition appended after "where 1 = 1", and OpenData runs the query sorted by
 * code. The list is first filled when the window is shown, so a caller can retitle it before then.
 * NewEditForm hands the same kind to TfrmSrzclbEdit, which gives a new category that kind and
 * checks that its code is unique.
 */
#include "client/documents/ui/srzclb_help.h"

#include "client/frontdesk/tables/ui/grid_setup.h"
#include "client/masterdata/field_binder.h"
#include "client/session/client_dataset.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

namespace lumo::client {

namespace {

// aSRL turns the SRL flag into the text 收入类 or 支出类 for display.
const QString kSelect = QStringLiteral("select *, iif(SRL, '收入类', '支出类') as aSRL from SRZCLB");

} // namespace

TfrmSrzclbHelp::TfrmSrzclbHelp(TData& dataModule, QWidget* parent)
    : TfrmComHelp(dataModule, parent)
{
    setObjectName(QStringLiteral("frmSrzclbHelp"));
    setWindowTitle(srzclb::kCaption);
    // The list is short: no search.
    m_searchRow->hide();
    resize(480, 400);
}

// Compares the whole title; the constructor sets kCaption, so the kind stays invalid until a
// caller sets one of the two kind captions.
QVariant TfrmSrzclbHelp::kindOfCaption() const
{
    if (windowTitle() == srzclb::kIncomeCaption)
        return true;
    if (windowTitle() == srzclb::kExpenseCaption)
        return false;
    return {};
}

QString TfrmSrzclbHelp::GetFilter(QVariantList&) const
{
    const QVariant kind = kindOfCaption();
    if (!kind.isValid())
        return {};
    // A null SRL counts as expense. With kIncomeCaption the query becomes "... where 1 = 1 and
    // (SRL <> 0) order by BH"; with the plain caption the filter is empty and every category is
    // listed.
    return kind.toBool() ? QStringLiteral(" and (SRL <> 0)") : QStringLiteral(" and (COALESCE(SRL, 0) = 0)");
}

void TfrmSrzclbHelp::OpenData(const QString& filter, const QVariantList& params)
{
    openList(kSelect + QStringLiteral(" where 1 = 1%1 order by BH").arg(filter), params);
    showOnly(DBGrid1, List(), {{"BH", "编号", 80}, {"MC", "名称", 160}, {"BZ", "说明", 180}});
}

TfrmComHelp::EditableRecords TfrmSrzclbHelp::Records() const
{
    return {QStringLiteral("pSrzclb"), kSelect, QStringLiteral("ID"), QStringLiteral("SRZCLB")};
}

TfrmComEdit* TfrmSrzclbHelp::NewEditForm()
{
    return new TfrmSrzclbEdit(kindOfCaption(), this);
}

void TfrmSrzclbHelp::showEvent(QShowEvent* event)
{
    // Lists only on the first show; later shows keep the current rows and position.
    if (!m_listed) {
        m_listed = true;
        btnFindClick();
    }
    TfrmComHelp::showEvent(event);
}

TfrmSrzclbEdit::TfrmSrzclbEdit(const QVariant& newKind, QWidget* parent)
    : TfrmComEdit(parent)
    , m_newKind(newKind)
{
    setObjectName(QStringLiteral("frmSrzclbEdit"));
    setWindowTitle(QStringLiteral("收支类别"));
    EditCaption = QStringLiteral("收支类别");
    const auto edit = [this](const char* field, const QString& label, int length) {
        auto* line = new QLineEdit(TabSheet_JBXX);
        line->setObjectName(QStringLiteral("RzDBEdit_") + QLatin1String(field));
        line->setMaxLength(length);
        addRow(label, line);
        bind(line, QLatin1String(field));
        return line;
    };
    RzDBEdit_BH = edit("BH", QStringLiteral("编号"), 6);
    RzDBEdit_MC = edit("MC", QStringLiteral("名称"), 20);
    RzDBEdit_BZ = edit("BZ", QStringLiteral("说明"), 32);
    RadioGroup1 = new QGroupBox(QStringLiteral("类别"), TabSheet_JBXX);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* choices = new QHBoxLayout(RadioGroup1);
    rbIncome = new QRadioButton(QStringLiteral("收入类"), RadioGroup1);
    rbIncome->setObjectName(QStringLiteral("rbIncome"));
    rbExpense = new QRadioButton(QStringLiteral("支出类"), RadioGroup1);
    rbExpense->setObjectName(QStringLiteral("rbExpense"));
    choices->addWidget(rbIncome);
    choices->addWidget(rbExpense);
    choices->addStretch();
    addRow(QString(), RadioGroup1);
    // The values true and false are listed in the same order as the income and expense buttons
    // were added to the group.
    binder()->bindRadioGroup(RadioGroup1, QStringLiteral("SRL"), {true, false});
}

void TfrmSrzclbEdit::FormShow()
{
    RequiredFields = QStringLiteral("BH;MC");
    IDTable = QStringLiteral("SRZCLB");
    // The required-field message names the field as the dialog does.
    for (const auto& [field, label] : {std::pair{"BH", "编号"}, {"MC", "名称"}, {"BZ", "说明"}, {"SRL", "类别"}}) {
        // A dataset without one of these fields, or no dataset at all, just skips that label.
        const int index = EditDataSet ? EditDataSet->FieldIndex(QLatin1String(field)) : -1;
        if (index >= 0)
            EditDataSet->FieldDefAt(index).displayLabel = QString::fromUtf8(label);
    }
    TfrmComEdit::FormShow();
}

void TfrmSrzclbEdit::dsOnNewRecord(ClientDataSet& dataSet)
{
    TfrmComEdit::dsOnNewRecord(dataSet);
    // A category added from a list of one kind is of that kind, so the list shows it.
    if (dataSet.State() == DataSetState::Insert)
        dataSet.FieldByName(QStringLiteral("SRL")).SetAsBoolean(m_newKind.isValid() && m_newKind.toBool());
}

void TfrmSrzclbEdit::SetDuplicateValue()
{
    // Documents find a category by its code.
    DuplicateCheck = {QStringLiteral("【编号】"),
                      QStringLiteral("select BH from SRZCLB where BH = ? and ID <> ?"),
                      {EditDataSet->FieldByName(QStringLiteral("BH")).AsString(),
                       EditDataSet->FieldByName(QStringLiteral("ID")).AsInteger()}};
}

} // namespace lumo::client
