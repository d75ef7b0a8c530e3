// The dialog as a Windows screen reader meets it, through MSAA (oleacc):
// the children of its client in order, each control's role and name, and
// the focus at start. The same tree as the Linux dialog's AT-SPI tree
// (tests/atspi_dialog.py), but for the roles and the one name that Wine's
// oleacc gives otherwise.
#include "accessible_tree.h"

#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Not IID_IAccessible: oleacc exports it as data, which mingw-w64's import
// library hands out as the address of a thunk.
struct Node {
    long role;
    std::string name;
};

std::string Narrow(BSTR text)
{
    std::string narrow;
    for (UINT i = 0; text && i < SysStringLen(text); ++i)
        narrow += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return narrow;
}

// The client object of a window: its role and name, as a reader gets them.
Node ClientOf(HWND window)
{
    IAccessible* client = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&client))))
        return {0, "(no client object)"};
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role;
    VariantInit(&role);
    client->get_accRole(self, &role);
    BSTR name = nullptr;
    client->get_accName(self, &name);
    Node node{role.vt == VT_I4 ? role.lVal : 0, Narrow(name)};
    SysFreeString(name);
    client->Release();
    return node;
}

// The windows behind the client's children, in the order MSAA gives them.
std::vector<HWND> ChildWindows(IAccessible* client)
{
    long count = 0;
    client->get_accChildCount(&count);
    std::vector<VARIANT> children(count);
    long obtained = 0;
    AccessibleChildren(client, 0, count, children.data(), &obtained);
    std::vector<HWND> windows;
    for (long i = 0; i < obtained; ++i) {
        if (children[i].vt == VT_DISPATCH && children[i].pdispVal) {
            IAccessible* child = nullptr;
            children[i].pdispVal->QueryInterface(__uuidof(IAccessible),
                                                 reinterpret_cast<void**>(&child));
            HWND window = nullptr;
            if (child) {
                WindowFromAccessibleObject(child, &window);
                child->Release();
            }
            windows.push_back(window);
        }
        VariantClear(&children[i]);
    }
    return windows;
}

}  // namespace

void CheckAccessibleTree(HWND dialog, const std::function<void(bool, const std::string&)>& check)
{
    CoInitialize(nullptr);
    IAccessible* client = nullptr;
    HRESULT result =
        AccessibleObjectFromWindow(dialog, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&client));
    if (FAILED(result) || !client) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(result));
        check(false, std::string("the dialog has an accessible client object (") + code + ")");
        return;
    }
    // Wine's oleacc gives a role of its own to edits alone; the dialog, its
    // buttons, labels and group boxes are plain clients (Windows says
    // dialog, push button, static text and grouping, as the Linux tree does).
    constexpr long kButton = ROLE_SYSTEM_CLIENT, kLabel = ROLE_SYSTEM_CLIENT,
                   kGroup = ROLE_SYSTEM_CLIENT, kEdit = ROLE_SYSTEM_TEXT;
    Node top = ClientOf(dialog);
    check(top.name == "MPIR and MPFR tests", "the dialog is named \"" + top.name + "\"");

    // As on Linux: the controls in tab order, each edit named by the label
    // before it. The digits field differs: Wine names it by the nearest
    // label before it, past the Calculate button, which is another field's
    // label ("GMP Compatible Version:"); Windows' rule looks at the control
    // just before, a button, and gives no name. Linux names it by its group
    // box, which says what it holds, and that name is kept.
    const std::vector<Node> expected = {
        {kButton, "Exit"},
        {kLabel, "Number to factor:"},
        {kEdit, "Number to factor:"},
        {kButton, "Factor"},
        {kLabel, "Factor Found:"},
        {kEdit, "Factor Found:"},
        {kLabel, "Status:"},
        {kEdit, "Status:"},
        {kGroup, "Factorization with Pollard's Rho (MPIR only)"},
        {kGroup, "PI^1000 (Taken from \"Many Digits\" Friendly Competition)"},
        {kLabel, "MPFR Version:"},
        {kEdit, "MPFR Version:"},
        {kLabel, "MPIR Version:"},
        {kEdit, "MPIR Version:"},
        {kLabel, "GMP Compatible Version:"},
        {kEdit, "GMP Compatible Version:"},
        {kButton, "Calculate"},
        {kEdit, "GMP Compatible Version:"},
        {kLabel, "Time (s):"},
        {kEdit, "Time (s):"},
    };
    std::vector<HWND> windows = ChildWindows(client);
    check(windows.size() == expected.size(),
          std::to_string(windows.size()) + " children, as many as the controls");
    for (std::size_t i = 0; i < windows.size() && i < expected.size(); ++i) {
        Node found = ClientOf(windows[i]);
        check(found.role == expected[i].role && found.name == expected[i].name,
              "child " + std::to_string(i) + ": \"" + found.name + "\", role " +
                  std::to_string(found.role) + " (want \"" + expected[i].name + "\", role " +
                  std::to_string(expected[i].role) + ")");
    }

    VARIANT focus;
    VariantInit(&focus);
    client->get_accFocus(&focus);
    HWND focused = nullptr;
    if (focus.vt == VT_DISPATCH && focus.pdispVal) {
        IAccessible* object = nullptr;
        focus.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&object));
        if (object) {
            WindowFromAccessibleObject(object, &focused);
            object->Release();
        }
    } else if (focus.vt == VT_I4 && focus.lVal > 0 &&
               static_cast<std::size_t>(focus.lVal) <= windows.size()) {
        focused = windows[focus.lVal - 1];
    }
    VariantClear(&focus);
    check(focused && ClientOf(focused).name == "Exit", "Exit has the focus at start");
    client->Release();
    CoUninitialize();
}
