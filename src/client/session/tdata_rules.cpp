// The data module's field rules: calculated fields, display converters, new-record defaults
// and the lookup lists some datasets open first.
#include "client/session/tdata.h"

#include "client/session/data_helpers.h"

#include <QDateTime>

namespace lumo::client {

namespace {

// Always appends a new definition with name, kind, type and an optional label; unlike convert, it
// does not look for an existing one first.
void declare(ClientDataSet& ds, const QString& name, FieldKind kind, FieldType type, const QString& label = {})
{
    FieldDef def;
    def.name = name;
    def.kind = kind;
    def.type = type;
    def.displayLabel = label;
    ds.AddFieldDef(def);
}

// When the field has no definition yet, one holding only the name is created, so a converter can
// be set before the field is known.
void convert(ClientDataSet& ds, const QString& field, FieldGetText converter)
{
    FieldDef* def = ds.FindFieldDef(field);
    if (!def) {
        FieldDef fresh;
        fresh.name = field;
        def = &ds.AddFieldDef(fresh);
    }
    def->onGetText = std::move(converter);
}

// A null field shows empty text, and so does any value missing from the list, because QHash::value
// returns an empty QString for an unknown key.
FieldGetText choices(std::initializer_list<std::pair<qint64, const char*>> texts)
{
    QHash<qint64, QString> map;
    for (const auto& [value, text] : texts)
        map.insert(value, QString::fromUtf8(text));
    return [map](const Field& field, bool) { return field.IsNull() ? QString() : map.value(field.AsInteger()); };
}

// Unlike choices there is no null check: every value shows one of the two texts, chosen by
// AsBoolean.
FieldGetText yesNo(const char* yes, const char* no)
{
    const QString y = QString::fromUtf8(yes), n = QString::fromUtf8(no);
    return [y, n](const Field& field, bool) { return field.AsBoolean() ? y : n; };
}

double number(ClientDataSet& ds, const char* field)
{
    return ds.FieldByName(QLatin1String(field)).AsFloat();
}

// Every amount rule below writes cJE, the field that internalAmount declares.
void setAmount(ClientDataSet& ds, double value)
{
    ds.FieldByName(QStringLiteral("cJE")).SetAsFloat(value);
}

// Only the first ten characters are parsed as yyyy-MM-dd, so a server date followed by a time
// still works; an unparsable date gives an invalid QDateTime.
QDateTime at(const QString& date, int hour, int minute)
{
    return QDateTime(QDate::fromString(date.left(10), QStringLiteral("yyyy-MM-dd")), QTime(hour, minute));
}

} // namespace

// Runs in the constructor after createDataSets; each dataSet() call throws DataSetError for a name
// not in the catalogue, so every name here must match one there.
void TData::installRules()
{
    // --- calculated fields
    const auto internalAmount = [](ClientDataSet& ds) {
        declare(ds, QStringLiteral("cJE"), FieldKind::InternalCalc, FieldType::Float);
    };
    for (const char* name : {"Cgdd", "Cgth", "Xsdd", "Xsth"}) {
        ClientDataSet& ds = dataSet(QLatin1String(name));
        internalAmount(ds);
        ds.Events().OnCalcFields = [](ClientDataSet& d) {
            // NSL is a percentage added on top. Example: DJ 10, SL 3 and NSL 13 give 10 × 3 × 1.13
            // = 33.9.
            setAmount(d, number(d, "DJ") * number(d, "SL") * (number(d, "NSL") / 100 + 1));
        };
    }
    for (const auto& [name, orders] : {std::pair{"Cgsh", "CGDDZB"}, std::pair{"Xskd", "XSDDZB"}}) {
        ClientDataSet& ds = dataSet(QLatin1String(name));
        internalAmount(ds);
        declare(ds, QStringLiteral("cDDBH"), FieldKind::InternalCalc, FieldType::String);
        // The query is built once per dataset and captured, so each calculation only binds the
        // order ID.
        const QString sql = QStringLiteral("select DJBH from %1 where ID = ?").arg(QLatin1String(orders));
        ds.Events().OnCalcFields = [sql](ClientDataSet& d) {
            setAmount(d, number(d, "DJ") * number(d, "SL") * (number(d, "NSL") / 100 + 1));
            const Field orderNo = d.FieldByName(QStringLiteral("cDDBH"));
            const qint64 orderId = d.FieldByName(QStringLiteral("DDID")).AsInteger();
            // An order ID of 0 clears the order number, and a number already filled is kept, so
            // the lookup query runs only while cDDBH is empty.
            if (orderId == 0)
                orderNo.SetAsString(QString());
            else if (orderNo.AsString().isEmpty())
                orderNo.SetValue(QueryValue(sql, {orderId}));
        };
    }
    for (const char* name : {"Ll", "Tl", "Cpjc", "Kcpd", "Ckdb", "Qtkcbd"}) {
        ClientDataSet& ds = dataSet(QLatin1String(name));
        internalAmount(ds);
        // Price times quantity only, with no NSL factor.
        ds.Events().OnCalcFields = [](ClientDataSet& d) { setAmount(d, number(d, "DJ") * number(d, "SL")); };
    }
    internalAmount(dataSet(QStringLiteral("Chtj")));
    dataSet(QStringLiteral("Chtj")).Events().OnCalcFields = [](ClientDataSet& d) {
        // Example: DJ 12, JDJ 10 and SL 5 give (12 − 10) × 5 = 10.
        setAmount(d, (number(d, "DJ") - number(d, "JDJ")) * number(d, "SL"));
    };
    internalAmount(dataSet(QStringLiteral("CY_KD")));
    dataSet(QStringLiteral("CY_KD")).Events().OnCalcFields = [](ClientDataSet& d) {
        // Here NSL is a plain multiplier, not a percentage; new CY_KD rows set NSL to 1, so the
        // amount starts as DJ × SL.
        setAmount(d, number(d, "DJ") * number(d, "SL") * number(d, "NSL"));
    };
    // Declared as Calculated rather than InternalCalc. Example: JE 100 and YFJE 40 give aWFJE 60.
    declare(dataSet(QStringLiteral("Cgfk")), QStringLiteral("aWFJE"), FieldKind::Calculated, FieldType::Float);
    dataSet(QStringLiteral("Cgfk")).Events().OnCalcFields = [](ClientDataSet& d) {
        d.FieldByName(QStringLiteral("aWFJE")).SetAsFloat(number(d, "JE") - number(d, "YFJE"));
    };
    // The same remainder rule as Cgfk, with YSJE in place of YFJE.
    declare(dataSet(QStringLiteral("Xssk")), QStringLiteral("aWSJE"), FieldKind::Calculated, FieldType::Float);
    dataSet(QStringLiteral("Xssk")).Events().OnCalcFields = [](ClientDataSet& d) {
        d.FieldByName(QStringLiteral("aWSJE")).SetAsFloat(number(d, "JE") - number(d, "YSJE"));
    };
    // Client-only texts that the windows using them fill.
    declare(dataSet(QStringLiteral("Yg")), QStringLiteral("cBMMC"), FieldKind::InternalCalc, FieldType::String,
            QStringLiteral("部门"));
    declare(dataSet(QStringLiteral("Yg")), QStringLiteral("cYGLBMC"), FieldKind::InternalCalc, FieldType::String,
            QStringLiteral("员工类别"));
    declare(dataSet(QStringLiteral("HpHelp")), QStringLiteral("cHPLBMC"), FieldKind::InternalCalc, FieldType::String,
            QStringLiteral("类别"));
    declare(dataSet(QStringLiteral("KhHelp")), QStringLiteral("cDQMC"), FieldKind::InternalCalc, FieldType::String,
            QStringLiteral("所属地区"));

    // --- display converters
    const FieldGetText hphsff =
        choices({{1, "库存商品"}, {2, "服务/劳务"}, {3, "其它收入"}, {4, "其它支出"}, {5, "折扣"}});
    // One converter object serves both Hphsff.LB and HpHelp.HPSXID, so their texts cannot drift
    // apart.
    convert(dataSet(QStringLiteral("Hphsff")), QStringLiteral("LB"), hphsff);
    convert(dataSet(QStringLiteral("HpHelp")), QStringLiteral("HPSXID"), hphsff);
    for (const char* name : {"Cgdd", "Cgsh", "Cgth", "Xsdd", "Xskd", "Xsth", "XsThgc"}) {
        // Appends a percent sign, so 13 shows as 13%; null shows empty.
        convert(dataSet(QLatin1String(name)), QStringLiteral("NSL"), [](const Field& field, bool) {
            return field.IsNull() ? QString() : field.AsString() + QLatin1Char('%');
        });
    }
    // A true value shows the first text and false shows the second.
    convert(dataSet(QStringLiteral("Zh")), QStringLiteral("YHL"), yesNo("银行存款类", "现金类"));
    convert(dataSet(QStringLiteral("Srzclb")), QStringLiteral("SRL"), yesNo("收入类", "支出类"));
    convert(dataSet(QStringLiteral("SrzclbHelp")), QStringLiteral("SRL"), yesNo("收入类", "支出类"));
    convert(dataSet(QStringLiteral("Qtkcbdlx")), QStringLiteral("RKL"), yesNo("入库类", "出库类"));
    convert(dataSet(QStringLiteral("Qtkcbdlx")), QStringLiteral("THBZ"), yesNo("需要", "不需要"));
    convert(dataSet(QStringLiteral("Yg")), QStringLiteral("JSFF"), choices({{1, "月薪"}, {2, "计件"}}));
    // uFlag 0 and 1 map to their two texts; any other value shows empty.
    for (const char* name : {"Cgfkzb", "Cgshzb", "Cgthzb", "Xsskzb", "Xskdzb", "Xsthzb", "Llzb", "Tlzb", "Cpjczb",
                             "Kcpdzb", "Ckdbzb", "Qtkcbdzb", "Fykzzb", "Qtsrzb"})
        convert(dataSet(QLatin1String(name)), QStringLiteral("uFlag"), choices({{0, "草稿"}, {1, "审核"}}));
    convert(dataSet(QStringLiteral("AppMenu")), QStringLiteral("mCaption"), [](const Field& field, bool) {
        // Indents four spaces per mLevel, then cuts the whole text to 50 characters, so a level-2
        // caption has eight spaces before it and loses its tail once the spaces and caption pass
        // 50 characters.
        const qint64 level = field.dataSet()->FieldByName(QStringLiteral("mLevel")).AsInteger();
        return (RepeatString(QStringLiteral("    "), static_cast<int>(level)) + field.AsString()).left(50);
    });

    // --- new-record defaults
    for (const char* name : {"CY_KD", "CY_YD"}) {
        dataSet(QLatin1String(name)).Events().OnNewRecord = [](ClientDataSet& d) {
            // Looked up with FindField, so a dataset without NSL is left alone.
            if (const Field nsl = d.FindField(QStringLiteral("NSL")); nsl.isValid())
                nsl.SetAsFloat(1);
        };
    }
    // Each new record costs one server call for the date. The date is written to F_BillDate and
    // returned so that callers can fill their other defaults from the same value.
    const auto billDate = [this](ClientDataSet& d) {
        const QString today = GetServerDate();
        d.FieldByName(QStringLiteral("F_BillDate")).SetAsString(today);
        return today;
    };
    dataSet(QStringLiteral("Oa_Leave")).Events().OnNewRecord = [billDate](ClientDataSet& d) {
        const QString today = billDate(d);
        // Leave runs from 09:00 to 17:30 on the server's date.
        d.FieldByName(QStringLiteral("F_StartDate")).SetAsDateTime(at(today, 9, 0));
        d.FieldByName(QStringLiteral("F_EndDate")).SetAsDateTime(at(today, 17, 30));
    };
    // Makes an OnNewRecord handler that writes the server date to F_BillDate and to each listed
    // field; with the empty lists given to Oa_House and Oa_Linkman, only F_BillDate is set.
    const auto sameDay = [billDate](QStringList fields) {
        return [billDate, fields](ClientDataSet& d) {
            const QString today = billDate(d);
            for (const QString& field : fields)
                d.FieldByName(field).SetAsString(today);
        };
    };
    dataSet(QStringLiteral("Oa_OverTime")).Events().OnNewRecord =
        sameDay({QStringLiteral("F_StartDate"), QStringLiteral("F_EndDate")});
    dataSet(QStringLiteral("Oa_Keys")).Events().OnNewRecord =
        sameDay({QStringLiteral("F_BorrowDate"), QStringLiteral("F_ReturnDate")});
    dataSet(QStringLiteral("Oa_Pass")).Events().OnNewRecord = sameDay({QStringLiteral("F_PassDate")});
    dataSet(QStringLiteral("Oa_Visit")).Events().OnNewRecord = sameDay({QStringLiteral("F_VisitDate")});
    dataSet(QStringLiteral("Oa_House")).Events().OnNewRecord = sameDay({});
    dataSet(QStringLiteral("Oa_Linkman")).Events().OnNewRecord = sameDay({});

    // --- lookup lists that open first
    const auto opensFirst = [this](const char* name, QStringList lists) {
        // Before the dataset opens, each listed lookup dataset is opened in list order, and those
        // already active are skipped.
        dataSet(QLatin1String(name)).Events().BeforeOpen = [this, lists](ClientDataSet&) {
            for (const QString& list : lists) {
                if (!dataSet(list).Active())
                    dataSet(list).Open();
            }
        };
    };
    // Sfkfs opens Zh first, so opening Cgfkzb opens Sfkfs and, through it, Zh.
    opensFirst("Sfkfs", {QStringLiteral("Zh")});
    for (const char* name : {"Cgfkzb", "Xsskzb", "Fykzzb", "Qtsrzb"})
        opensFirst(name, {QStringLiteral("Sfkfs")});
    for (const char* name : {"Cgshzb", "Xskdzb", "Cgthzb", "Xsthzb"})
        opensFirst(name, {QStringLiteral("Sfkfs"), QStringLiteral("Ck")});
    for (const char* name : {"Llzb", "Tlzb", "Cpjczb", "Kcpdzb", "Ckdbzb"})
        opensFirst(name, {QStringLiteral("Ck")});
    opensFirst("Qtkcbdzb", {QStringLiteral("Ck"), QStringLiteral("Qtkcbdlx")});
    opensFirst("Yhckqk", {QStringLiteral("Zh")});
}

} // namespace lumo::client
