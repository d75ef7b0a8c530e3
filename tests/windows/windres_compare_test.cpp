// The resource script compiled by llvm-rc with our style values and by
// windres with the real <windows.h> must give the same resources.
#include "binary_file.h"
#include "platform/common/res_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Checks that two resource compilers produced the same entries, in whatever order each wrote them.
// Both outputs are parsed, then every entry of ours is looked up in theirs by type, name and
// language, with SameName comparing numbers to numbers and text to text, and the data of the pair
// is compared. Describe labels any failure with the entry concerned.
bool SameName(const ResourceName& a, const ResourceName& b)
{
    return a.isNumber == b.isNumber && (a.isNumber ? a.number == b.number : a.text == b.text);
}

std::string Describe(const ResourceEntry& entry)
{
    auto name = [](const ResourceName& n) {
        return n.isNumber ? std::to_string(n.number) : NarrowText(n.text);
    };
    return "type " + name(entry.type) + " name " + name(entry.name);
}

TEST(Windres, SameResourcesByteForByte)
{
    std::vector<std::uint8_t> ours = ReadBinaryFile(MPDEMO_RES_FILE);
    std::vector<std::uint8_t> theirs = ReadBinaryFile(MPDEMO_WINDRES_FILE);
    std::vector<ResourceEntry> ourEntries = ParseResourceFile(ours);
    std::vector<ResourceEntry> theirEntries = ParseResourceFile(theirs);
    ASSERT_FALSE(ourEntries.empty());
    // The loop walks our entries only, so this count is what shows an extra one in theirs.
    EXPECT_EQ(ourEntries.size(), theirEntries.size());
    for (const ResourceEntry& entry : ourEntries) {
        SCOPED_TRACE(Describe(entry));
        auto match =
            std::find_if(theirEntries.begin(), theirEntries.end(), [&](const ResourceEntry& e) {
                return SameName(e.type, entry.type) && SameName(e.name, entry.name) &&
                       e.language == entry.language;
            });
        ASSERT_NE(match, theirEntries.end()) << "missing from the windres output";
        // With both ends given, std::equal also fails on different lengths.
        EXPECT_TRUE(std::equal(entry.data.begin(), entry.data.end(), match->data.begin(),
                               match->data.end()))
            << "data differ";
    }
}

}  // namespace
