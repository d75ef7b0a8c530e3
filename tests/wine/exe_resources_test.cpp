// The resources inside mpdemo.exe, as Windows reads them: those of the
// resource script byte for byte, and the version information beside them,
// which is what Explorer's Details tab shows.
#include <windows.h>

#include "binary_file.h"
#include "platform/common/res_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A resource's type and name as the loader takes them: a number, or a text.
struct LoaderName {
    // A number is told from a text by this being empty, so the number counts only then.
    std::wstring text;
    WORD number = 0;
    // For a text, the pointer leads into this object, which must therefore outlive its use; a
    // number is carried in the pointer value itself.
    LPCWSTR get() const { return text.empty() ? MAKEINTRESOURCEW(number) : text.c_str(); }
};

LoaderName FromEntry(const ResourceName& name)
{
    if (name.isNumber)
        return {L"", name.number};
    return {std::wstring(name.text.begin(), name.text.end()), 0};
}

// "#5" for a number, the text itself (ASCII, as in this program) for a text.
std::string Describe(LPCWSTR name)
{
    // A number comes in place of the pointer and must not be read as an address.
    if (IS_INTRESOURCE(name))
        return std::string(1, '#').append(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
    // Each wchar_t is cut to a char, which keeps the text intact only while it is ASCII.
    return std::string(name, name + wcslen(name));
}

using Key = std::tuple<std::string, std::string, WORD>;  // type, name, language

// The innermost of three nested enumerations: types, then names, then languages. The address of
// the set travels through all of them as the LONG_PTR. Each callback returns TRUE to go on; FALSE
// would end its enumeration early and leave keys out of the set.
BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR keys)
{
    reinterpret_cast<std::set<Key>*>(keys)->insert({Describe(type), Describe(name), language});
    return TRUE;
}

BOOL CALLBACK AddNames(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR keys)
{
    EnumResourceLanguagesW(module, type, name, AddLanguage, keys);
    return TRUE;
}

BOOL CALLBACK AddTypes(HMODULE module, LPWSTR type, LONG_PTR keys)
{
    EnumResourceNamesW(module, type, AddNames, keys);
    return TRUE;
}

class ExeResources : public testing::Test {
protected:
    void SetUp() override
    {
        // Mapped for its resources only: no imports are resolved and no code of the exe runs.
        module_ = LoadLibraryExA(MPDEMO_EXE, nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "cannot load " << MPDEMO_EXE;
        scriptBytes_ = ReadBinaryFile(MPDEMO_SCRIPT_RES);
        script_ = ParseResourceFile(scriptBytes_);
        // With no entries the byte comparison would loop over nothing, so an empty script stops
        // the test here.
        ASSERT_FALSE(script_.empty());
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp stopped at a failed assertion, so the module
        // may be null.
        if (module_)
            FreeLibrary(module_);
    }

    HMODULE module_ = nullptr;
    std::vector<std::uint8_t> scriptBytes_;
    std::vector<ResourceEntry> script_;
};

// Checks both directions. Looking up each script entry finds what is missing or changed; comparing
// the sets of keys finds what the exe holds beyond the script, or holds under another language.
TEST_F(ExeResources, TheScriptsResourcesAreThereByteForByteWithTheVersionBeside)
{
    std::set<Key> expected;
    for (const ResourceEntry& entry : script_) {
        // Named variables, because get() may point into them and they are used until the end of
        // the iteration.
        LoaderName type = FromEntry(entry.type), name = FromEntry(entry.name);
        expected.insert({Describe(type.get()), Describe(name.get()), entry.language});
        SCOPED_TRACE("type " + Describe(type.get()) + " name " + Describe(name.get()));
        HRSRC found = FindResourceExW(module_, type.get(), name.get(), entry.language);
        ASSERT_NE(found, nullptr) << "not in the exe";
        // The pointer leads into the mapped module: it needs no release of its own and stays valid
        // until FreeLibrary in TearDown.
        auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module_, found)));
        std::vector<std::uint8_t> inExe(bytes, bytes + SizeofResource(module_, found));
        // Comparing vectors compares their lengths too, so a resource with extra bytes at its end
        // fails.
        EXPECT_EQ(inExe, std::vector<std::uint8_t>(entry.data.begin(), entry.data.end()));
    }
    // RT_VERSION, VS_VERSION_INFO, US English.
    expected.insert({"#16", "#1", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)});

    std::set<Key> inExe;
    // The result needs no check: if the enumeration fails, the set lacks keys, and expected holds
    // at least the version's.
    EnumResourceTypesW(module_, AddTypes, reinterpret_cast<LONG_PTR>(&inExe));
    EXPECT_EQ(inExe, expected) << "the exe holds other resources than the script's and the version";
}

// Looks in one string table only, the one named in the middle of the path; a string held under
// another table reads as "(none)". That text then shows up in the failed comparison, where a null
// pointer would crash.
std::string VersionString(const std::vector<char>& info, const char* field)
{
    char* value = nullptr;
    UINT length = 0;
    std::string path = std::string("\\StringFileInfo\\040904B0\\") + field;
    if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) ||
        !value)
        return "(none)";
    // Copies the text, as value points into info.
    return std::string(value);
}

TEST(ExeVersion, DetailsShowTheProgramAndItsVersion)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(MPDEMO_EXE, &handle);
    // Zero means that the file has no version information or cannot be read; the calls below need
    // a buffer with something in it.
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(MPDEMO_EXE, 0, size, info.data()));

    EXPECT_EQ(VersionString(info, "FileDescription"), "MPIR and MPFR tests");
    EXPECT_EQ(VersionString(info, "ProductName"), "mpdemo");
    EXPECT_EQ(VersionString(info, "ProductVersion"), MPDEMO_VERSION);
    EXPECT_EQ(VersionString(info, "FileVersion"), MPDEMO_VERSION);
    EXPECT_EQ(VersionString(info, "OriginalFilename"), "mpdemo.exe");
    // Only part of the notice is looked for, so the words around it may change without failing the
    // test.
    EXPECT_NE(VersionString(info, "LegalCopyright").find("The mpdemo developers"),
              std::string::npos);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The path "\" asks for the fixed part of the information. The pointer leads into info, and
    // the assertion guards the reads through it below.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first, so the minor number goes there and the major into the
    // high word: version 2.3 would be 0x00020003.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(MPDEMO_VERSION_MINOR, MPDEMO_VERSION_MAJOR));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

}  // namespace
