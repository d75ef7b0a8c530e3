// Writes the dialog table (dialog_table.h) from the compiled resources and
// the resource header: write_dialog_table APP.RES RESOURCE.H > dialog_table.tsv
#include "binary_file.h"
#include "dialog_table.h"
#include "platform/common/res_file.h"
#include "platform/win32_values.h"

#include <cstdio>
#include <map>

namespace {

// Turns the first dialog of a compiled resource file into tab-separated rows on standard output.
// After parsing, main writes a row for the dialog itself, then sends each control through RowOf to
// WriteRow in template order. The map from id to name is built once, and the tab-stop counter
// lives in main so that the numbering runs on from row to row. A parsing error or an unknown
// control class is thrown up to main, which reports it and returns 1; rows printed before the
// throw stay printed.
std::map<int, std::string> ReadIdNames(const char* headerPath)
{
    std::map<int, std::string> names;
    for (const auto& [name, id] : ReadControlIds(headerPath))
        names[id] = name;
    return names;
}

std::string KindOf(const DialogItemTemplate& item)
{
    // The low four bits of a button's style are a number, not flags, so they are masked and
    // compared as a whole. Every button type but the group box counts as a push button.
    if (item.windowClass.Is(0x80))
        return (item.style & 0x0F) == BS_GROUPBOX ? "group-box" : "push-button";
    if (item.windowClass.Is(0x81))
        return (item.style & ES_MULTILINE) ? "multi-line-edit" : "edit";
    if (item.windowClass.Is(0x82))
        return "label";
    throw std::runtime_error("a control of a class the table does not know");
}

// MulDiv's rounding, as the dialog manager turns units into pixels.
int Pixels(int units, int baseUnit, int divisor)
{
    // Adding half the divisor rounds a non-negative product to the nearest pixel, halves upwards:
    // 7 units with a base unit of 6 and a divisor of 4 give (42 + 2) / 4 = 11.
    return (units * baseUnit + divisor / 2) / divisor;
}

void WriteRow(const ControlRow& row)
{
    std::printf("%s\t%d\t%s\t%08x\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s\n", row.name.c_str(),
                row.id, row.kind.c_str(), row.style, row.x, row.y, row.cx, row.cy, row.left,
                row.top, row.width, row.height, row.tabStop, row.text.c_str());
}

ControlRow RowOf(const DialogItemTemplate& item, const std::map<int, std::string>& names,
                 int& tabStops)
{
    ControlRow row;
    row.id = item.id;
    auto name = names.find(row.id);
    row.name = name == names.end() ? "-" : name->second;
    row.kind = KindOf(item);
    row.style = item.style;
    row.x = item.x, row.y = item.y, row.cx = item.cx, row.cy = item.cy;
    // A dialog unit is a quarter of the base unit across and an eighth of it down. Position and
    // size are rounded separately.
    row.left = Pixels(item.x, kBaseUnitX, 4), row.top = Pixels(item.y, kBaseUnitY, 8);
    row.width = Pixels(item.cx, kBaseUnitX, 4), row.height = Pixels(item.cy, kBaseUnitY, 8);
    // Controls without WS_TABSTOP get -1 and use up no number: stop, label, stop gives 0, -1, 1.
    row.tabStop = (item.style & WS_TABSTOP) ? tabStops++ : -1;
    row.text = item.title.isNumber ? std::string() : NarrowText(item.title.text);
    return row;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_dialog_table APP.RES RESOURCE.H\n");
        return 2;
    }
    try {
        std::vector<std::uint8_t> bytes = ReadBinaryFile(argv[1]);
        std::map<int, std::string> names = ReadIdNames(argv[2]);
        for (const ResourceEntry& entry : ParseResourceFile(bytes)) {
            if (!entry.type.Is(kResourceTypeDialog))
                continue;
            DialogTemplate dialog = ParseDialogTemplate(entry.data);
            std::printf("# Made from %s by write_dialog_table; base units %d x %d.\n", argv[1],
                        kBaseUnitX, kBaseUnitY);
            std::printf("# name id kind style x y cx cy left top width height tab-stop text\n");
            ControlRow self;
            self.name = "DIALOG";
            self.kind = "dialog";
            self.style = dialog.style;
            self.cx = dialog.cx, self.cy = dialog.cy;
            self.width = Pixels(dialog.cx, kBaseUnitX, 4);
            self.height = Pixels(dialog.cy, kBaseUnitY, 8);
            self.text = NarrowText(dialog.caption);
            WriteRow(self);
            int tabStops = 0;
            for (const DialogItemTemplate& item : dialog.items)
                WriteRow(RowOf(item, names, tabStops));
            return 0;
        }
        std::fprintf(stderr, "write_dialog_table: no dialog in %s\n", argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write_dialog_table: %s\n", error.what());
    }
    return 1;
}
