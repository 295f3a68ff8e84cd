// Grid captions and widths of the data module's fields, as the windows show them.
#include "client/session/tdata.h"

namespace lumo::client {

// The list is built once, on the first call, in a function-local static whose initialisation C++
// makes thread-safe. Every call then returns that same vector by reference. Each entry gives a
// dataset name, a field name, a caption and a width.
const std::vector<FieldCaption>& fieldCaptions()
{
    static const std::vector<FieldCaption> captions = [] {
        std::vector<FieldCaption> list;
        // Customers and suppliers share most labels; the opening balance differs.
        for (const char* ds : {"Kh", "Gys", "KhHelp", "GysHelp"}) {
            list.insert(list.end(), {
                                        {ds, "BH", "编号", 12},
                                        {ds, "MC", "简称", 0},
                                        {ds, "QC", "全称", 40},
                                        {ds, "LXR", "联系人", 16},
                                        {ds, "DH", "电话", 0},
                                        {ds, "CZ", "传真", 0},
                                        {ds, "DZ", "通讯地址", 40},
                                        {ds, "YB", "邮编", 6},
                                        {ds, "WZ", "网址", 40},
                                        {ds, "DY", "电子邮箱", 40},
                                        {ds, "KHYH", "开户银行", 30},
                                        {ds, "YHZH", "银行帐号", 0},
                                        {ds, "NSH", "纳税号", 0},
                                    });
        }
        // These entries belong to single datasets. The QCJE field appears under four dataset names
        // with two different captions. The region field is named aDQMC under "Kh" but cDQMC under
        // "KhHelp", and the names are used exactly as written.
        list.insert(list.end(), {
                                    {"Kh", "aDQMC", "所属地区", 0},
                                    {"Kh", "QCJE", "期初应收款", 0},
                                    {"KhHelp", "QCJE", "期初应收款", 0},
                                    {"Gys", "QCJE", "期初应付款", 0},
                                    {"GysHelp", "QCJE", "期初应付款", 0},
                                    {"Yg", "BH", "编号", 0},
                                    {"Yg", "MZ", "民族", 0},
                                    {"Yg", "ZZMM", "政治面貌", 0},
                                    {"Yg", "SFZCODE", "身份证号", 0},
                                    {"Yg", "MOVEPHONE", "手机", 0},
                                    {"Yg", "GJJ", "手机短号", 0},
                                    {"Yg", "LXDH", "联系电话", 0},
                                    {"Yg", "S2", "电子邮箱", 0},
                                    {"Yg", "BYRQ", "毕业日期", 0},
                                    {"Yg", "XUEXIAO", "毕业学校", 0},
                                    {"Yg", "ZUANYE", "专业", 0},
                                    {"Yg", "JSZC", "技术职称", 0},
                                    {"Yg", "QDRQ", "合同签订日期", 0},
                                    {"Yg", "HTDQSJ", "合同到期日期", 0},
                                    {"Yg", "YBH", "医保号", 0},
                                    {"Yg", "SBH", "社保号", 0},
                                    {"Yg", "cBMMC", "部门", 0},
                                    {"Yg", "cYGLBMC", "员工类别", 0},
                                    {"HpHelp", "cHPLBMC", "类别", 0},
                                    {"KhHelp", "cDQMC", "所属地区", 0},
                                    {"CY_YD", "F_Name", "宾客姓名", 0},
                                });
        // The lambda runs only once, and its result becomes the static list.
        return list;
    }();
    return captions;
}

} // namespace lumo::client
