// The dialog's controls as the compiled template describes them, one row each
// in template order. The build writes the table once (dialog_table.tsv, by
// write_dialog_table from app.res); every test and tool that needs the
// controls reads it: the xdotool runs, the AT-SPI client, the dialog tests and
// the bare-dialog benchmark.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// The dialog font's base units in pixels (Arial 10 pt at 96 dpi), as Wine's
// dialog manager measures them.
constexpr int kBaseUnitX = 8;
constexpr int kBaseUnitY = 15;

struct ControlRow {
    std::string name;  // its IDC_ name in resource.h; "-" for a label without an id
    int id = -1;
    std::string kind;  // push-button, group-box, label, edit or multi-line-edit
    std::uint32_t style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;              // dialog units
    int left = 0, top = 0, width = 0, height = 0;  // client pixels at the base units
    int tabStop = -1;                              // its place among the tab stops, or -1
    std::string text;                              // last: it may hold spaces
};

// The first row is the dialog itself (name DIALOG, kind dialog, its caption).
inline std::vector<ControlRow> ReadDialogTable(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot open the dialog table " + path);
    std::vector<ControlRow> rows;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        if (line.back() == '\t')
            fields.emplace_back();  // an empty text
        if (fields.size() != 14)
            throw std::runtime_error("malformed dialog table row: " + line);
        ControlRow row;
        row.name = fields[0];
        row.id = std::stoi(fields[1]);
        row.kind = fields[2];
        row.style = static_cast<std::uint32_t>(std::stoul(fields[3], nullptr, 16));
        int* numbers[] = {&row.x,   &row.y,     &row.cx,     &row.cy,     &row.left,
                          &row.top, &row.width, &row.height, &row.tabStop};
        for (int i = 0; i < 9; ++i)
            *numbers[i] = std::stoi(fields[4 + i]);
        row.text = fields[13];
        rows.push_back(row);
    }
    return rows;
}

// The controls that take the focus by Tab, in tab order.
inline std::vector<ControlRow> TabStops(const std::vector<ControlRow>& table)
{
    std::vector<ControlRow> stops;
    for (const ControlRow& row : table)
        if (row.tabStop >= 0)
            stops.push_back(row);
    return stops;
}

// The IDC_ names of res/resource.h and their ids: its "#define IDC_NAME ID" lines.
inline std::map<std::string, int> ReadControlIds(const std::string& headerPath)
{
    std::ifstream header(headerPath);
    if (!header)
        throw std::runtime_error("cannot open " + headerPath);
    std::map<std::string, int> ids;
    for (std::string line; std::getline(header, line);) {
        std::istringstream words(line);
        std::string define, name;
        int id = 0;
        if (words >> define >> name >> id && define == "#define" && name.rfind("IDC_", 0) == 0)
            ids[name] = id;
    }
    return ids;
}
