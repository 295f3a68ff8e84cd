/*
 * Builds the short mnemonic code of a text from the initials of Chinese characters. The text is
 * first converted to GBK bytes with iconv. Each two-byte character is then looked up by its code:
 * characters in the first GB2312 level fall into ordered code ranges, one per initial.
 * Second-level characters are looked up by position in a 3,008-letter table. Single-byte
 * characters are copied through unchanged, and anything else becomes 'V'.
 */
#include "client/masterdata/goods/pinyin_initials.h"

#include <QByteArray>

#include <iconv.h>

#include <array>

namespace lumo::client {

namespace {

// Pinyin initials of the 3,008 second-level GB2312 characters, one line per GB2312 row (94).
const char kLevel2[] = "CJWGNSPGCGNEGYPBTYYZDXYKYGTZJNMJQMBSGZSCYJSYYFPGKBZGYDYWJKGKLJSWKPJQHYJWRDZLSGMRYPYWWCCKZNKYYG"
                       "TTNGJEYKKZYTCJNMCYLQLYPYQFQRPZSLWBTGKJFYXJWZLTBNCXJJJJTXDTTSQZYCDXXHGCKBPHFFSSTYBGMXLPBYLLBHLX"
                       "SMZMYJHSOJNGHDZQYKLGJHSGQZHXQGKEZZWYSCSCJXYEYXADZPMDSSMZJZQJYZCJJFWQJBDZBXGZNZCPWHKXHQKMWFBPBY"
                       "DTJZZKQHYLYGXFPTYJYYZPSZLFCHMQSHGMXXSXJYQDCSBBQBEFSJYHWWGZKPYLQBGLDLCCTNMAYDDKSSNGYCSGXLYZAYPN"
                       "PTSDKDYLHGYMYLCXPYCJNDQJWQQXFYYFJLEJPZRXCCQWQQSBZKYMGPLBMJRQCFLNYMYQMSQTRBCJTHZTQFRXQHXMJJCJLX"
                       "XGJMSHZKBSWYEMYLTXFSYDSGLYCJQXSJNQBSCTYHBFTDCYJDJWYGHQFRXWCKQKXEBPTLPXJZSRMEBWHJLBJSLYYSMDXLCL"
                       "QKXLHXJRZJMFQHXHWYWSBHTRXXGLHQHFNMGYKLDYXZPYLGGSMTCFPAJJZYLJTYANJGBJPLQGDZYQYAXBKYSECJSZNSLYZH"
                       "ZXLZCGHPXZHZNYTDSBCJKDLZYYFWYDLEBBGQYZKGGLDNDNYSKJSHDLYXBCGHXYPKDJMMZNGMMCLGWZSZXZJFZNMLZZTHCS"
                       "YDBDLLSCDDNLKJYKJSYCJLKOHQASDKNHCSGANHDAASHTCPLCPQYBSDMPJLPCJOQLCDHJJYSPRCHNWJNLHLYYQYHWZPTCZG"
                       "WWMZFFJQQQQYXACLBHKDJXDGMMYDJXZLLSYGXGKJRYWZWYCLZMSSJZLDBYDCPCXYHLXCHYZJQSQQAGMNYXPFRKSSBJLYXY"
                       "SYGLNSCMHCWWMNZJJLXXHCHSYZSTTXRYCYXBYHCSMXJSZNPWGPXXTAYBGAJCXLYXDCCWZOCWKCCSBNHCPDYZNFCYYTYCKX"
                       "KYBSQKKYTQQXFCWCHCYKELZQBSQYJQCCLMTHSYWHMKTLKJLYCXWHEQQHTQHQPQSQSCFYMMDMGBWHWLGSLLYSTLMLXPTHMJ"
                       "HWLJZYHZJXHTXJLHXRSWLWZJCBXMHZQXSDZPMGFCSGLSXYMJSHXPJXWMYQKSMYPLRTHBXFTPMHYXLCHLHLZYLXGSSSSTCL"
                       "SLDCLRPBHZHXYYFHBMGDMYCNQQWLQHJJCYWJZYEJJDHPBLQXTQKWHLCHQXAGTLXLJXMSLJHTZKZJECXJCJNMFBYCSFYWYB"
                       "JZGNYSDZSQYRSLJPCLPWXSDWEJBJCBCNAYTWGMPAPCLYQPCLZXSBNMSGGFNZJJBZSFZYNDXHPLQKZCZWALSBCCJXSYZGWK"
                       "YPSGXFZFCDKHJGXTLQFSGDSLQWZKXTMHSBGZMJZRGLYJBPMLMSXLZJQQHZYJCZYDJWBWJKLDDPMJEGXYHYLXHLQYQHKYCW"
                       "CJMYYXNATJHYCCXZPCQLBZWWYTWBQCMLPMYRJCCCXFPZNZZLJPLXXYZTZLGDLDCKLYRZZGQTGJHHGJLJAXFGFJZSLCFDQZ"
                       "LCLGJDJZSNZLLJPJQDCCLCJXMYZFTSXGCGSBRZXJQQCTZHGYQTJQQLZXJYLYLBCYAMCSTYLPDJBYREGKLZYZHLYSZQLZNW"
                       "CZCLLWJQJJJKDGJZOLBBZPPGLGHTGZXYJHZMYCNQCYCYHBHGXKAMTXYXNBSKYZZGJZLQJDFCJXDYGJQJJPMGWGJJJPKQSB"
                       "GBMMCJSSCLPQPDXCDYYKYPCJDDYYGYWRHJRTGZNYQLDKLJSZZGZQZJGDYKSHPZMTLCPWNJYFYZDJCNMWESCYGLBTZCGMSS"
                       "LLYXYSXSBSJSBBSGGHFJLYPMZJNLYYWDQSHZXTYYWHMCYHYWDBXBTLMSYYYFSXJCBDXXLHJHFSSXZQHFZMZCZTQCXZXRTT"
                       "DJHNNYZQQMTQDMMGYYDXMJGDHCDYZBFFALLZTDLTFXMXQZDNGWQDBDCDJDXBZGSQQDDJCMBKZFFXMKDMDSYYSZCMLJDSYN"
                       "SPRSKMKMPCKLGTBQTFZSWTFGGLYPLLJZHGJJGYPZLTCSMCNBTJBQFKTHBYZGKPBBYMTDSSXTBNPDKLEYCJNYDDYKZDDHQH"
                       "SDZSCTARLLTKZLGECLLKJLQJAQNBDKKGHPJTZQKSECSHALQFMMGJNLYJBBTMLYZXDCJPLDLPCQDHZYCBZSCZBZMSLJFLKR"
                       "ZJSNFRGJHXPDHYJYBZGDLQCSEZGXLBLGYXTWMABCHECMWYJYZLLJJYHLGNDJLSLYGKDZPZXJYYZLWCXSZFGWYYDLYHCLJS"
                       "CMBJHBLYZLYCBLYDPDQYSXQZBYTDKYXJYYCNRJMPDJGKLCLJBCTBJDDBBLBLCZQRPPXJCJLZCSHLTOLJNMDDDLNGKATHQH"
                       "JHYKHEZNMSHRPHQQJCHGMFPRXHJGDYCHGHLYRZQLCYQJNZSQTKQJYMSZSWLCFQQQXYFGGYPTQWLMCRNFKKFSYYLQBMQAMM"
                       "MYXCTPSHCPTXXZZSMPHPSHMCLMLDQFYQXSZYJDJJZZHQPDSZGLSTJBCKBXYQZYSGPSXQZQZRQTBDKYXZKHHGFLBCSMDLDG"
                       "DZDBLZYYCXNNCSYBZBFGLZZXSWMSCCMQNJQSBDQSJTXXMBLTXZCLZSHZCXRQJGJYLXZFJPHYMZQQYDFQJJLZZNZJSDGZYG"
                       "CTXMZYSCTLKPHTXHTLBJXJLXSCDQXCBBTJFQZFSLTJBTKQBXXJJLJCHCZDBZJDCZJDCPRNPQCJPFCZLCLZXZDMXMPHJSGZ"
                       "GSZZQJYLWTJPFSYAXMCJBTZKYCWMYTZSJJLQCQLWZMALBXYFBPNLSFHTGJWEJJXXGLLJSTGSHJQLZFKCGNNDSZFDEQFHBS"
                       "AQTGYLBXMMYGSZLDYDQMJJRGBJTKGDHGKBLQKBDMBYLXWCXYTTYBKMRTJZXQJBHLMHMJJZMQASLDCYXYQDLQCAFYWYXQHZ";
// Makes sure the literal holds exactly 3,008 letters plus its terminating null, so every index
// that initialOf computes stays inside the table.
static_assert(sizeof(kLevel2) == 3008 + 1);

// last is an inclusive upper code bound. The ranges are in ascending order, so the first range
// whose last is at or above a code gives that code's letter.
struct Range {
    int last;
    char letter;
};

// First-level characters are ordered by pinyin: the last code of each initial.
constexpr std::array<Range, 23> kLevel1 = {{
    {45252, 'A'}, {45760, 'B'}, {46317, 'C'}, {46825, 'D'}, {47009, 'E'}, {47296, 'F'}, {47613, 'G'}, {48118, 'H'},
    {49061, 'J'}, {49323, 'K'}, {49895, 'L'}, {50370, 'M'}, {50613, 'N'}, {50621, 'O'}, {50905, 'P'}, {51386, 'Q'},
    {51445, 'R'}, {52217, 'S'}, {52697, 'T'}, {52979, 'W'}, {53688, 'X'}, {54480, 'Y'}, {55289, 'Z'},
}};

QByteArray toGbk(const QString& text)
{
    // If the converter cannot be opened, the text falls back to Latin-1 bytes.
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text.toLatin1();
    QByteArray in = text.toUtf8();
    // Each GBK character takes no more bytes than its UTF-8 form, and each placeholder takes two
    // bytes for a character of at least two bytes. Twice the input plus 4 is therefore more than
    // enough room.
    QByteArray out(in.size() * 2 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = static_cast<size_t>(in.size());
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        // A successful call has consumed all input, so the loop ends. Any failure is treated as
        // one character that cannot be converted, and conversion then resumes after it.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
            break;
        // A character GBK lacks: skip its UTF-8 bytes and keep a placeholder above 127.
        ++inPtr;
        --inLeft;
        // UTF-8 continuation bytes have the form 10xxxxxx. Skipping them drops the whole
        // character, not just its lead byte.
        while (inLeft > 0 && (static_cast<unsigned char>(*inPtr) & 0xC0) == 0x80) {
            ++inPtr;
            --inLeft;
        }
        // The 0xFF 0xFF pair later reads as code 65535. That code is outside both lookup spans, so
        // initialOf gives 'V' for it.
        if (outLeft >= 2) {
            *outPtr++ = '\xFF';
            *outPtr++ = '\xFF';
            outLeft -= 2;
        }
    }
    iconv_close(cd);
    // Drops the unused tail, keeping only the bytes iconv and the placeholders wrote.
    out.truncate(out.size() - static_cast<int>(outLeft));
    return out;
}

char initialOf(int first, int second)
{
    // A two-byte code is the lead byte times 256 plus the trail byte. For example, 176 and 161
    // give 45217, the lowest first-level code checked here.
    const int code = first * 256 + second;
    if (code >= 45217 && code <= 55289) {
        for (const Range& range : kLevel1) {
            if (code <= range.last)
                return range.letter;
        }
    }
    // Second-level GB2312 only: other GBK byte pairs in this span would index another
    // character (or past the table), so they get the letter for "unknown".
    if (code >= 55457 && code <= 63486 && second >= 161 && second <= 254) {
        // Second-level rows each hold 94 characters (trail bytes 161 to 254), but a row spans 256
        // codes, so 162 codes are removed per row crossed. Code 55457 gives offset 1 and index 1.
        // Code 217*256+161 = 55713 gives offset 257 and index 257-162 = 95, the first character of
        // the second row. Code 63486 gives index 3008, the last.
        const int offset = code - 55456;
        const int index = offset - 162 * (offset / 256);
        if (index >= 1 && index <= 3008)
            return kLevel2[index - 1];
    }
    return 'V';
}

} // namespace

QString PinyinInitials(const QString& text)
{
    const QByteArray bytes = toGbk(text);
    QString result;
    // Stops once five letters are collected, so a long name is cut to its first five characters.
    for (int i = 0; i < bytes.size() && result.size() < 5; ++i) {
        const int first = static_cast<unsigned char>(bytes.at(i));
        // Bytes below 128 are ASCII and are appended as they are, without upper-casing; for
        // example, "A4" stays "A4".
        if (first < 128) {
            result.append(QLatin1Char(static_cast<char>(first)));
            continue;
        }
        // A lead byte at the very end has no trail byte and is paired with 0. That gives a code
        // below every span, so it becomes 'V'.
        const int second = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes.at(i + 1)) : 0;
        // Steps over the trail byte so the next loop turn starts at the next character.
        ++i;
        result.append(QLatin1Char(initialOf(first, second)));
    }
    return result;
}

} // namespace lumo::client
