#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace lumo::client {

class TData;

// "系统设置": the company-wide settings of the account set (CompanyInfo), read by the rights
// object at the next sign-in, and this workstation's default date range of document lists.
// Saving writes CompanyInfo and, when the audit levels changed, the audit items in one
// transaction.
class TSystemSetFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSystemSetFrm(TData& dataModule, QWidget* parent = nullptr);

    // "确定(&O)": true when everything was saved.
    bool save();
    void setPrintTemplates();

    QTabWidget* pages = nullptr;
    QComboBox* fAuditNum = nullptr;
    QSpinBox* edtDay = nullptr;
    QDateEdit* dtpRqa = nullptr;
    QDateEdit* dtpRqb = nullptr;
    QButtonGroup* dateRange = nullptr;
    QList<QLineEdit*> margins;

private:
    QLineEdit* textEdit(const QString& field, int maxLength);
    QCheckBox* tickBox(const QString& field, const QString& caption);
    void load();
    void applyDateRangeEnabling();

    TData& m_data;
    QHash<QString, QLineEdit*> m_texts;
    QHash<QString, QCheckBox*> m_ticks;
    int m_loadedAuditLevels = 1;
};

} // namespace lumo::client
