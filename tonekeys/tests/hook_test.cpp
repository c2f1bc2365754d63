// The built shared library driven through its two exports, with this program's scripted
// window system standing in for the platform.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tonekeys/port/scriptedwindows.h"
#include "tonekeys/tonekeys"

using namespace land::tonekeys;
using Post = ScriptedWindows::Post;

extern "C" int tonekeysCallHookFromC(int code, TonekeysMsg* message);

namespace {

ScriptedWindows* g_windows = nullptr;

} // namespace

extern "C" Win32Port* TonekeysWin32Port()
{
    return g_windows;
}

namespace {

// The library keeps one state per process, so every window here belongs to a thread of its
// own: activating it starts a new word and picks the mode from its title.
class TonekeysHook : public ::testing::Test {
protected:
    void SetUp() override { g_windows = &windows; }
    void TearDown() override { g_windows = nullptr; }

    Hwnd open(const std::string& title, const std::string& className = "Edit")
    {
        static uint32_t thread = 100;
        const Hwnd w = windows.createWindow(title, ++thread, className);
        windows.activate(w);
        return w;
    }
    void altZ()
    {
        windows.keyDown(VK_MENU);
        windows.press('Z');
        windows.keyUp(VK_MENU);
    }
    // Types all keys but the last, then the last one with the post log cleared.
    std::vector<Post> postsOfLastKey(const std::string& keys)
    {
        windows.type(keys.substr(0, keys.size() - 1));
        windows.clearPosts();
        windows.type(keys.substr(keys.size() - 1));
        return windows.posts();
    }

    ScriptedWindows windows{[](TonekeysMsg& m) { NoiTruProc(0, 1, reinterpret_cast<intptr_t>(&m)); }};
};

std::string describe(const std::vector<Post>& posts)
{
    std::ostringstream out;
    out << std::hex;
    for (const Post& p : posts)
        out << "\n  (" << p.window << ", 0x" << p.message << ", 0x" << p.wParam << ", 0x" << p.lParam << ")";
    return out.str();
}

std::vector<Post> keyPair(Hwnd w, uint8_t key, uint32_t down, uint32_t up)
{
    return {{w, WM_KEYDOWN, key, down}, {w, WM_KEYUP, key, up}};
}

std::vector<Post> character(Hwnd w, uint16_t letter, bool menuUpFirst = true)
{
    std::vector<Post> posts;
    if (menuUpFirst)
        posts.push_back({w, WM_KEYUP, VK_MENU, 0xC0380001});
    posts.push_back({w, WM_CHAR, letter, 0xC0380001});
    return posts;
}

std::vector<Post> join(std::initializer_list<std::vector<Post>> parts)
{
    std::vector<Post> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<Post> backspaces(Hwnd w, int count)
{
    std::vector<Post> posts;
    for (int i = 0; i < count; ++i) {
        posts.push_back({w, WM_KEYDOWN, VK_BACK, 0x030E0001});
        posts.push_back({w, WM_KEYUP, VK_DELETE, 0x00530001});
    }
    return posts;
}

} // namespace

TEST(TonekeysLibrary, ExportsExactlyTheTwoHookFunctions)
{
    const std::string command = std::string("nm -D --defined-only '") + TONEKEYS_LIBRARY_FILE + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        if (!name.empty())
            names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"GetMskbdHWnd", "NoiTruProc"}));
}

TEST(TonekeysLibrary, MessageRecordKeepsThirtyTwoBitFields)
{
    EXPECT_EQ(sizeof(TonekeysMsg), 28u);
    EXPECT_EQ(sizeof(intptr_t), sizeof(void*));
}

TEST_F(TonekeysHook, OtherHookCodesReturnAtOnce)
{
    const Hwnd w = open("Notepad");
    TonekeysMsg m{w, WM_KEYDOWN, 'S', 0x001F0001, 0, 0, 0};
    const TonekeysMsg before = m;
    EXPECT_EQ(tonekeysCallHookFromC(1, &m), 0);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
    EXPECT_EQ(NoiTruProc(0, 0, 0), 0); // no record at all
    EXPECT_TRUE(windows.posts().empty());
}

TEST_F(TonekeysHook, NormalModeMovesTheCaret)
{
    const Hwnd w = open("Untitled - Notepad");
    const auto posts = postsOfLastKey("MANS");
    const auto expected = join({keyPair(w, VK_LEFT, 0x004B0001, 0x004B0001),
                                keyPair(w, VK_LEFT, 0x004B0001, 0x004B0001),
                                {{w, WM_KEYDOWN, VK_DELETE, 0x03530001}, {w, WM_KEYUP, VK_DELETE, 0x00530001}},
                                character(w, 0xB8),
                                keyPair(w, VK_RIGHT, 0x034D0001, 0x004D0001)});
    EXPECT_EQ(posts, expected) << describe(posts);
    EXPECT_EQ(windows.text(w), "m\xB8n");
    EXPECT_EQ(windows.edit(w).caret(), 3u);
}

TEST_F(TonekeysHook, BackspaceModeDeletesAndTypesAgain)
{
    for (const char* title : {"Untitled - Paintbrush", "Adobe PageMaker 6.5"}) {
        SCOPED_TRACE(title);
        const Hwnd w = open(title);
        const auto posts = postsOfLastKey("MANS");
        const auto expected =
            join({backspaces(w, 3), character(w, 0xB8), character(w, 0xB8, false), character(w, 'n')});
        EXPECT_EQ(posts, expected) << describe(posts);

        // Two vowels, no final: the tone goes on the first and the second is typed again.
        const Hwnd w2 = open(title);
        const auto posts2 = postsOfLastKey("MUAS");
        EXPECT_EQ(posts2, join({backspaces(w2, 2), character(w2, 0xF3), character(w2, 'a')})) << describe(posts2);
        EXPECT_EQ(windows.text(w2),
                  "m\xF3"
                  "a");
    }
}

TEST_F(TonekeysHook, ExcelModeDeletesOneLess)
{
    const Hwnd w = open("Microsoft Excel - Book1");
    const auto posts = postsOfLastKey("MANS");
    EXPECT_EQ(posts, join({backspaces(w, 2), character(w, 0xB8), character(w, 'n')})) << describe(posts);
    EXPECT_EQ(windows.text(w), "m\xB8n");

    // Two finals typed again, capitals while CapsLock is on.
    const Hwnd w2 = open("Microsoft Excel - Book2");
    windows.type("#TIEENGS#");
    EXPECT_EQ(windows.text(w2), "TI\xD5NG");

    // Two vowels, no final: the second is typed again after the toned first.
    const Hwnd w3 = open("Microsoft Excel - Book3");
    const auto posts3 = postsOfLastKey("MUAS");
    EXPECT_EQ(posts3, join({backspaces(w3, 2), character(w3, 0xF3), character(w3, 'a')})) << describe(posts3);
    EXPECT_EQ(windows.text(w3),
              "m\xF3"
              "a");
}

// Excel mode never types the toned vowel a second time, so its flag for that is left over; a
// backspace-mode window after it must not act on it.
TEST_F(TonekeysHook, BackspaceModeAfterExcelTypesTheVowelOnce)
{
    open("Microsoft Excel - Book1");
    windows.type("MANS");
    const Hwnd w = open("Untitled - Paintbrush");
    const auto posts = postsOfLastKey("MUAS");
    EXPECT_EQ(posts, join({backspaces(w, 2), character(w, 0xF3), character(w, 'a')})) << describe(posts);
    EXPECT_EQ(windows.text(w),
              "m\xF3"
              "a");
}

TEST_F(TonekeysHook, ModeComesFromTheFirst29CharactersOfTheTitle)
{
    // "Excel" starts at the 30th character: not read, so normal mode.
    const Hwnd late = open(std::string(29, '.') + "Excel");
    auto posts = postsOfLastKey("MAS");
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.front(), (Post{late, WM_KEYDOWN, VK_LEFT, 0x004B0001}));

    // Within the limit; Excel wins over Paintbrush.
    const Hwnd both = open(std::string(19, '.') + "Paintbrush");
    posts = postsOfLastKey("MAS");
    EXPECT_EQ(posts, join({backspaces(both, 1), character(both, 0xB8)})) << describe(posts);
    const Hwnd excel = open("Paintbrush - Excel");
    posts = postsOfLastKey("MANS");
    EXPECT_EQ(posts, join({backspaces(excel, 2), character(excel, 0xB8), character(excel, 'n')})) << describe(posts);
    EXPECT_EQ(windows.text(excel), "m\xB8n");
}

TEST_F(TonekeysHook, TitleDecidesOnlyWhenTheThreadChanges)
{
    const Hwnd w = open("Notepad");
    windows.setTitle(w, "Microsoft Excel");
    const auto posts = postsOfLastKey("MAS");
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.front().wParam, VK_LEFT);
}

TEST_F(TonekeysHook, ThreadChangeStartsAWordAndPassesItsMessage)
{
    const Hwnd first = open("Notepad");
    windows.type("MA");
    const Hwnd second = open("WordPad");
    windows.type("S");
    EXPECT_EQ(windows.text(first), "ma");
    EXPECT_EQ(windows.text(second), "s");

    // The key that shows the change reaches the window untouched and unseen by the engine:
    // the next A starts the syllable instead of doubling.
    const Hwnd third = windows.createWindow("Notepad", 999);
    windows.setActive(third);
    windows.type("AA");
    EXPECT_EQ(windows.text(third), "aa");
}

TEST_F(TonekeysHook, SwitchingTypingOffAndOn)
{
    const Hwnd w = open("Notepad");
    EXPECT_EQ(GetMskbdHWnd(0, 0), 1);
    windows.type("AA ");
    EXPECT_EQ(GetMskbdHWnd(0, 0), 1);
    windows.type("AA");
    EXPECT_EQ(windows.text(w), "aa \xA9");
    ASSERT_EQ(windows.messageBoxes().size(), 2u);
    EXPECT_EQ(windows.messageBoxes()[0].text, " switch to normal");
    EXPECT_EQ(windows.messageBoxes()[1].text, " switch to tele");
    for (const auto& box : windows.messageBoxes()) {
        EXPECT_EQ(box.owner, w);
        EXPECT_FALSE(box.hasCaption);
        EXPECT_EQ(box.type, MB_OK);
    }
}

TEST_F(TonekeysHook, PendingEditPlaysWhileTypingIsOff)
{
    const Hwnd w = open("Notepad");
    windows.type("MA");
    windows.keyDown('S'); // swallowed; the edit waits for the next message
    EXPECT_EQ(GetMskbdHWnd(0, 0), 1);
    EXPECT_TRUE(windows.posts().empty()); // nothing goes to the record without a window
    windows.keyUp('S');
    windows.settle();
    windows.type("AA");
    EXPECT_EQ(windows.text(w),
              "m\xB8"
              "aa");
    GetMskbdHWnd(0, 0);
}

TEST_F(TonekeysHook, AltZSwitchesAndCommandsTheKeyboardWindow)
{
    const Hwnd keyboard = open("Keyboard", "MicroStationKeyboard");
    const Hwnd w = open("Notepad");
    windows.clearPosts();
    altZ();
    EXPECT_EQ(windows.posts(), (std::vector<Post>{{keyboard, WM_COMMAND, 201, 0}})) << describe(windows.posts());
    EXPECT_TRUE(windows.messageBoxes().empty());
    windows.type("AA ");
    altZ();
    windows.type("AA");
    EXPECT_EQ(windows.text(w), "aa \xA9");
    EXPECT_EQ(windows.received(keyboard).back().message, WM_COMMAND);
}

TEST_F(TonekeysHook, AltZWithoutAKeyboardWindowOnlySwitches)
{
    const Hwnd w = open("Notepad");
    altZ();
    EXPECT_TRUE(windows.posts().empty());
    windows.type("AA ");
    altZ();
    windows.type("AA");
    EXPECT_EQ(windows.text(w), "aa \xA9");
}

TEST_F(TonekeysHook, OtherSystemKeysAreTreatedAsKeyUps)
{
    const Hwnd w = open("Notepad");
    windows.keyDown(VK_MENU);
    windows.keyDown('F');
    const TonekeysMsg& got = windows.received(w).back();
    EXPECT_EQ(got.message, WM_SYSKEYDOWN);
    EXPECT_EQ(got.wParam, static_cast<uint32_t>('F'));
    EXPECT_EQ(got.lParam, 0xC0210001u); // scan code of F, bits 30 and 31 now set
    windows.keyUp('F');
    windows.keyUp(VK_MENU);
    EXPECT_TRUE(windows.posts().empty());
    windows.type("VIEEJT");
    EXPECT_EQ(windows.text(w), "vi\xD6t");
}

TEST_F(TonekeysHook, SwallowedKeyNeverReachesTheWindow)
{
    const Hwnd w = open("Notepad");
    windows.type("MAN");
    const std::size_t before = windows.received(w).size();
    windows.type("S");
    for (std::size_t i = before; i < windows.received(w).size(); ++i) {
        const TonekeysMsg& m = windows.received(w)[i];
        EXPECT_FALSE((m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_CHAR) && m.wParam == 'S')
            << "message 0x" << std::hex << m.message;
    }
    EXPECT_EQ(windows.text(w), "m\xB8n");
}

// A tone key still down when the user switches to another thread's window: the edit it asked
// for belongs to the window left behind and must not be played into the new one.
TEST_F(TonekeysHook, ThreadChangeDropsThePendingEdit)
{
    for (const char* title : {"Untitled - Notepad", "Untitled - Paintbrush"}) {
        SCOPED_TRACE(title);
        const Hwnd other = open("WordPad");
        windows.type("HELLO");
        const Hwnd first = open(title);
        windows.type("TUA");
        windows.keyDown('R'); // swallowed; its edit waits for the next message
        windows.clearPosts();
        windows.activate(other);
        windows.keyUp('R');
        windows.settle();
        EXPECT_EQ(windows.text(other), "hello");
        EXPECT_EQ(windows.text(first), "tua");
        EXPECT_TRUE(windows.posts().empty()) << describe(windows.posts());

        // The next word in the new window is typed from a clean start.
        windows.type(" CHAOF");
        EXPECT_EQ(windows.text(other), "hello ch\xB5o");
    }
}

// In backspace mode the replay's deletions and the user's own Backspace come back as backspace
// characters; none may be taken as a vowel's letter and typed again by a later tone.
TEST_F(TonekeysHook, BackspaceCharacterIsNeverRetypedAsALetter)
{
    const Hwnd w = open("Page Setup");
    windows.type("AUAA");
    windows.keyDown('J');
    windows.type("A");
    windows.keyDown('R');
    windows.type("\b");
    windows.keyUp('J');
    windows.keyUp('R');
    windows.settle();
    for (const Post& p : windows.posts())
        EXPECT_FALSE(p.message == WM_CHAR && p.wParam < 0x20) << describe(windows.posts());
    EXPECT_EQ(windows.text(w), "au\xA9");
}
