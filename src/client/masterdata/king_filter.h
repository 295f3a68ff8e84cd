#pragma once

#include "client/masterdata/filter_conditions.h"

#include <QDialog>
#include <QPair>

class QComboBox;
class QListWidget;
class QPushButton;
class QTableView;

namespace lumo::client {

class ClientDataSet;

// "万能过滤": builds condition lines over the grid's columns; on OK they become the dataset's
// record filter for the rest of the session and are offered again next time.
class TKingFilter : public QDialog {
    Q_OBJECT
public:
    // columns: caption -> field name, in grid order.
    TKingFilter(ClientDataSet& dataSet, const QList<QPair<QString, QString>>& columns, const QString& title,
                QWidget* parent = nullptr);

    QListWidget* lbFilter = nullptr;
    QComboBox* cbLink = nullptr;
    QComboBox* cbFields = nullptr;
    QComboBox* cbConditions = nullptr;
    QComboBox* cbValue = nullptr;
    QPushButton *btNew, *btDel, *btReplace, *btClear, *btOk, *btCancel;

    QStringList lines() const { return m_lines; }
    void setLines(const QStringList& lines);
    // Adds the condition in the four editors; false (and a message) when its value cannot be
    // read as the field's type.
    bool addCurrent();
    void loadLine(int row);
    // Fills the operators and up to 500 ms of distinct suggestions for the chosen column.
    void fieldChanged();
    QString lineCaption(int row) const;

    static constexpr int SuggestionBudgetMs = 500;

private:
    void confirm();
    void rebuildList();
    QString fieldLabel(const QString& field) const;

    ClientDataSet& m_dataSet;
    QList<QPair<QString, QString>> m_columns;
    QStringList m_lines;
};

// The component that runs the dialog for a dataset and grid.
class TKingFilterDialog {
public:
    void SetDataSet(ClientDataSet* dataSet) { m_dataSet = dataSet; }
    void SetDBGridEH(QTableView* grid) { m_grid = grid; }
    void SetTitle(const QString& title) { m_title = title; }
    void SetFilterFields(const QString& fields) { m_filterFields = fields; }
    // Throws DataSetError("未设置数据集!") without a dataset.
    bool Execute(QWidget* parent = nullptr);

private:
    ClientDataSet* m_dataSet = nullptr;
    QTableView* m_grid = nullptr;
    QString m_title = QStringLiteral("万能过滤");
    QString m_filterFields;
};

} // namespace lumo::client
