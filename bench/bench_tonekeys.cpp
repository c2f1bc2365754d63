// BM_Keystroke: the time to handle one typed key over a long Telex text: the key's own messages
// through the hook, the edit it starts played back as posted messages, and the scripted edit
// control taking them, all through the shared library's exports.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tonekeys/port/scriptedwindows.h"
#include "tonekeys/tonekeys"

using namespace land::tonekeys;

namespace {

ScriptedWindows* g_windows = nullptr;

// A land certificate's wording typed in Telex, each line ended by Enter.
const std::vector<std::string> Lines = {
    "coongj hoaf xax hooij chur nghiax vieejt nam\n",
    "ddoocj laapj tuwj do hanhj phucs\n",
    "giaays chuwngs nhaanj quyeenf suwr dungj ddaats\n",
    "thuwar ddaats soos mootj traawm hai muwoi ba tows banr ddoof soos baayr\n",
    "nguwowif suwr dungj ddaats ddax ddwowcj caaps giaays theo quy ddinhj cuar phaps luaatj\n",
    "dieenj tichs ddaats owr laf hai traawm meets vuoong\n",
    "mucj ddichs suwr dungj ddaats troongf caay laau naam\n",
    "thowif hanj suwr dungj ddeens nawm hai nghinf khoong traawm muwowif\n",
    "nguoonf gocs suwr dungj nhaf nuwowcs giao ddaats khoong thu tieenf\n",
    "uyr ban nhaan daan xax kys teen vaf ddongs daaus\n",
};

std::size_t keystrokes() {
    std::size_t n = 0;
    for (const std::string& line : Lines) n += line.size();
    return n;
}

}  // namespace

extern "C" Win32Port* TonekeysWin32Port() { return g_windows; }

static void BM_Keystroke(benchmark::State& state) {
    ScriptedWindows windows([](TonekeysMsg& m) { NoiTruProc(0, 1, reinterpret_cast<intptr_t>(&m)); });
    g_windows = &windows;
    windows.setRecording(false);
    // The library's state lives on between runs: a window of a new thread starts a new word.
    static uint32_t thread = 41;
    const Hwnd edit = windows.createWindow("Untitled - Notepad", ++thread);
    windows.activate(edit);

    windows.type(Lines[0]);
    if (windows.text(edit) !=
        "c\xE9ng ho\xB5 x\xB7 h\xE9i ch\xF1 ngh\xDC"
        "a vi\xD6t nam") {
        state.SkipWithError("the engine typed the wrong text");
        return;
    }

    for (auto _ : state) {
        for (const std::string& line : Lines) {
            windows.edit(edit).clear();
            windows.type(line);
        }
        benchmark::DoNotOptimize(windows.text(edit).size());
    }
    const auto keys = static_cast<double>(keystrokes());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keystrokes()));
    state.counters["per_keystroke"] =
        benchmark::Counter(keys, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    g_windows = nullptr;
}
BENCHMARK(BM_Keystroke);
