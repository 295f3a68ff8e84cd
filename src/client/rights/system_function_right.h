#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;

namespace lumo::client {

class ClientDataSet;

// A named goods attribute (HP_SX1..5 of CompanyInfo): its column on the goods and its caption.
struct THPSXObj {
    QString FieldName;
    QString Caption;
};

// Margins in centimetres for workbook export.
struct TExcelPageSetup {
    double Top = 1.5;
    double Bottom = 1.5;
    double Left = 1.0;
    double Right = 1.0;
    double Header = 0.5;
    double Footer = 0.5;
};

// What the signed-in user may do and see: identity, company settings, menu and window
// rights of the user's groups, and the department scope as SQL fragments that lists splice
// into their queries. "SYS" (any case) holds every right and sees everything.
class TSystemFunctionRight {
public:
    // Identity, set by sign-in.
    QString UserID;
    QString UserCode;
    QString UserName;
    QString UserGroups;

    // Company settings.
    int AuditLevels = 0;
    QString CompanyName;
    bool fIsAutoAlarm = false;
    bool fIsOrderKC = false;
    bool fIsFSCK = false;
    bool fBoolean1 = false;
    bool fBoolean2 = false;
    bool fBoolean3 = false;
    double fZK = 1.0;
    QMap<QString, THPSXObj> GoodsAttributes; // key "HP_SX" + n
    QString GoodsAttributeFields;
    TExcelPageSetup ExcelPageSetup;

    // Window rights of the document window shown last.
    bool CanInsert = false;
    bool CanDelete = false;
    bool CanAudit = false;
    bool CanUnAudit = false;
    bool CanPrint = false;
    bool AuditLevelAllowed = false;
    QStringList AllowedAuditLevels;

    QStringList PermittedObjects;
    QStringList EnabledMenus;

    // Data scope; the defaults select everything.
    QString ScopeDeptIDs = QStringLiteral(" select id from bm ");
    QString ScopeDeptNames = QStringLiteral(" select mc from bm ");
    QString ScopeWarehouseSQL = QStringLiteral(" select b.mc as bmmc,c.* from CK  C  left join BM B on c.bmid=b.id ");
    QString ScopeWarehouseTable = QStringLiteral(" CK C ");
    QString ScopeDeptSQL =
        QStringLiteral(" SELECT A.MC  AS ParentName, C.* FROM BM C LEFT JOIN  BM  A ON C.ParentCode=A.ID");
    QString ScopeDeptTable = QStringLiteral(" BM C ");
    QString DeptTreeSQL = QStringLiteral(" select id,mc,ParentCode  FROM BM  ");
    QString ScopeEmployeeSQL = QStringLiteral("select XM from YG  order by XM ");
    QString GroupDept;

    static bool isAdministrator(const QString& userCode);
    bool isAdministrator() const { return isAdministrator(UserCode); }

    // Reads the first CompanyInfo row (Tmpf of the data module); server errors propagate.
    void LoadCompanySettings();
    // Department scope and permitted objects of the user's groups.
    void LoadUserScope(const QString& userCode);
    // Enables the window's "mnu" menu items (QActions named "mnu...") the user's groups grant.
    void ApplyMenuRights(QObject* mainWindow);
    void LoadWindowRights(const QString& groups, const QString& userCode, ClientDataSet& work,
                          const QString& objectName);
    bool CheckAuditLevel(const QString& userCode, int level);
    // The rows of `sql` (ID, ParentCode and `field`) at or below `root`, their `field` values
    // joined by ","; "MC" values are quoted.
    QString CollectDepartmentValues(const QString& root, const QString& field, const QString& sql);
    QString ScopedDepartmentNames();
    QString UserDepartmentIDs(const QString& userCode);

    // "(1,3)" -> "(1,3)" rebuilt from its numbers only, so stored text never reaches SQL as is;
    // empty when it holds no number.
    static QString groupList(const QString& gID);
};

// Splits at the separator; nothing for an empty text.
std::unique_ptr<QStringList> SplitText(const QString& text, const QString& separator);

} // namespace lumo::client
