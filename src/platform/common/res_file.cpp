/*
 * Turns the bytes of a compiled resource file into a list of entries, and the bytes of one dialog
 * into a template with its items. Both parsers walk their input once through a Reader, which
 * checks the remaining length before it reads and throws when too little is left. Fields have no
 * markers of their own, so they must be read in exactly the stored order. An entry's data is a
 * view into the caller's bytes, which must outlive it, while a dialog template holds copies.
 */
#include "platform/common/res_file.h"

#include "platform/win32_values.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

// Little-endian reader that refuses to run past the end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Offset() const { return offset_; }
    bool AtEnd() const { return offset_ >= bytes_.size(); }

    void Need(std::size_t count) const
    {
        // offset_ never passes the end, so the subtraction cannot wrap, while offset_ + count
        // could for a huge count.
        if (count > bytes_.size() - offset_)
            throw std::runtime_error("resource data ends early");
    }
    std::uint8_t Byte()
    {
        Need(1);
        return bytes_[offset_++];
    }
    std::uint16_t Word()
    {
        Need(2);
        std::uint16_t value = bytes_[offset_] | bytes_[offset_ + 1] << 8;
        offset_ += 2;
        return value;
    }
    std::uint32_t Dword()
    {
        // A statement of its own, because the order of two Word() calls within one expression is
        // not fixed. Bytes 78 56 34 12 give 0x5678 here and 0x12345678 in the end.
        std::uint32_t low = Word();
        return low | static_cast<std::uint32_t>(Word()) << 16;
    }
    std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
    std::span<const std::uint8_t> Bytes(std::size_t count)
    {
        Need(count);
        auto part = bytes_.subspan(offset_, count);
        offset_ += count;
        return part;
    }
    std::u16string Text()
    {
        std::u16string text;
        for (char16_t c; (c = static_cast<char16_t>(Word())) != 0;)
            text.push_back(c);
        return text;
    }
    // 0xFFFF then a number, or a NUL-terminated text.
    ResourceName NameOrNumber()
    {
        ResourceName name;
        std::uint16_t first = Word();
        if (first == 0xFFFF) {
            name.isNumber = true;
            name.number = Word();
            return name;
        }
        // This word is already the first character, so it goes in before Text reads the rest. A
        // zero is the terminator itself and leaves an empty text.
        if (first != 0) {
            name.text.push_back(static_cast<char16_t>(first));
            name.text += Text();
        }
        return name;
    }
    void AlignTo(std::size_t alignment)
    {
        // At offset 6 with alignment 4 the padding is 2; at offset 8 the outer remainder makes it
        // 0 instead of 4. Input may end without its padding, hence the cap at the end below.
        std::size_t padding = (alignment - offset_ % alignment) % alignment;
        offset_ = std::min(bytes_.size(), offset_ + padding);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
};

DialogItemTemplate ReadItem(Reader& in)
{
    DialogItemTemplate item;
    item.helpId = in.Dword();
    item.exStyle = in.Dword();
    item.style = in.Dword();
    item.x = in.Short();
    item.y = in.Short();
    item.cx = in.Short();
    item.cy = in.Short();
    item.id = static_cast<std::int32_t>(in.Dword());
    item.windowClass = in.NameOrNumber();
    item.title = in.NameOrNumber();
    std::uint16_t extra = in.Word();
    auto data = in.Bytes(extra);
    item.creationData.assign(data.begin(), data.end());
    return item;
}

}  // namespace

bool ResourceName::Is(const std::string& name) const
{
    if (isNumber || text.size() != name.size())
        return false;
    // Characters above 0x7F match nothing; without that test the cast would cut 0x0141 to 0x41 and
    // take it for 'A'.
    for (std::size_t i = 0; i < name.size(); ++i)
        if (text[i] > 0x7F || std::toupper(static_cast<unsigned char>(text[i])) !=
                                  std::toupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

std::string NarrowText(const std::u16string& text)
{
    std::string narrow;
    for (char16_t c : text)
        narrow.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return narrow;
}

std::vector<ResourceEntry> ParseResourceFile(std::span<const std::uint8_t> bytes)
{
    std::vector<ResourceEntry> entries;
    Reader in(bytes);
    while (!in.AtEnd()) {
        std::size_t start = in.Offset();
        std::uint32_t dataSize = in.Dword();
        std::uint32_t headerSize = in.Dword();
        ResourceEntry entry;
        entry.type = in.NameOrNumber();
        entry.name = in.NameOrNumber();
        in.AlignTo(4);
        in.Dword();  // data version
        in.Word();   // memory flags
        entry.language = in.Word();
        in.Dword();  // version
        in.Dword();  // characteristics
        // The size counts from the entry's first byte, both size fields included: 32 when type and
        // name are numbers (8 + 4 + 4 + 16).
        if (in.Offset() - start != headerSize)
            throw std::runtime_error("resource header size does not match");
        entry.data = in.Bytes(dataSize);
        // dataSize leaves out the padding, and the next entry starts on a multiple of 4.
        in.AlignTo(4);
        // The file starts with an empty entry that only marks the format.
        if (!(dataSize == 0 && entry.type.Is(0) && entry.name.Is(0)))
            entries.push_back(entry);
    }
    return entries;
}

DialogTemplate ParseDialogTemplate(std::span<const std::uint8_t> bytes)
{
    Reader in(bytes);
    DialogTemplate dialog;
    dialog.version = in.Word();
    dialog.signature = in.Word();
    if (dialog.version != 1 || dialog.signature != 0xFFFF)
        throw std::runtime_error("not an extended dialog template");
    dialog.helpId = in.Dword();
    dialog.exStyle = in.Dword();
    dialog.style = in.Dword();
    std::uint16_t itemCount = in.Word();
    dialog.x = in.Short();
    dialog.y = in.Short();
    dialog.cx = in.Short();
    dialog.cy = in.Short();
    dialog.menu = in.NameOrNumber();
    dialog.windowClass = in.NameOrNumber();
    dialog.caption = in.Text();
    // The font fields are present only with this style bit; reading them without it would swallow
    // the start of the items.
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = in.Word();
        dialog.weight = in.Word();
        dialog.italic = in.Byte();
        dialog.charset = in.Byte();
        dialog.typeface = in.Text();
    }
    for (std::uint16_t i = 0; i < itemCount; ++i) {
        // Padding comes before each item, counted from the template's first byte, so none is
        // needed after the last.
        in.AlignTo(4);
        dialog.items.push_back(ReadItem(in));
    }
    return dialog;
}
