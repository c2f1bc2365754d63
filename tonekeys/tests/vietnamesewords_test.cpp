// Real Vietnamese words typed through the hook as a user types them in Telex, compared with
// the same words converted to TCVN3 by the suite's own TCVN3 table: qu and gi, clusters of
// three vowels, capitals (Shift on the first key of a letter), the tone typed last or before
// the final consonants.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/tcvn.h"
#include "tonekeys/port/scriptedwindows.h"
#include "tonekeys/telexhook.h"

using namespace land::tonekeys;

namespace {

// One word per entry, composed Unicode. Old-style tone placement (hoà, thuỷ), as Telex types it.
// clang-format off
constexpr std::u32string_view Words[] = {
    // qu
    U"quả", U"quý", U"quyết", U"quyển", U"quần", U"quốc", U"quen", U"quê", U"quạt", U"quãng", U"quẹo",
    U"quà", U"quét", U"quỳ", U"quỵ", U"quấy", U"quây", U"quầy", U"quay", U"quặng", U"quằn", U"quắt",
    U"quyền", U"quýt", U"quỹ", U"quanh", U"quang", U"quảng", U"quán", U"quên", U"quở", U"quờ", U"quấn",
    U"quyên", U"quyện", U"quệt", U"quặc", U"quoàng", U"quoăn",
    // gi
    U"gia", U"già", U"giá", U"giả", U"giã", U"giạ", U"giữa", U"giúp", U"gió", U"giờ", U"giấy", U"giết",
    U"giỏi", U"giàu", U"giếng", U"gì", U"gìn", U"giữ", U"giường", U"giục", U"giống", U"giọng", U"giận",
    U"giản", U"giao", U"giáo", U"giòn", U"giày", U"giặt", U"giấc", U"giơ", U"giọt", U"giun", U"giẫm",
    U"giêng", U"giềng", U"giễu", U"giũa", U"giũ", U"giương", U"giuộc", U"gioăng",
    // three vowels
    U"người", U"mười", U"tươi", U"cười", U"bưởi", U"lười", U"mượn", U"rượu", U"hươu", U"bướu", U"cứu",
    U"hưu", U"hiểu", U"nhiều", U"chiều", U"kiểu", U"yêu", U"yếu", U"điều", U"tiêu", U"biếu", U"thiếu",
    U"liều", U"khuya", U"khuỷu", U"khuấy", U"ngoài", U"hoài", U"khoái", U"xoáy", U"ngoáy", U"loay",
    U"chuối", U"muối", U"tuổi", U"nuôi", U"đuôi", U"suối", U"cuối", U"ruồi", U"ngoằn", U"ngoẹo",
    U"khuyên", U"khuyết", U"tuyết", U"thuyền", U"huyền", U"chuyện", U"nguyện", U"luyện", U"truyện",
    U"xuyên", U"uyên", U"tuyến", U"duyệt", U"ngoẻo",
    // capitals
    U"Việt", U"Nam", U"Hà", U"Nội", U"Đà", U"Nẵng", U"Huế", U"Sài", U"Gòn", U"Ông", U"Bà", U"Anh",
    U"Em", U"Ăn", U"Ước", U"Ơn", U"Âu", U"Ương", U"Đông", U"Tây", U"Ở", U"Ừ", U"Ấn", U"Độ", U"Ý", U"Ân",
    U"Ấy", U"Đường", U"Được", U"Đi", U"Về", U"Thưa", U"Quý", U"Quận", U"Giáo", U"Giêng", U"Nguyễn",
    U"Trần", U"Lê", U"Phạm", U"Hoàng", U"Huỳnh", U"Phan", U"Võ", U"Đặng", U"Bùi", U"Đỗ", U"Hồ", U"Ngô",
    U"Dương", U"Lý", U"Ơi", U"Ôi", U"Êm", U"Ưu", U"Oai", U"Uống",
    // the land register
    U"tôi", U"bạn", U"đất", U"thửa", U"bản", U"đồ", U"xã", U"huyện", U"tỉnh", U"thành", U"phố", U"phường",
    U"thôn", U"xóm", U"làng", U"chủ", U"sử", U"dụng", U"diện", U"tích", U"loại", U"mục", U"đích", U"cấp",
    U"chứng", U"nhận", U"quyền", U"địa", U"chính", U"đăng", U"ký", U"biến", U"động", U"thế", U"chấp",
    U"chuyển", U"nhượng", U"thừa", U"kế", U"tặng", U"cho", U"nông", U"nghiệp", U"lâm", U"trồng", U"lúa",
    U"cây", U"lâu", U"năm", U"hàng", U"rừng", U"sản", U"xuất", U"phòng", U"hộ", U"thuỷ", U"đồng",
    U"ruộng", U"vườn", U"ao", U"hồ", U"sông", U"kênh", U"mương", U"đường", U"giao", U"thông", U"công",
    U"trình", U"nghĩa", U"trang", U"trường", U"học", U"bệnh", U"viện", U"chợ",
    // numbers and time
    U"một", U"hai", U"ba", U"bốn", U"sáu", U"bảy", U"tám", U"chín", U"trăm", U"nghìn", U"triệu", U"tỷ",
    U"số", U"thứ", U"tự", U"ngày", U"tháng", U"phút",
    // two vowels and no final consonant
    U"mùa", U"mưa", U"cửa", U"lửa", U"mía", U"kìa", U"chìa", U"của", U"múa", U"thua", U"hoà", U"hoá",
    U"khoẻ", U"tuỳ", U"thuở", U"xoè", U"loè", U"toả", U"tuý", U"luỹ", U"huỷ", U"mái", U"máy", U"mấy",
    U"cáo", U"sáu", U"câu", U"kéo", U"kêu", U"dìu", U"hỏi", U"mời", U"túi", U"gửi", U"thuế", U"huệ",
    // everyday words
    U"được", U"những", U"trước", U"sau", U"trong", U"ngoài", U"trên", U"dưới", U"bên", U"cạnh", U"đầu",
    U"mới", U"cũ", U"lớn", U"nhỏ", U"dài", U"ngắn", U"rộng", U"hẹp", U"cao", U"thấp", U"nghiêng",
    U"nghiệm", U"nghe", U"nghỉ", U"nghèo", U"nghề", U"nghĩ", U"ngẫm", U"ngọn", U"nguồn", U"ngược",
    U"nhường", U"nhưng", U"nhanh", U"nhớ", U"nhà", U"trời", U"trăng", U"trưa", U"trả", U"trẻ", U"trống",
    U"trụ", U"phải", U"phía", U"phần", U"phương", U"phủ", U"phục", U"khẩu", U"khách", U"khoa",
    U"khoảng", U"khởi", U"khiến", U"hoặc", U"xoăn", U"oán", U"uốn", U"ướt", U"ồn", U"ếch", U"ích",
};
// clang-format on

// The keys of each letter without its tone (the small letters, then the capitals): â is AA, ơ is OW, đ is DD, and so
// on; the tone by its key (FSRXJ) or 0.
struct Letter {
    std::u32string_view forms; // plain, then the five tones
    const char* keys;
};
// clang-format off
constexpr Letter Letters[] = {
    {U"aàáảãạ", "a"},  {U"ăằắẳẵặ", "aw"}, {U"âầấẩẫậ", "aa"}, {U"eèéẻẽẹ", "e"},
    {U"êềếểễệ", "ee"}, {U"iìíỉĩị", "i"},  {U"oòóỏõọ", "o"},  {U"ôồốổỗộ", "oo"},
    {U"ơờớởỡợ", "ow"}, {U"uùúủũụ", "u"},  {U"ưừứửữự", "uw"}, {U"yỳýỷỹỵ", "y"},
    {U"AÀÁẢÃẠ", "A"},  {U"ĂẰẮẲẴẶ", "AW"}, {U"ÂẦẤẨẪẬ", "AA"}, {U"EÈÉẺẼẸ", "E"},
    {U"ÊỀẾỂỄỆ", "EE"}, {U"IÌÍỈĨỊ", "I"},  {U"OÒÓỎÕỌ", "O"},  {U"ÔỒỐỔỖỘ", "OO"},
    {U"ƠỜỚỞỠỢ", "OW"}, {U"UÙÚỦŨỤ", "U"},  {U"ƯỪỨỬỮỰ", "UW"}, {U"YỲÝỶỸỴ", "Y"},
};
// clang-format on

struct Typed {
    std::string keys;
    bool vowel = false;
};

// A letter as keys: a capital with Shift held on its first key only, as a sentence capital is
// typed. tone is set to the tone key when the letter carries one.
Typed keysOf(char32_t c, char& tone)
{
    for (const Letter& l : Letters) {
        const auto at = l.forms.find(c);
        if (at == std::u32string_view::npos)
            continue;
        if (at > 0)
            tone = "FSRXJ"[at - 1];
        std::string keys = l.keys;
        if (keys[0] >= 'A' && keys[0] <= 'Z')
            keys = "^" + keys.substr(0, 1) + "^" + keys.substr(1);
        return {keys, true};
    }
    if (c == U'đ')
        return {"dd", false};
    if (c == U'Đ')
        return {"^D^D", false};
    if (c >= 'A' && c <= 'Z')
        return {std::string("^") + static_cast<char>(c) + "^", false};
    return {std::string(1, static_cast<char>(c)), false};
}

// The word in capitals, as CapsLock types it.
std::u32string upper(std::u32string_view word)
{
    std::u32string out;
    for (char32_t c : word) {
        char32_t u = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c == U'đ' ? U'Đ' : c;
        for (std::size_t i = 0; i < std::size(Letters) / 2; ++i) {
            const auto at = Letters[i].forms.find(c);
            if (at != std::u32string_view::npos && Letters[i].keys[0] >= 'a')
                u = Letters[i + std::size(Letters) / 2].forms[at];
        }
        out += u;
    }
    return out;
}

// The Telex keys of a word, the tone key last or right after the last vowel.
std::string telex(std::u32string_view word, bool toneLast)
{
    std::string keys;
    std::size_t afterVowels = 0;
    char tone = 0;
    for (char32_t c : word) {
        const Typed t = keysOf(c, tone);
        keys += t.keys;
        if (t.vowel)
            afterVowels = keys.size();
    }
    if (tone)
        keys.insert(toneLast ? keys.size() : afterVowels, 1, tone);
    return keys;
}

std::string tcvn(std::u32string_view word)
{
    std::string out;
    for (char32_t c : word)
        out += static_cast<char>(land::unicodeToTcvn(c));
    return out;
}

// The word as TCVN3 shows it (a toned capital small), readable in a failure.
std::string utf8(std::u32string_view word)
{
    return land::tcvnToUtf8(tcvn(word));
}

struct Desk {
    TelexHook hook;
    ScriptedWindows windows{[this](TonekeysMsg& m) { hook.TelexProc(windows, m); }};
    Hwnd edit = 0;

    explicit Desk(const char* title)
    {
        edit = windows.createWindow(title, 7);
        windows.activate(edit);
    }
};

} // namespace

TEST(TonekeysVietnameseWords, EveryWordComesOutAsSpelt)
{
    // Backspace mode of "Paintbrush" and "Page" windows deletes one character more and types the
    // toned vowel once more, for the programs that ask for it; an edit control shows that
    // doubled, so it is left out here.
    for (const char* title : {"Untitled - Notepad", "Microsoft Excel"}) {
        for (bool toneLast : {true, false}) {
            for (std::u32string_view word : Words) {
                const std::string keys = telex(word, toneLast);
                SCOPED_TRACE(std::string(title) + ": " + utf8(word) + " typed " + keys);
                Desk desk(title);
                desk.windows.type(keys);
                EXPECT_EQ(land::tcvnToUtf8(desk.windows.text(desk.edit)), utf8(word));
                EXPECT_EQ(desk.windows.text(desk.edit), tcvn(word));
            }
        }
    }
}

// With CapsLock on the plain keys type capitals (toned capitals come out small).
TEST(TonekeysVietnameseWords, CapsLockTypesCapitals)
{
    for (std::u32string_view word : Words) {
        const std::u32string capitals = upper(word);
        std::string keys = telex(word, true);
        std::erase(keys, '^');
        SCOPED_TRACE(utf8(capitals) + " typed #" + keys + "#");
        Desk desk("Untitled - Notepad");
        desk.windows.type("#" + keys + "#");
        EXPECT_EQ(land::tcvnToUtf8(desk.windows.text(desk.edit)), utf8(capitals));
    }
}

// The same words as running text: a space ends each word, and the next starts clean.
TEST(TonekeysVietnameseWords, RunningText)
{
    Desk desk("Untitled - Notepad");
    std::string expected;
    for (std::u32string_view word : Words) {
        desk.windows.type(telex(word, true) + " ");
        expected += tcvn(word) + " ";
    }
    EXPECT_EQ(land::tcvnToUtf8(desk.windows.text(desk.edit)), land::tcvnToUtf8(expected));
}
