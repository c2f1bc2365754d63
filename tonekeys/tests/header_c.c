/* Compiled as C: the public header must stand on its own in a C program. */
#include "tonekeys/tonekeys"

int tonekeysCallHookFromC(int code, TonekeysMsg* message)
{
    int(TONEKEYS_CALL * hook)(int, uint32_t, intptr_t) = NoiTruProc;
    int(TONEKEYS_CALL * toggle)(uint32_t, uint32_t) = GetMskbdHWnd;
    (void)toggle;
    return hook(code, 0, (intptr_t)message);
}
