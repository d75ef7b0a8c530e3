// Reading compiled resources (.res): the entries, and the extended dialog
// templates among them. Malformed input throws std::runtime_error.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A resource type, resource name or class: a number or a text.
struct ResourceName {
    bool isNumber = false;
    std::uint16_t number = 0;
    std::u16string text;

    bool Is(std::uint16_t id) const { return isNumber && number == id; }
    bool Is(const std::string& name) const;  // case-insensitive, as the loader matches
};

struct ResourceEntry {
    ResourceName type;
    ResourceName name;
    std::uint16_t language = 0;
    std::span<const std::uint8_t> data;
};

constexpr std::uint16_t kResourceTypeIcon = 3;
constexpr std::uint16_t kResourceTypeDialog = 5;
constexpr std::uint16_t kResourceTypeGroupIcon = 14;
constexpr std::uint16_t kResourceTypeManifest = 24;

std::vector<ResourceEntry> ParseResourceFile(std::span<const std::uint8_t> bytes);

struct DialogItemTemplate {
    std::uint32_t helpId, exStyle, style;
    std::int16_t x, y, cx, cy;
    std::int32_t id;
    ResourceName windowClass;
    ResourceName title;
    std::vector<std::uint8_t> creationData;
};

struct DialogTemplate {
    std::uint16_t version, signature;
    std::uint32_t helpId, exStyle, style;
    std::int16_t x, y, cx, cy;
    ResourceName menu, windowClass;
    std::u16string caption;
    std::uint16_t pointSize = 0, weight = 0;
    std::uint8_t italic = 0, charset = 0;
    std::u16string typeface;
    std::vector<DialogItemTemplate> items;
};

// An extended template (DIALOGEX); the classic format is not used by this program.
DialogTemplate ParseDialogTemplate(std::span<const std::uint8_t> bytes);

// The window system's single-byte text for a resource text (code page 1252
// agrees with UTF-16 below 0x80, all this program's texts).
std::string NarrowText(const std::u16string& text);
