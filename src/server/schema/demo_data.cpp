// The demonstration restaurant: rooms and tables, a menu, members, reservations, a month of
// settled bills and a few tables in use today. Everything derives from a fixed seed and the
// given date, so two runs on the same day give the same rows.

#include "server/schema/schema.h"

#include "server/engine/connection.h"

#include <QDateTime>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <random>

namespace lumo::schema {

namespace {

using server::engine::Connection;
using server::engine::Statement;
using server::engine::Transaction;

// Fills the database with a demonstration restaurant and then the back office, inside one
// transaction committed after both. DemoWriter draws every random choice from one mt19937 with a
// constant seed and every date from the given day, so the same day yields the same rows. Its steps
// run in a fixed order. Master data comes first, because bills refer to dishes and tables by ID
// and code. Then come thirty days of settled bills, which also gather members' points, then
// today's open bills and bookings. The bill-number counters come last, because they need every
// number already issued. Inserter wraps one prepared INSERT per table, so repeated rows reuse it.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// One prepared INSERT reused for every row.
class Inserter {
public:
    // The column list goes into the SQL verbatim and gets one ? per comma-separated name. The
    // values passed later must match it in count and order.
    Inserter(Connection& db, const char* table, const char* columns)
    {
        const QStringList names = u(columns).split(QLatin1Char(','));
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i)
            marks.append(QStringLiteral("?"));
        m_statement = db.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(u(table), u(columns), marks.join(QLatin1Char(','))));
    }

    // Resetting and clearing the bindings after each step leaves the statement ready for the next
    // row, with no value carried over.
    void operator()(const QVariantList& values)
    {
        m_statement.bindAll(values);
        m_statement.step();
        m_statement.reset();
        m_statement.clearBindings();
    }

private:
    Statement m_statement;
};

struct Category {
    int id;
    const char* name;
};

// Category IDs are also used as Pub_ItemType codes and HPLB rows. orderFor draws dishes only from
// categories 1 to 4 and drinks only from 7 and 8, and rice from category 5 is added by name.
const Category kCategories[] = {{1, "凉菜"}, {2, "热菜"}, {3, "海鲜"}, {4, "汤羹"},
                                {5, "主食"}, {6, "点心"}, {7, "酒水"}, {8, "饮料"}};

struct Dish {
    int category;
    const char* name;
    const char* unit;
    double price;
    const char* mnemonic;
};

// A dish's HP ID and code are its index plus one, so reordering or inserting rows renumbers the
// menu and every bill line.
const Dish kDishes[] = {
    {1, "拍黄瓜", "份", 12, "PHG"},
    {1, "凉拌木耳", "份", 16, "LBME"},
    {1, "夫妻肺片", "份", 32, "FQFP"},
    {1, "口水鸡", "份", 36, "KSJ"},
    {1, "皮蛋豆腐", "份", 14, "PDDF"},
    {1, "凉拌海带丝", "份", 12, "LBHDS"},
    {1, "卤水拼盘", "份", 48, "LSPP"},
    {1, "酱牛肉", "份", 42, "JNR"},
    {1, "蒜泥白肉", "份", 30, "SNBR"},
    {1, "糖醋小排", "份", 36, "TCXP"},
    {2, "宫保鸡丁", "份", 38, "GBJD"},
    {2, "鱼香肉丝", "份", 32, "YXRS"},
    {2, "麻婆豆腐", "份", 22, "MPDF"},
    {2, "回锅肉", "份", 36, "HGR"},
    {2, "水煮牛肉", "份", 58, "SZNR"},
    {2, "红烧肉", "份", 48, "HSR"},
    {2, "糖醋里脊", "份", 38, "TCLJ"},
    {2, "京酱肉丝", "份", 36, "JJRS"},
    {2, "干煸四季豆", "份", 26, "GBSJD"},
    {2, "地三鲜", "份", 24, "DSX"},
    {2, "酸辣土豆丝", "份", 16, "SLTDS"},
    {2, "西红柿炒鸡蛋", "份", 18, "XHSCJ"},
    {2, "辣子鸡", "份", 48, "LZJ"},
    {2, "东坡肘子", "份", 68, "DPZZ"},
    {2, "北京烤鸭", "只", 168, "BJKY"},
    {2, "小炒黄牛肉", "份", 52, "XCHNR"},
    {2, "蚝油生菜", "份", 18, "HYSC"},
    {2, "手撕包菜", "份", 18, "SSBC"},
    {2, "毛血旺", "份", 56, "MXW"},
    {2, "孜然羊肉", "份", 58, "ZRYR"},
    {2, "啤酒鸭", "份", 56, "PJY"},
    {2, "干锅花菜", "份", 28, "GGHC"},
    {3, "清蒸鲈鱼", "条", 88, "QZLY"},
    {3, "剁椒鱼头", "份", 78, "DJYT"},
    {3, "水煮鱼", "份", 68, "SZY"},
    {3, "酸菜鱼", "份", 68, "SCY"},
    {3, "油焖大虾", "份", 98, "YMDX"},
    {3, "椒盐皮皮虾", "份", 88, "JYPPX"},
    {3, "蒜蓉粉丝蒸扇贝", "份", 68, "SRFSZ"},
    {3, "葱姜炒花蟹", "份", 128, "CJCHX"},
    {3, "香辣蟹", "份", 138, "XLX"},
    {3, "白灼基围虾", "斤", 118, "BZJWX"},
    {4, "西湖牛肉羹", "份", 38, "XHNRG"},
    {4, "酸辣汤", "份", 22, "SLT"},
    {4, "番茄蛋花汤", "份", 18, "FQDHT"},
    {4, "老鸭汤", "份", 58, "LYT"},
    {4, "冬瓜排骨汤", "份", 42, "DGPGT"},
    {4, "紫菜蛋花汤", "份", 16, "ZCDHT"},
    {4, "鲫鱼豆腐汤", "份", 42, "JYDFT"},
    {5, "米饭", "碗", 2, "MF"},
    {5, "扬州炒饭", "份", 22, "YZCF"},
    {5, "蛋炒饭", "份", 16, "DCF"},
    {5, "炸酱面", "碗", 18, "ZJM"},
    {5, "牛肉面", "碗", 22, "NRM"},
    {5, "葱油饼", "份", 12, "CYB"},
    {5, "水饺", "份", 20, "SJ"},
    {5, "馒头", "个", 2, "MT"},
    {6, "小笼包", "份", 18, "XLB"},
    {6, "春卷", "份", 16, "CJ"},
    {6, "南瓜饼", "份", 18, "NGB"},
    {6, "红糖糍粑", "份", 20, "HTCB"},
    {6, "虾饺", "份", 26, "XJ"},
    {6, "流沙包", "份", 20, "LSB"},
    {6, "叉烧包", "份", 18, "CSB"},
    {7, "纯生啤酒", "瓶", 12, "CSPJ"},
    {7, "冰镇啤酒", "瓶", 8, "BZPJ"},
    {7, "扎啤", "扎", 28, "ZP"},
    {7, "陈年老窖", "瓶", 298, "CNLJ"},
    {7, "高度白酒", "瓶", 168, "GDBJ"},
    {7, "二锅头", "瓶", 28, "EGT"},
    {7, "干红葡萄酒", "瓶", 168, "GHPTJ"},
    {7, "干白葡萄酒", "瓶", 138, "GBPTJ"},
    {7, "绍兴黄酒", "壶", 38, "SXHJ"},
    {7, "米酒", "壶", 22, "MJ"},
    {8, "可乐", "听", 6, "KL"},
    {8, "柠檬汽水", "听", 6, "NMQS"},
    {8, "凉茶", "听", 8, "LC"},
    {8, "鲜榨橙汁", "扎", 28, "XZCZ"},
    {8, "酸梅汤", "扎", 26, "SMT"},
    {8, "椰汁", "听", 8, "YZ"},
    {8, "矿泉水", "瓶", 4, "KQS"},
    {8, "菊花茶", "壶", 28, "JHC"},
};

constexpr int kDishCount = int(std::size(kDishes));

// Finds rice by name rather than by a fixed index. If there is no rice, index 0 is used instead.
int riceIndex()
{
    for (int i = 0; i < kDishCount; ++i) {
        if (QString::fromUtf8(kDishes[i].name) == QStringLiteral("米饭"))
            return i;
    }
    return 0;
}

struct Room {
    int id;
    const char* name;
    const char* prefix;
    int tables;
    int seats;
    double lowAmount;
};

// Rooms produce table codes D01–D12, B01–B06 and Y01–Y06. writeSettledBills derives seats from the
// code's first letter, so it relies on these prefixes and seat counts.
const Room kRooms[] = {{1, "大厅", "D", 12, 4, 0}, {2, "包厢", "B", 6, 10, 500}, {3, "雅座", "Y", 6, 6, 200}};

struct Member {
    const char* card;
    const char* name;
    const char* cardType;
    double discount;
    double faceValue;
    const char* phone;
};

const Member kMembers[] = {
    {"V0001", "张伟", "折扣卡", 0.9, 0, "13800138001"},     {"V0002", "王芳", "积分卡", 0.95, 0, "13800138002"},
    {"V0003", "李娜", "面值卡", 0.88, 1000, "13800138003"}, {"V0004", "刘洋", "折扣卡", 0.85, 0, "13800138004"},
    {"V0005", "陈静", "面值卡", 0.8, 2000, "13800138005"},
};

const char* const kWaiters[] = {"小王", "小李", "小张", "小刘", "小陈"};

QString tableCode(const Room& room, int number)
{
    return u(room.prefix) + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

QString stamp(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

double round2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

struct Line {
    int dish; // index into kDishes
    double quantity;
    double factor; // NSL: 1 full price, 0 given away
};

class DemoWriter {
public:
    DemoWriter(Connection& db, const QDate& today)
        : m_db(db)
        , m_today(today)
        , m_rng(20240601u)
        , m_header(db, "CY_KDZB", "DJBH,RQ,CTBH,BKSL,ZK,JE,YSJE,ServerName,JSR,BZ,Status,VIPName")
        , m_line(db, "CY_KD", "DJBH,HH,RQ,HPID,SL,DJ,NSL,CBDJ,S1,CTBH")
    {
    }

    void writeMasterData();
    void writeSettledBills();
    void writeTodaysTables();
    void writeCounters();

private:
    // Maps the generator's output into 0..n−1 by remainder, so n must be positive.
    int pick(int n) { return int(m_rng() % std::uint32_t(n)); }
    QString nextBillNo(const QDate& date);
    std::vector<Line> orderFor(int guests);
    double writeBill(const QString& billNo, const QDateTime& opened, const QStringList& tables,
                     const std::vector<Line>& lines);

    Connection& m_db;
    QDate m_today;
    std::mt19937 m_rng;
    Inserter m_header;
    Inserter m_line;
    QMap<QString, int> m_lastNumber; // "yyyyMM" -> last running number used
    // Maps a member's name to the total paid on bills where that member used the card discount;
    // this is later written as iBPile.
    QMap<QString, double> m_memberPoints;
};

void DemoWriter::writeMasterData()
{
    // There is no WHERE, so every CompanyInfo row gets the demo details. No row is added if the
    // table is empty.
    m_db.execute(QStringLiteral("UPDATE CompanyInfo SET fCompanyName = ?, fAddress = ?, fTel = ?"),
                 {u("演示餐厅"), u("幸福路88号"), u("010-88886666")});

    Inserter warehouse(m_db, "CK", "ID,XH,MC,WZ,BMID");
    // Warehouse 1 is the CKID that every dish, ingredient and stock row refers to.
    warehouse({1, 1, u("总仓库"), u("后厨"), 1});

    Inserter itemType(m_db, "Pub_ItemType", "ItemType,TypeName,ParentCode,ZT,TypeCode");
    Inserter category(m_db, "HPLB", "ID,MC");
    for (const Category& c : kCategories) {
        itemType({c.id, u(c.name), 0, 0, QString::number(c.id)});
        category({c.id, u(c.name)});
    }

    Inserter goods(m_db, "HP",
                   "ID,BH,BARCODE,HPLBID,PM,GG,DW,HPHSFFID,HPSXID,HPHSFSID,JJ,JJJ,JQJ,CKID,ZT,IsMaterial,"
                   "IsProduct,ZJM");
    for (int i = 0; i < kDishCount; ++i) {
        const Dish& dish = kDishes[i];
        // The code and the barcode are the same four-digit number, 0001 for the first dish.
        const QString code = QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        // Purchase cost about 40% of the menu price.
        const double cost = round2(dish.price * 0.4);
        goods({i + 1, code, code, dish.category, u(dish.name), QString(), u(dish.unit), 1, 1, 1, cost, dish.price,
               dish.price, 1, 1, 0, 1, u(dish.mnemonic)});
    }

    Inserter room(m_db, "CY_House", "ID,MC,ParentCode");
    Inserter table(m_db, "CY_HouseTable", "ID,HouseID,BH,Status,LowAmount,SL,DJBH,MasterBH");
    // Table IDs run on across rooms: 1–12 for the hall, 13–18 for B tables and 19–24 for Y tables.
    int tableId = 1;
    for (const Room& r : kRooms) {
        room({r.id, u(r.name), 0});
        for (int n = 1; n <= r.tables; ++n)
            table({tableId++, r.id, tableCode(r, n), u("空闲"), r.lowAmount, r.seats, QString(), QString()});
    }

    Inserter member(m_db, "VIP",
                    "ID,VIPID,VIPCardID,VIPName,VIPTelphone,dBeginDate,iCardMoney,cCardType,IsClose,iDiscount,"
                    "iBPile,Pile");
    // Members join a week apart: member 1 113 days back and member 5 85 days back. Points are
    // inserted as 0, which the VIP insert guard requires, and are set later by UPDATE.
    const QDate issued = m_today.addDays(-120);
    int memberId = 1;
    for (const Member& m : kMembers) {
        member({memberId, memberId, u(m.card), u(m.name), u(m.phone), stamp(issued.addDays(memberId * 7).startOfDay()),
                m.faceValue, u(m.cardType), 0, m.discount, 0.0, 0});
        ++memberId;
    }
}

QString DemoWriter::nextBillNo(const QDate& date)
{
    const QString month = date.toString(QStringLiteral("yyyyMM"));
    // The count is per month and shared by settled and open bills, so today's open bills continue
    // the current month's sequence. The remainder keeps the suffix to four digits, so the 12th
    // bill of a month ends in 0012.
    const int number = ++m_lastNumber[month];
    return QStringLiteral("CY") + month + QStringLiteral("%1").arg(number % 10000, 4, 10, QLatin1Char('0'));
}

std::vector<Line> DemoWriter::orderFor(int guests)
{
    // A few dishes, rice for everyone, and something to drink.
    std::vector<Line> lines;
    // Five guests get 2 + 2 + 0..2, that is four to six distinct dishes. Ten guests get at most
    // nine, well within the 49 dishes of categories 1 to 4, so the rejection loop ends.
    const int dishes = 2 + guests / 2 + pick(3);
    std::vector<int> chosen;
    while (int(chosen.size()) < dishes) {
        const int dish = pick(kDishCount);
        if (kDishes[dish].category >= 5 || std::find(chosen.begin(), chosen.end(), dish) != chosen.end())
            continue;
        chosen.push_back(dish);
    }
    for (int dish : chosen) {
        // Now and then the kitchen gives a dish away.
        const double factor = pick(25) == 0 ? 0.0 : 1.0;
        // Each dish comes once, or twice with a chance of 1 in 6. A dish given away keeps its
        // price but has NSL 0.
        lines.push_back({dish, 1.0 + (pick(6) == 0 ? 1 : 0), factor});
    }
    // Rice is one bowl per guest, at full price.
    lines.push_back({riceIndex(), double(guests), 1.0});
    const int drinkCount = 1 + pick(2);
    for (int i = 0; i < drinkCount; ++i) {
        int drink = 0;
        // Draws until it lands in category 7 or 8. Drinks may repeat, and each line asks for 1 to
        // guests units.
        do {
            drink = pick(kDishCount);
        } while (kDishes[drink].category < 7);
        lines.push_back({drink, double(1 + pick(guests)), 1.0});
    }
    return lines;
}

double DemoWriter::writeBill(const QString& billNo, const QDateTime& opened, const QStringList& tables,
                             const std::vector<Line>& lines)
{
    // On a bill over several tables the lines are served to the tables in turn.
    double amount = 0;
    int lineNo = 1;
    for (const Line& line : lines) {
        const Dish& dish = kDishes[line.dish];
        const QString table = tables.at((lineNo - 1) * tables.size() / qsizetype(lines.size()));
        // Lines given away add nothing. The sum stays unrounded and is stored as the bill's JE.
        amount += dish.price * line.quantity * line.factor;
        // Each line is stamped two minutes, plus one minute per line number, after opening. Its
        // cost is 40% of the price, the same as the goods' JJ.
        m_line({billNo, lineNo, stamp(opened.addSecs(60 * (2 + lineNo))), line.dish + 1, line.quantity, dish.price,
                line.factor, round2(dish.price * 0.4), line.factor == 0.0 ? u("赠送") : QString(), table});
        ++lineNo;
    }
    return amount;
}

void DemoWriter::writeSettledBills()
{
    QStringList tables;
    for (const Room& r : kRooms) {
        for (int n = 1; n <= r.tables; ++n)
            tables.append(tableCode(r, n));
    }

    // Runs from thirty days back up to yesterday, so bills are written day by day in date order.
    for (int daysBack = 30; daysBack >= 1; --daysBack) {
        const QDate day = m_today.addDays(-daysBack);
        const int bills = 8 + pick(9);
        for (int b = 0; b < bills; ++b) {
            // Lunch for the first third of the bills, dinner for the rest, in time order.
            const bool lunch = b < bills / 3;
            // Lunch bills spread over 150 minutes from 11:00 and dinner bills over 210 minutes
            // from 17:00, plus up to 9 minutes of jitter. With 12 bills, b = 3 opens at 11:37 and
            // b = 4 at 18:10, before jitter, since the dinner offset counts b from 0.
            const int minutes = (lunch ? 11 * 60 : 17 * 60) + (lunch ? 150 : 210) * b / bills + pick(10);
            const QDateTime opened(day, QTime(minutes / 60, minutes % 60, pick(60)));
            const QString table = tables.at(pick(int(tables.size())));
            // Seats mirror kRooms: 10 for B, 6 for Y and 4 for the hall. Guests then range from 2
            // up to the seat count.
            const int seats = table.startsWith(QLatin1Char('B')) ? 10 : table.startsWith(QLatin1Char('Y')) ? 6 : 4;
            const int guests = 2 + pick(seats - 1);

            const QString billNo = nextBillNo(day);
            const double amount = writeBill(billNo, opened, {table}, orderFor(guests));

            QString status = u("已结账单");
            QString memberName = u("普通宾客");
            QString note;
            double discount = 1.0;
            bool memberPays = false;
            // Out of 40 draws, 0 makes a free bill, 1–2 put the bill on a member's account, and
            // 3–10 have a member pay with their discount. The rest, 11–39, are plain guests paying
            // in full.
            const int kind = pick(40);
            if (kind == 0) {
                status = u("免费账单");
                note = u("店长招待");
            } else if (kind <= 2) {
                status = u("挂账账单");
                memberName = u(kMembers[pick(int(std::size(kMembers)))].name);
                note = u("月底统一结算");
            } else if (kind <= 10) {
                const Member& m = kMembers[pick(int(std::size(kMembers)))];
                memberName = u(m.name);
                discount = m.discount;
                memberPays = true;
            }
            // Only the default settled status records money received, rounded to cents after the
            // discount. Free and on-account bills record 0, and only member-paid bills earn
            // points.
            const double received = status == u("已结账单") ? round2(amount * discount) : 0.0;
            if (memberPays)
                m_memberPoints[memberName] += received;

            // The header is written after its lines. Once a header with a non-empty Status exists,
            // the CY_KD_settled_bill trigger refuses any further lines for that bill.
            m_header({billNo, stamp(opened), table, guests, discount, amount, received,
                      u(kWaiters[pick(int(std::size(kWaiters)))]), u("管理员"), note, status, memberName});
        }
    }

    // Points are what the members paid, as checkout credits them.
    for (auto it = m_memberPoints.cbegin(); it != m_memberPoints.cend(); ++it) {
        // Points are keyed by name, which is unique among kMembers. Members who never paid keep an
        // iBPile of 0.
        m_db.execute(QStringLiteral("UPDATE VIP SET iBPile = ? WHERE VIPName = ?"), {round2(it.value()), it.key()});
    }
}

void DemoWriter::writeTodaysTables()
{
    // Tables in use now: three single-table bills and one bill over two merged hall tables.
    struct Open {
        QStringList tables; // the first leads the bill
        int guests;
        int minutes;
    };
    // These fixed codes must exist among the generated tables. B02 is the table of the noon
    // booking below.
    const Open open[] = {
        {{QStringLiteral("D03")}, 3, 11 * 60 + 35},
        {{QStringLiteral("D07")}, 4, 11 * 60 + 50},
        {{QStringLiteral("B02")}, 8, 12 * 60 + 5},
        {{QStringLiteral("D10"), QStringLiteral("D11")}, 7, 12 * 60 + 20},
    };
    for (const Open& o : open) {
        const QDateTime opened(m_today, QTime(o.minutes / 60, o.minutes % 60));
        // These numbers are issued after all settled bills, so they continue the current month's
        // sequence.
        const QString billNo = nextBillNo(m_today);
        const QString lead = o.tables.first();
        // Lines come first here too. The header's NULL Status leaves the bill open, because the
        // guards read NULL as empty.
        writeBill(billNo, opened, o.tables, orderFor(o.guests));
        // An open bill has no amounts and no state until checkout.
        m_header({billNo, stamp(opened), lead, o.guests, 1.0, QVariant(), QVariant(),
                  u(kWaiters[pick(int(std::size(kWaiters)))]), u("管理员"), QString(), QVariant(), QVariant()});
        // Every table of a merged bill points at the same bill and names the lead table as
        // MasterBH, so D10 and D11 both carry D10.
        for (const QString& table : o.tables) {
            m_db.execute(QStringLiteral("UPDATE CY_HouseTable SET Status = ?, DJBH = ?, MasterBH = ? WHERE BH = ?"),
                         {u("占用"), billNo, lead, table});
        }
    }

    // Two tables booked for tonight, and this noon's booking of B02, already taken up.
    Inserter booking(m_db, "CY_YD",
                     "ID,F_Name,F_Phone,F_HouseName,F_HouseTableName,F_YDDate,F_YDTime,F_DDDate,F_DDTime,F_JE,"
                     "F_BZ,S1");
    // Booking dates are written as text. Booking 1 was made yesterday and taken up at noon today,
    // and booking 3 was made this morning.
    const QString yesterday = m_today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString todayText = m_today.toString(QStringLiteral("yyyy-MM-dd"));
    booking({1, u("赵先生"), u("13900139001"), u("包厢"), QStringLiteral("B02"), yesterday,
             yesterday + QStringLiteral(" 15:20:00"), todayText, todayText + QStringLiteral(" 12:00:00"), 500.0,
             u("公司聚餐，需要投影"), u("已开单")});
    booking({2, u("孙女士"), u("13900139002"), u("雅座"), QStringLiteral("Y02"), yesterday,
             yesterday + QStringLiteral(" 16:45:00"), todayText, todayText + QStringLiteral(" 18:30:00"), 200.0,
             u("家庭聚会，有老人"), u("预订")});
    booking({3, u("周经理"), u("13900139003"), u("包厢"), QStringLiteral("B05"), todayText,
             todayText + QStringLiteral(" 09:10:00"), todayText, todayText + QStringLiteral(" 19:00:00"), 800.0,
             u("商务宴请，十人"), u("预订")});
    // Only the two pending bookings mark their tables. B02 stays occupied by its open bill.
    for (const char* table : {"Y02", "B05"}) {
        m_db.execute(QStringLiteral("UPDATE CY_HouseTable SET Status = ? WHERE BH = ?"), {u("预订"), u(table)});
    }
}

void DemoWriter::writeCounters()
{
    // MaxNo is the next number to issue in the month.
    for (auto it = m_lastNumber.cbegin(); it != m_lastNumber.cend(); ++it) {
        // The counter name is CYKD plus the month. A month with 250 bills stores 251, the next
        // number to issue.
        m_db.execute(QStringLiteral("INSERT INTO MaxBillNo (TableName, MaxNo) VALUES (?, ?)"),
                     {QStringLiteral("CYKD") + it.key(), it.value() + 1});
    }
}

} // namespace

void addDemoData(Connection& db, const QDate& today)
{
    // The restaurant and the back office are written inside this one transaction and committed
    // together at the end.
    Transaction transaction(db);
    {
        // The block ends the writer, and with it its prepared statements, before the back office
        // is written and before the commit.
        DemoWriter writer(db, today);
        writer.writeMasterData();
        writer.writeSettledBills();
        writer.writeTodaysTables();
        writer.writeCounters();
    }
    // Runs after the menu exists, so the ingredients take HP IDs after the dishes. Its counter
    // keys (CS, CT or no prefix, plus the month) differ from the CYKD keys written above.
    addDemoBackOffice(db, today);
    transaction.commit();
}

} // namespace lumo::schema
