// The program's compiled resources, embedded in it: the dialog template and
// the icon group.
#include "platform/common/embedded_resources.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_private.h"

#include <QBuffer>
#include <QIcon>
#include <QImageReader>

#include <cstdio>

namespace qtbackend {

// Reads two things from the resources embedded in the program: a dialog template found by name,
// and the first icon group, rebuilt in memory as an .ico file for Qt's image reader to decode.
// Both lookups parse the embedded data afresh on each call and keep nothing between calls. A
// std::exception on the way is printed to stderr, and the caller gets false or the icon as far as
// it was filled.
bool LoadTemplate(LPCSTR name, DialogTemplate& dialog)
{
    try {
        for (const ResourceEntry& entry : ParseResourceFile(EmbeddedResources()))
            if (entry.type.Is(kResourceTypeDialog) && entry.name.Is(name)) {
                dialog = ParseDialogTemplate(entry.data);
                return true;
            }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Dialog template %s: %s\n", name, error.what());
    }
    return false;
}

namespace {

void Put16(QByteArray& out, unsigned value)
{
    out.append(static_cast<char>(value & 0xFF)).append(static_cast<char>(value >> 8 & 0xFF));
}

// Low half first, low byte first within each half: 0x00012345 goes out as 45 23 01 00.
void Put32(QByteArray& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// An .ico file made of an icon group and its icons: the group's 14-byte
// entries name an icon resource where the file's 16-byte ones give an offset.
QByteArray IconFile(std::span<const std::uint8_t> group,
                    const std::vector<ResourceEntry>& resources)
{
    constexpr std::size_t kHeader = 6, kGroupEntry = 14, kFileEntry = 16;
    if (group.size() < kHeader)
        return {};
    std::size_t count = group[4] | group[5] << 8;
    // The count comes from the data, so the entries' extent is checked before the loop reads them:
    // two need 6 + 2 * 14 = 34 bytes.
    if (group.size() < kHeader + count * kGroupEntry)
        return {};
    QByteArray directory(reinterpret_cast<const char*>(group.data()), kHeader), images;
    // The images follow the whole directory: with two entries the first starts at 6 + 2 * 16 = 38,
    // the second at 38 plus the first one's size.
    std::uint32_t offset = kHeader + count * kFileEntry;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = group.data() + kHeader + i * kGroupEntry;
        std::uint16_t id = entry[12] | entry[13] << 8;
        std::span<const std::uint8_t> image;
        for (const ResourceEntry& resource : resources)
            if (resource.type.Is(kResourceTypeIcon) && resource.name.Is(id))
                image = resource.data;
        // Bytes 8 to 11 of the group entry are not copied; the size written next is that of the
        // resource found, or 0 if no icon has the id.
        directory.append(reinterpret_cast<const char*>(entry), 8);  // size, colours, planes, bits
        Put32(directory, image.size());
        Put32(directory, offset + images.size());
        images.append(reinterpret_cast<const char*>(image.data()), image.size());
    }
    return directory + images;
}

}  // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    try {
        std::vector<ResourceEntry> resources = ParseResourceFile(EmbeddedResources());
        for (const ResourceEntry& entry : resources) {
            if (!entry.type.Is(kResourceTypeGroupIcon))
                continue;
            QByteArray file = IconFile(entry.data, resources);
            QBuffer buffer(&file);
            QImageReader reader(&buffer, "ico");
            for (int i = 0; i < reader.imageCount(); ++i, reader.jumpToNextImage())
                if (QImage image = reader.read(); !image.isNull())
                    icon.addPixmap(QPixmap::fromImage(image));
            // Later groups are not tried, even if no image of this one could be read.
            break;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Program icon: %s\n", error.what());
    }
    return icon;
}

}  // namespace qtbackend
