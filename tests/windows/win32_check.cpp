// Compiled by the Windows cross compiler only, never run: our hand-written
// Win32 subset set against the real headers. Every constant must have the
// real value, every type the real size and signedness, every call the real
// number and shape of parameters.
#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <type_traits>

namespace ours {
#include "platform/win32_api.h"
}

#include "resource.h"

// One static_assert per constant of win32_values.h, generated at configure time.
#include "win32_value_checks.inc"

namespace {

// clang-format 14 takes these templates' closing > for comparisons.
// clang-format off
template <typename A, typename B>
constexpr bool kSameShape = sizeof(A) == sizeof(B) && std::is_signed_v<A> == std::is_signed_v<B> &&
                            std::is_pointer_v<A> == std::is_pointer_v<B> &&
                            std::is_integral_v<A> == std::is_integral_v<B>;
template <>
constexpr bool kSameShape<void, void> = true;  // a call that returns nothing

template <typename... A1, typename... A2>
constexpr bool SameParameters(void (*)(A1...), void (*)(A2...))
{
    if constexpr (sizeof...(A1) != sizeof...(A2))
        return false;
    else
        return (kSameShape<A1, A2> && ...);
}

template <typename F, typename G>
struct SameSignature : std::false_type {};
template <typename R1, typename... A1, typename R2, typename... A2>
struct SameSignature<R1 (*)(A1...), R2 (*)(A2...)>
    : std::bool_constant<kSameShape<R1, R2> &&
                         SameParameters(static_cast<void (*)(A1...)>(nullptr),
                                        static_cast<void (*)(A2...)>(nullptr))> {};
template <typename R1, typename... A1, typename R2, typename... A2>
struct SameSignature<R1 (*)(A1..., ...), R2 (*)(A2..., ...)>
    : SameSignature<R1 (*)(A1...), R2 (*)(A2...)> {};
// clang-format on

#define CHECK_TYPE(name) static_assert(kSameShape<ours::name, ::name>, "type " #name)
CHECK_TYPE(BOOL);
CHECK_TYPE(BYTE);
CHECK_TYPE(WORD);
CHECK_TYPE(DWORD);
CHECK_TYPE(LONG);
CHECK_TYPE(LONGLONG);
CHECK_TYPE(UINT);
CHECK_TYPE(UINT_PTR);
CHECK_TYPE(DWORD_PTR);
CHECK_TYPE(INT_PTR);
CHECK_TYPE(LONG_PTR);
CHECK_TYPE(SIZE_T);
CHECK_TYPE(WPARAM);
CHECK_TYPE(LPARAM);
CHECK_TYPE(LRESULT);
CHECK_TYPE(HANDLE);
CHECK_TYPE(LPVOID);
CHECK_TYPE(HGDIOBJ);
CHECK_TYPE(CHAR);
CHECK_TYPE(LPSTR);
CHECK_TYPE(LPCSTR);
CHECK_TYPE(LPDWORD);
CHECK_TYPE(HWND);
CHECK_TYPE(HINSTANCE);
CHECK_TYPE(HFONT);
CHECK_TYPE(LPSECURITY_ATTRIBUTES);

static_assert(sizeof(ours::LARGE_INTEGER) == sizeof(::LARGE_INTEGER));
static_assert(offsetof(ours::LARGE_INTEGER, QuadPart) == offsetof(::LARGE_INTEGER, QuadPart));
static_assert(offsetof(ours::LARGE_INTEGER, u.HighPart) == offsetof(::LARGE_INTEGER, u.HighPart));
static_assert(sizeof(ours::INITCOMMONCONTROLSEX) == sizeof(::INITCOMMONCONTROLSEX));
static_assert(offsetof(ours::INITCOMMONCONTROLSEX, dwICC) ==
              offsetof(::INITCOMMONCONTROLSEX, dwICC));

#define CHECK_CALL(name)                                                                           \
    static_assert(SameSignature<decltype(&ours::name), decltype(&::name)>::value, "call " #name)
CHECK_CALL(CreateThread);
CHECK_CALL(SetThreadPriority);
CHECK_CALL(CloseHandle);
CHECK_CALL(GetLastError);
CHECK_CALL(QueryPerformanceCounter);
CHECK_CALL(QueryPerformanceFrequency);
CHECK_CALL(DialogBoxParamA);
CHECK_CALL(EndDialog);
CHECK_CALL(GetDlgItem);
CHECK_CALL(SetWindowTextA);
CHECK_CALL(GetWindowTextLengthA);
CHECK_CALL(GetWindowTextA);
CHECK_CALL(SendMessageA);
CHECK_CALL(PostMessageA);
CHECK_CALL(MessageBoxA);
CHECK_CALL(NotifyWinEvent);
CHECK_CALL(CreateFontA);
CHECK_CALL(DeleteObject);
CHECK_CALL(InitCommonControlsEx);
static_assert(SameSignature<ours::LPTHREAD_START_ROUTINE, ::LPTHREAD_START_ROUTINE>::value);
static_assert(SameSignature<ours::DLGPROC, ::DLGPROC>::value);

// Ours carries a format attribute, which a template argument cannot: both
// must convert to exactly this pointer type instead.
using Sprintf = int (*)(char*, std::size_t, const char*, ...);
[[maybe_unused]] constexpr Sprintf kOurSprintf = &ours::sprintf_s;
[[maybe_unused]] constexpr Sprintf kRealSprintf = &::sprintf_s;

// The resource ids: distinct control ids that a WORD holds and that no
// command of the dialog manager (IDOK, IDCANCEL) or the static id -1 shares.
constexpr int kControlIds[] = {IDC_NUMBER,    IDC_FACTOR,       IDC_FACTOR_FOUND, IDC_STATUS,
                               IDC_RHO_GROUP, IDC_MPFR_VERSION, IDC_MPIR_VERSION, IDC_GMP_VERSION,
                               IDC_PI_GROUP,  IDC_CALCULATE,    IDC_PI_DIGITS,    IDC_EXIT,
                               IDC_TIME};
constexpr bool ControlIdsAreSound()
{
    for (std::size_t i = 0; i < std::size(kControlIds); ++i) {
        int id = kControlIds[i];
        if (id <= IDCANCEL || id > 0xFFFE)
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (kControlIds[j] == id)
                return false;
    }
    return true;
}
static_assert(ControlIdsAreSound(), "control ids collide or do not fit");
static_assert(IDI_APP > 0 && IDI_APP <= 0xFFFF);

}  // namespace
