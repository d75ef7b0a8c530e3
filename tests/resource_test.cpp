// The compiled resource file: dialog template, icons and manifest as the
// program and the shell expect them.
#include "binary_file.h"
#include "platform/common/res_file.h"
#include "platform/win32_values.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Compares the parsed resource file with values written out here, loading it afresh for each test
// of the fixture. SetUp fills bytes_ and entries_, OfType picks entries by numeric type, and a
// test that needs a single resource asserts the count before it takes the first element. Dialogs
// go on through ParseDialogTemplate, while the icon directory and bitmap headers are read at byte
// offsets with Word and Dword. The last test stands outside the fixture and gives the parsers bad
// input.
class CompiledResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes_ = ReadBinaryFile(MPDEMO_RES_FILE);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty list.
        ASSERT_FALSE(bytes_.empty()) << MPDEMO_RES_FILE;
        entries_ = ParseResourceFile(bytes_);
    }

    // The pointers lead into entries_, in file order, and hold only while that vector is left
    // unchanged.
    std::vector<const ResourceEntry*> OfType(std::uint16_t type) const
    {
        std::vector<const ResourceEntry*> found;
        for (const ResourceEntry& entry : entries_)
            if (entry.type.Is(type))
                found.push_back(&entry);
        return found;
    }

    std::vector<std::uint8_t> bytes_;
    std::vector<ResourceEntry> entries_;
};

std::uint16_t Word(std::span<const std::uint8_t> data, std::size_t at)
{
    // Little-endian: the bytes 28 00 (hex) give 40. Nothing checks the range, so callers first
    // assert that the data reaches past at + 1.
    return data[at] | data[at + 1] << 8;
}
std::uint32_t Dword(std::span<const std::uint8_t> data, std::size_t at)
{
    // The cast comes before the shift because a 16-bit value is promoted to int, where a set top
    // bit shifted by 16 would not fit.
    return Word(data, at) | static_cast<std::uint32_t>(Word(data, at + 2)) << 16;
}

TEST_F(CompiledResources, EveryResourceIsUsEnglish)
{
    // Without this the loop would pass on an empty list.
    ASSERT_FALSE(entries_.empty());
    for (const ResourceEntry& entry : entries_)
        EXPECT_EQ(entry.language, 0x0409);
}

TEST_F(CompiledResources, DialogTemplateHeader)
{
    auto dialogs = OfType(kResourceTypeDialog);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(dialogs[0]->name.isNumber);
    EXPECT_EQ(NarrowText(dialogs[0]->name.text), "MPFRDLG");

    DialogTemplate dialog = ParseDialogTemplate(dialogs[0]->data);
    // Version 1 followed by the signature 0xFFFF marks an extended dialog template.
    EXPECT_EQ(dialog.version, 1);
    EXPECT_EQ(dialog.signature, 0xFFFF);
    EXPECT_EQ(dialog.helpId, 0u);
    EXPECT_EQ(dialog.exStyle, 0u);
    // popup, caption, sysmenu, modal frame, centre, set font
    EXPECT_EQ(dialog.style, 0x80000000u | 0x00C00000u | 0x00080000u | 0x80u | 0x0800u | 0x40u);
    EXPECT_EQ(dialog.items.size(), 20u);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 415);
    EXPECT_EQ(dialog.cy, 216);
    // An empty string, not a number, stands for no menu and for the default dialog class.
    EXPECT_TRUE(!dialog.menu.isNumber && dialog.menu.text.empty());
    EXPECT_TRUE(!dialog.windowClass.isNumber && dialog.windowClass.text.empty());
    EXPECT_EQ(NarrowText(dialog.caption), "MPIR and MPFR tests");
    EXPECT_EQ(dialog.pointSize, 10);
    EXPECT_EQ(dialog.weight, 400);
    EXPECT_EQ(dialog.italic, 0);
    EXPECT_EQ(dialog.charset, 0);
    EXPECT_EQ(NarrowText(dialog.typeface), "Arial");
}

TEST_F(CompiledResources, DialogControlsInTemplateOrder)
{
    constexpr std::uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82;
    constexpr std::uint32_t kPush = 0x00010000;   // BS_PUSHBUTTON | WS_TABSTOP
    constexpr std::uint32_t kLabel = 0x00020000;  // SS_LEFT | WS_GROUP
    // border, tab stop, read-only, auto-h-scroll
    constexpr std::uint32_t kShow = 0x00800000 | 0x00010000 | 0x0800 | 0x0080;
    constexpr std::uint32_t kGroup = 0x0007;  // BS_GROUPBOX
    struct Control {
        std::int32_t id;
        std::uint16_t atom;
        const char* text;
        std::uint32_t style;  // besides WS_CHILD | WS_VISIBLE
        std::int16_t x, y, cx, cy;
    };
    // The order counts: the dialog manager moves through tab stops in template order. Rows are
    // matched by position because the labels all share the id -1.
    const Control expected[] = {
        {1011, kButton, "Exit", kPush, 321, 195, 79, 14},
        {-1, kStatic, "Number to factor:", kLabel, 15, 48, 68, 8},
        {1000, kEdit, "", 0x00800000 | 0x00010000 | 0x0080, 87, 45, 260, 14},
        {1001, kButton, "Factor", kPush, 328, 66, 50, 14},
        {-1, kStatic, "Factor Found:", kLabel, 27, 68, 46, 8},
        {1002, kEdit, "", kShow, 86, 67, 195, 14},
        {-1, kStatic, "Status:", kLabel, 15, 198, 24, 8},
        {1003, kEdit, "", kShow, 47, 195, 71, 14},
        {1004, kButton, "Factorization with Pollard's Rho (MPIR only)", kGroup, 14, 30, 373, 58},
        {1008, kButton, "PI^1000 (Taken from \"Many Digits\" Friendly Competition)", kGroup, 15, 91,
         372, 89},
        {-1, kStatic, "MPFR Version:", kLabel, 21, 10, 51, 8},
        {1005, kEdit, "", kShow, 75, 7, 43, 14},
        {-1, kStatic, "MPIR Version:", kLabel, 123, 7, 48, 8},
        {1006, kEdit, "", kShow, 178, 7, 40, 14},
        {-1, kStatic, "GMP Compatible Version:", kLabel, 229, 7, 87, 8},
        {1007, kEdit, "", kShow, 323, 7, 60, 14},
        {1009, kButton, "Calculate", kPush, 333, 132, 50, 14},
        // border, v-scroll, tab stop, multi-line, auto-v-scroll, read-only
        {1010, kEdit, "", 0x00800000 | 0x00200000 | 0x00010000 | 0x0004 | 0x0040 | 0x0800, 20, 103,
         303, 71},
        {-1, kStatic, "Time (s):", kLabel, 15, 181, 30, 8},
        {1012, kEdit, "", kShow, 47, 180, 71, 14},
    };
    auto dialogs = OfType(kResourceTypeDialog);
    ASSERT_EQ(dialogs.size(), 1u);
    DialogTemplate dialog = ParseDialogTemplate(dialogs[0]->data);
    // Equal sizes are asserted first, since the loop indexes both lists with the same i.
    ASSERT_EQ(dialog.items.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Control& want = expected[i];
        const DialogItemTemplate& item = dialog.items[i];
        SCOPED_TRACE("control " + std::to_string(i + 1) + " \"" + want.text + "\"");
        EXPECT_EQ(item.id, want.id);
        EXPECT_TRUE(item.windowClass.Is(want.atom)) << "class stored as a name, not an atom";
        EXPECT_TRUE(!item.title.isNumber) << "title";
        EXPECT_EQ(NarrowText(item.title.text), want.text);
        // The whole style is compared, so an extra bit fails as well as a lacking one. A push
        // button comes to 0x50010000.
        EXPECT_EQ(item.style, 0x40000000u | 0x10000000u | want.style) << std::hex << item.style;
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(item.helpId, 0u);
        EXPECT_TRUE(item.creationData.empty());
        EXPECT_EQ(item.x, want.x);
        EXPECT_EQ(item.y, want.y);
        EXPECT_EQ(item.cx, want.cx);
        EXPECT_EQ(item.cy, want.cy);
    }
}

TEST_F(CompiledResources, IconGroupListsEightDibImages)
{
    // One row of the icon directory. Its colour count is a single byte, so 16 is stored as it is
    // and the images of 8 bits and more have 0.
    struct Image {
        int size, bitCount, colourCount;
    };
    const Image expected[] = {{32, 4, 16}, {16, 4, 16}, {48, 8, 0},  {32, 8, 0},
                              {16, 8, 0},  {48, 32, 0}, {32, 32, 0}, {16, 32, 0}};
    auto groups = OfType(kResourceTypeGroupIcon);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0]->name.Is(IDI_APP));
    std::span<const std::uint8_t> group = groups[0]->data;
    // The three words of the directory's header must be there before Word reads them.
    ASSERT_GE(group.size(), 6u);
    EXPECT_EQ(Word(group, 0), 0);
    EXPECT_EQ(Word(group, 2), 1);  // icons, not cursors
    ASSERT_EQ(Word(group, 4), std::size(expected));
    // A 6-byte header and 14 bytes for each image: 6 + 14 * 8 = 118, with nothing after the last
    // entry.
    ASSERT_EQ(group.size(), 6 + 14 * std::size(expected));

    auto icons = OfType(kResourceTypeIcon);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("icon " + std::to_string(i + 1));
        std::size_t at = 6 + 14 * i;
        const Image& want = expected[i];
        EXPECT_EQ(group[at], want.size);
        EXPECT_EQ(group[at + 1], want.size);
        EXPECT_EQ(group[at + 2], want.colourCount);
        EXPECT_EQ(Word(group, at + 4), 1);  // planes
        EXPECT_EQ(Word(group, at + 6), want.bitCount);
        std::uint16_t iconId = Word(group, at + 12);
        EXPECT_EQ(iconId, i + 1);
        // The id in the directory is the name of the icon resource that holds the image, so the
        // image is looked up by it and not by its place in the file.
        auto image = std::find_if(icons.begin(), icons.end(),
                                  [&](const ResourceEntry* e) { return e->name.Is(iconId); });
        ASSERT_NE(image, icons.end());
        std::span<const std::uint8_t> dib = (*image)->data;
        EXPECT_EQ(Dword(group, at + 8), dib.size());
        ASSERT_GE(dib.size(), 40u);
        EXPECT_EQ(Dword(dib, 0), 40u) << "a BITMAPINFOHEADER, not PNG";
        EXPECT_EQ(static_cast<std::int32_t>(Dword(dib, 4)), want.size);
        // An icon's bitmap header counts the rows of both bitmaps, so a 32-pixel image says 64.
        EXPECT_EQ(static_cast<std::int32_t>(Dword(dib, 8)), 2 * want.size);  // colour image + mask
        EXPECT_EQ(Word(dib, 14), want.bitCount);
        // Bitmap rows are padded to whole 32-bit units: 48 mask bits take (48 + 31) / 32 * 4 = 8
        // bytes.
        auto rowBytes = [](int bits) { return (bits + 31) / 32 * 4; };
        // Four bytes for each of 2^bitCount colours, 64 for 4 bits and 1024 for 8; the 32-bit
        // images have no table.
        std::size_t colourTable = want.bitCount <= 8 ? 4u << want.bitCount : 0;
        // Each row is counted once in colour and once in the one-bit mask. For 32 pixels at 4 bits
        // that is 32 * (16 + 4) = 640, and 40 + 64 + 640 = 744 bytes in all.
        std::size_t pixels =
            want.size * (rowBytes(want.size * want.bitCount) + rowBytes(want.size));
        EXPECT_EQ(dib.size(), 40 + colourTable + pixels);
    }
    // The loop has found each listed image, so an equal count rules out icons the directory does
    // not list.
    EXPECT_EQ(icons.size(), std::size(expected));
}

TEST_F(CompiledResources, ManifestAsksForCommonControls6AndNoElevation)
{
    auto manifests = OfType(kResourceTypeManifest);
    ASSERT_EQ(manifests.size(), 1u);
    EXPECT_TRUE(manifests[0]->name.Is(1));
    std::string text(manifests[0]->data.begin(), manifests[0]->data.end());
    // clang-format off
    const char* required[] = {
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">",
        "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">",
        "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
        "type=\"win32\"", "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
        "processorArchitecture=\"amd64\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\"",
    };
    // clang-format on
    for (const char* piece : required)
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    // These are plain text searches, so even a mention inside an XML comment would fail.
    for (const char* absent : {"supportedOS", "dpiAware", "dpiAwareness", "requireAdministrator"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST(ResourceFile, TruncatedInputIsRefused)
{
    std::vector<std::uint8_t> bytes = ReadBinaryFile(MPDEMO_RES_FILE);
    // Keeps the subtraction below from wrapping round on a very short file.
    ASSERT_GT(bytes.size(), 100u);
    bytes.resize(bytes.size() - 37);
    EXPECT_THROW(ParseResourceFile(bytes), std::runtime_error);
    // Starts with version 1, but the next word is 0 instead of 0xFFFF, so it is not an extended
    // template.
    const std::uint8_t notExtended[] = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_THROW(ParseDialogTemplate(notExtended), std::runtime_error);
}

}  // namespace
