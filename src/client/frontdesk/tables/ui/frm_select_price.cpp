/*
 * Shows a goods' name, unit and six labelled prices, read from HP by its number. Only digits can
 * be typed into the price combo. A chosen caption is turned into its value by resolvePriceText
 * both when the combo loses focus and on OK, and OK hands the name and the resolved price to the
 * callback before closing.
 */
#include "client/frontdesk/tables/ui/frm_select_price.h"

#include "client/frontdesk/tables/store/ordering_rules.h"
#include "client/session/data_helpers.h"
#include "client/ui/button_row.h"
#include "client/ui/typed_key.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumo::client {

TFrmSelectPrice::TFrmSelectPrice(const QString& goodsBH, const QString& currentPrice, Callback callback,
                                 QWidget* parent)
    : QDialog(parent)
    , m_callback(std::move(callback))
{
    setObjectName(QStringLiteral("TFrmSelectPrice"));
    setWindowTitle(QStringLiteral("价格录入"));
    resize(308, 185);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtName"));
    m_unit = new QLineEdit(this);
    m_unit->setObjectName(QStringLiteral("detDw"));
    m_price = new QComboBox(this);
    m_price->setObjectName(QStringLiteral("CombPrice"));
    m_price->setEditable(true);
    m_price->setInsertPolicy(QComboBox::NoInsert);
    m_price->lineEdit()->setPlaceholderText(QStringLiteral("请选择价格"));
    // An editable combo keeps the focus and hands its keys to its line edit itself: the combo
    // is where they can be judged.
    m_price->installEventFilter(this);
    // Set before the lookup so the caller's price shows even if the goods is not found or the
    // query throws.
    m_price->setCurrentText(currentPrice);

    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &TFrmSelectPrice::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("货品名称："), m_name);
    form->addRow(QStringLiteral("单        位："), m_unit);
    form->addRow(QStringLiteral("价        格："), m_price);
    auto* buttons = rightAlignedButtons({ok, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    ClientDataSet* work = GetTempDataSet();
    try {
        work->SetCommandText(QStringLiteral("select * from HP where BH = ?"));
        work->SetParams({goodsBH});
        work->Open();
        if (!work->IsEmpty()) {
            m_name->setText(work->FieldByName(QStringLiteral("PM")).AsString());
            m_unit->setText(work->FieldByName(QStringLiteral("DW")).AsString());
            // The three reference prices offer YS1..YS3 but stand for F1..F3, as they always did.
            const std::pair<const char*, std::pair<const char*, const char*>> prices[] = {
                {"采购价：", {"JJ", "JJ"}},      {"销售价：", {"JJJ", "JJJ"}},    {"领用价：", {"JQJ", "JQJ"}},
                {"参考价格一：", {"YS1", "F1"}}, {"参考价格二：", {"YS2", "F2"}}, {"参考价格三：", {"YS3", "F3"}},
            };
            // Each of the six rows adds "caption + value of the first field" to the combo. It
            // stores that text with the value of the second field at the same index, 0 to 5.
            int i = 0;
            for (const auto& [caption, fields] : prices) {
                const QString shown =
                    QString::fromUtf8(caption) + work->FieldByName(QLatin1String(fields.first)).AsString();
                m_price->addItem(shown);
                priceInfors()[static_cast<std::size_t>(i++)] = {
                    shown, work->FieldByName(QLatin1String(fields.second)).AsString()};
            }
            // Adding the first item to the empty combo made it current and replaced the edit text,
            // so the caller's price is put back.
            m_price->setCurrentText(currentPrice);
        }
    } catch (const std::exception&) {
        // An unknown goods number leaves the list empty.
    }
    // Reached after success and after a caught std::exception alike; any other exception skips it.
    work->Close();
}

bool TFrmSelectPrice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_price) {
        if (event->type() == QEvent::KeyPress) {
            // Whole digits only: any other character, the point included, is dropped; keys that
            // choose from the list, edit or leave keep working.
            const QChar typed = typedCharacter(static_cast<QKeyEvent*>(event));
            // Returning true swallows the key before the combo's line edit receives it.
            if (!typed.isNull() && (typed < QLatin1Char('0') || typed > QLatin1Char('9')))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            // Not consumed: the focus-out still reaches the combo after the text is resolved.
            resolveCombo();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmSelectPrice::resolveCombo()
{
    m_price->setCurrentText(resolvePriceText(m_price->currentText()));
}

void TFrmSelectPrice::accept()
{
    // Resolved first, so a caption picked from the list without leaving the combo still reaches
    // the callback as its value.
    resolveCombo();
    // Without a callback the dialog just accepts.
    if (m_callback)
        m_callback(m_name->text(), m_price->currentText());
    QDialog::accept();
}

} // namespace lumo::client
