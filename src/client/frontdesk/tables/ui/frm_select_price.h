#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;

namespace lumo::client {

// "价格录入": offers a goods' six prices; the caller gets the name and the chosen price text.
class TFrmSelectPrice : public QDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString& goodsName, const QString& price)>;
    TFrmSelectPrice(const QString& goodsBH, const QString& currentPrice, Callback callback, QWidget* parent = nullptr);

    // Leaving the combo: a caption chosen becomes its value.
    void resolveCombo();
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Callback m_callback;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_unit = nullptr;
    QComboBox* m_price = nullptr;
};

} // namespace lumo::client
